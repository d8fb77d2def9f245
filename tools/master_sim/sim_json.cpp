/*
 * Wraps Boost.JSON for the simulator: bytes are parsed into values, values are serialized back,
 * and members are read with a type check. Failure is reported by an empty optional or a null
 * pointer, so callers need no exception handling for malformed input. The typed readers treat a
 * member of the wrong type like a missing one; member() is there for callers that must see the
 * difference.
 */
#include "sim_json.h"

namespace velta::sim {

std::optional<bj::value> parseJson(const QByteArray& bytes) {
    boost::system::error_code ec;
    bj::value value = bj::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), ec);
    if (ec) {
        return std::nullopt;
    }
    return value;
}

std::optional<bj::object> parseObject(const QByteArray& bytes) {
    auto value = parseJson(bytes);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    // The parsed value is local, so its object can be moved out instead of copied.
    return std::move(value->as_object());
}

QByteArray toBytes(const bj::value& value) {
    const std::string text = bj::serialize(value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Without this overload an object would first be converted to a bj::value, which copies it.
QByteArray toBytes(const bj::object& object) {
    const std::string text = bj::serialize(object);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bj::string toJson(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return bj::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

bj::value toJsonOrNull(const std::optional<QString>& text) {
    if (!text) {
        return nullptr;
    }
    return toJson(*text);
}

const bj::value* member(const bj::object& object, std::string_view key) {
    return object.if_contains(key);
}

std::optional<QString> stringMember(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return toQString(value->get_string());
}

QString trimmedString(const bj::object& object, std::string_view key) {
    return stringMember(object, key).value_or(QString()).trimmed();
}

std::optional<std::int64_t> integerMember(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    if (!value) {
        return std::nullopt;
    }
    if (value->is_int64()) {
        return value->get_int64();
    }
    // The parser stores an integer as unsigned only when it is too large for int64, but values
    // built in code may be unsigned and small. 9223372036854775808 gives none instead of wrapping
    // to a negative number; 1.0 is a double and gives none too.
    if (value->is_uint64() && value->get_uint64() <= std::uint64_t(INT64_MAX)) {
        return std::int64_t(value->get_uint64());
    }
    return std::nullopt;
}

std::optional<bool> boolMember(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    if (!value || !value->is_bool()) {
        return std::nullopt;
    }
    return value->get_bool();
}

const bj::object* objectMember(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

bj::object* objectMember(bj::object& object, std::string_view key) {
    bj::value* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

bj::array* arrayMember(bj::object& object, std::string_view key) {
    bj::value* value = object.if_contains(key);
    return value ? value->if_array() : nullptr;
}

const bj::array* arrayMember(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    return value ? value->if_array() : nullptr;
}

bj::array& orEmpty(bj::array* array) {
    thread_local bj::array empty;
    empty.clear();
    return array ? *array : empty;
}

// This one cannot be modified, so a single instance serves all threads and needs no clearing.
const bj::array& orEmpty(const bj::array* array) {
    static const bj::array empty;
    return array ? *array : empty;
}

// The number 7 and the string "7" give the same text, so ids can be compared whichever way they
// were sent. Null, booleans and fractions give an empty text, which callers cannot tell from an
// empty string id.
QString idText(const bj::value* value) {
    if (!value) {
        return {};
    }
    if (value->is_string()) {
        return toQString(value->get_string());
    }
    if (value->is_int64()) {
        return QString::number(value->get_int64());
    }
    if (value->is_uint64()) {
        return QString::number(value->get_uint64());
    }
    return {};
}

} // namespace velta::sim

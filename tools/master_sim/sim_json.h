#pragma once

// The simulator's own small JSON toolkit. It deliberately shares nothing with the display's readers:
// the simulator is the other side of the wire and must notice when the display reads or writes wrongly.

#include <boost/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velta::sim {

namespace bj = boost::json;

// Parses bytes as one JSON document; none for invalid JSON or invalid UTF-8. Never throws.
std::optional<bj::value> parseJson(const QByteArray& bytes);
// Parses bytes as a JSON object; none for anything else.
std::optional<bj::object> parseObject(const QByteArray& bytes);

QByteArray toBytes(const bj::value& value);
QByteArray toBytes(const bj::object& object);

QString toQString(std::string_view utf8);
bj::string toJson(const QString& text);
bj::value toJsonOrNull(const std::optional<QString>& text);

// The value under key, nullptr when missing (a JSON null is returned as a value).
const bj::value* member(const bj::object& object, std::string_view key);
// A string member as text; none when missing or not a string.
std::optional<QString> stringMember(const bj::object& object, std::string_view key);
// A string member trimmed, empty when missing or not a string.
QString trimmedString(const bj::object& object, std::string_view key);
// An integer member (JSON integer only); none otherwise.
std::optional<std::int64_t> integerMember(const bj::object& object, std::string_view key);
// A boolean member; none otherwise.
std::optional<bool> boolMember(const bj::object& object, std::string_view key);
// The object under key, nullptr when missing or not an object.
const bj::object* objectMember(const bj::object& object, std::string_view key);
bj::object* objectMember(bj::object& object, std::string_view key);
bj::array* arrayMember(bj::object& object, std::string_view key);
const bj::array* arrayMember(const bj::object& object, std::string_view key);

// The array itself, or an empty one for a missing array, to walk without copying.
bj::array& orEmpty(bj::array* array);
const bj::array& orEmpty(const bj::array* array);

// A string, or the digits of an integer, as text (ids arrive as either); empty otherwise.
QString idText(const bj::value* value);

} // namespace velta::sim

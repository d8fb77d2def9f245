#include "core/models/json_readers.h"

#include "core/models/record_parse_error.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velta::json_readers {

const bj::value* find(const bj::object& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->value();
}

bool isAbsent(const bj::value* value) {
    return value == nullptr || value->is_null();
}

bool isAbsent(const bj::object& map, std::string_view key) {
    return isAbsent(find(map, key));
}

const bj::value* findFirstPresent(const bj::object& map, std::initializer_list<std::string_view> keys) {
    for (auto key : keys) {
        const bj::value* v = find(map, key);
        if (!isAbsent(v)) {
            return v;
        }
    }
    return nullptr;
}

QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString toQString(const bj::string& s) {
    return toQString(std::string_view(s.data(), s.size()));
}

bj::string toJsonString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return bj::string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

bj::value toJsonValue(const QString& text) {
    return bj::value(toJsonString(text));
}

bj::value toJsonValue(const std::optional<QString>& text) {
    return text ? toJsonValue(*text) : bj::value(nullptr);
}

QString realTextForm(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    if (value == 0) {
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    }
    // Shortest round-trip digits, then laid out the way JSON producers print reals: plain decimal for
    // exponents in [-7, 20], exponential beyond.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out =
            digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) {
            out += "." + digits.substr(1);
        }
        const int e = n - 1;
        out += (e >= 0 ? "e+" : "e-") + std::to_string(std::abs(e));
    }
    if (negative) {
        out.insert(0, "-");
    }
    return QString::fromLatin1(out.c_str());
}

namespace {

QString arrayTextForm(const bj::array& array) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(array.size()));
    for (const bj::value& element : array) {
        parts.append(textForm(element));
    }
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString objectTextForm(const bj::object& object) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(object.size()));
    for (const auto& entry : object) {
        parts.append(toQString(std::string_view(entry.key())) + QStringLiteral(": ") +
                     textForm(entry.value()));
    }
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

} // namespace

QString textForm(const bj::value& value) {
    switch (value.kind()) {
    case bj::kind::string:
        return toQString(value.get_string());
    case bj::kind::int64:
        return QString::number(value.get_int64());
    case bj::kind::uint64:
        return QString::number(value.get_uint64());
    case bj::kind::double_:
        return realTextForm(value.get_double());
    case bj::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case bj::kind::null:
        return QStringLiteral("null");
    case bj::kind::array:
        return arrayTextForm(value.get_array());
    case bj::kind::object:
        return objectTextForm(value.get_object());
    }
    return QString();
}

QString readText(const bj::object& map, std::string_view key, const QString& fallback) {
    const bj::value* v = find(map, key);
    return isAbsent(v) ? fallback : textForm(*v);
}

std::optional<QString> readOptionalText(const bj::object& map, std::string_view key) {
    const bj::value* v = find(map, key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    return textForm(*v);
}

bool truthValue(const bj::value* value) {
    if (value == nullptr) {
        return false;
    }
    if (value->is_bool()) {
        return value->get_bool();
    }
    if (value->is_int64()) {
        return value->get_int64() == 1;
    }
    if (value->is_uint64()) {
        return value->get_uint64() == 1;
    }
    if (value->is_double()) {
        return value->get_double() == 1.0;
    }
    return false;
}

bool readTruth(const bj::object& map, std::string_view key) {
    return truthValue(find(map, key));
}

namespace {

[[noreturn]] void failNotNumber(std::string_view key) {
    throw RecordParseError("value of \"" + std::string(key) + "\" is not a number");
}

double numberValue(const bj::value& v) {
    if (v.is_int64()) {
        return static_cast<double>(v.get_int64());
    }
    if (v.is_uint64()) {
        return static_cast<double>(v.get_uint64());
    }
    return v.get_double();
}

std::int64_t truncatedInteger(const bj::value& v) {
    if (v.is_int64()) {
        return v.get_int64();
    }
    if (v.is_uint64()) {
        const auto u = v.get_uint64();
        return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
    }
    const double d = v.get_double();
    if (!std::isfinite(d)) {
        return 0;
    }
    // 2^63 is exact as a double; everything strictly inside (-2^63, 2^63) truncates without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit) {
        return INT64_MAX;
    }
    if (d <= -limit) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(std::trunc(d));
}

std::optional<double> finiteOrNone(double d) {
    if (!std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

} // namespace

std::optional<double> readOptionalNumber(const bj::object& map, std::string_view key) {
    const bj::value* v = find(map, key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    if (!v->is_number()) {
        failNotNumber(key);
    }
    return numberValue(*v);
}

double readNumber(const bj::object& map, std::string_view key, double fallback) {
    return readOptionalNumber(map, key).value_or(fallback);
}

std::optional<std::int64_t> readOptionalIntegerNumber(const bj::object& map, std::string_view key) {
    const bj::value* v = find(map, key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    if (!v->is_number()) {
        failNotNumber(key);
    }
    return truncatedInteger(*v);
}

std::int64_t readIntegerNumber(const bj::object& map, std::string_view key, std::int64_t fallback) {
    return readOptionalIntegerNumber(map, key).value_or(fallback);
}

std::optional<std::int64_t> parseDecimalInteger(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    qsizetype i = 0;
    if (t[0] == u'+' || t[0] == u'-') {
        i = 1;
    }
    if (i >= t.size()) {
        return std::nullopt;
    }
    for (qsizetype j = i; j < t.size(); ++j) {
        if (t[j] < u'0' || t[j] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(n);
}

std::optional<double> parseDecimalReal(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return finiteOrNone(d);
}

std::optional<double> flexibleReal(const bj::value* value) {
    if (isAbsent(value)) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return numberValue(*value);
    }
    return parseDecimalReal(textForm(*value));
}

std::optional<std::int64_t> flexibleInteger(const bj::value* value) {
    if (isAbsent(value)) {
        return std::nullopt;
    }
    if (value->is_int64() || value->is_uint64()) {
        return truncatedInteger(*value);
    }
    // A real such as 3.0 is read from its text form ("3.0"), which is not an integer.
    return parseDecimalInteger(textForm(*value));
}

double readFlexibleReal(const bj::object& map, std::string_view key, double fallback) {
    return flexibleReal(find(map, key)).value_or(fallback);
}

std::int64_t readFlexibleInteger(const bj::object& map, std::string_view key, std::int64_t fallback) {
    return flexibleInteger(find(map, key)).value_or(fallback);
}

std::optional<double> readOptionalFlexibleReal(const bj::object& map, std::string_view key) {
    return flexibleReal(find(map, key));
}

std::optional<std::int64_t> readOptionalFlexibleInteger(const bj::object& map, std::string_view key) {
    return flexibleInteger(find(map, key));
}

namespace {

// First key holding a JSON number, else the first present key, else nullptr.
const bj::value* pickKey(const bj::object& map, std::initializer_list<std::string_view> keys) {
    for (auto key : keys) {
        const bj::value* v = find(map, key);
        if (v != nullptr && v->is_number()) {
            return v;
        }
    }
    return findFirstPresent(map, keys);
}

} // namespace

double readFlexibleReal(const bj::object& map, std::initializer_list<std::string_view> keys,
                        double fallback) {
    return flexibleReal(pickKey(map, keys)).value_or(fallback);
}

std::int64_t readFlexibleInteger(const bj::object& map, std::initializer_list<std::string_view> keys,
                                 std::int64_t fallback) {
    return flexibleInteger(pickKey(map, keys)).value_or(fallback);
}

namespace {

// Every accepted form. The end is anchored with \z: $ would also match before a final newline.
const QRegularExpression& isoPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2}):?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?"
                       "(?: ?([zZ])| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?\\z"));
    return pattern;
}

std::optional<QTime> isoTimeOfDay(const QRegularExpressionMatch& m) {
    if (m.capturedLength(4) == 0) {
        return QTime(0, 0);
    }
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    // Only milliseconds are kept; further digits are cut off.
    const int millis = m.capturedLength(7) > 0 ? (m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
    const QTime time(hour, minute, second, millis);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

// A wall time inside a daylight-saving gap does not exist; read it with the offset in force just
// before the jump, which lands the same distance after it (02:30 in a 02:00->03:00 jump gives 03:30).
QDateTime localDateTime(const QDate& date, const QTime& time) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid()) {
        return local;
    }
    const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    const auto m = isoPattern().match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const std::optional<QTime> time = isoTimeOfDay(m);
    if (!date.isValid() || !time) {
        return std::nullopt;
    }
    if (m.capturedLength(8) > 0) {
        return QDateTime(date, *time, Qt::UTC);
    }
    if (m.capturedLength(9) > 0) {
        const int offH = m.captured(10).toInt();
        const int offM = m.capturedLength(11) > 0 ? m.captured(11).toInt() : 0;
        if (offH > 23 || offM > 59) {
            return std::nullopt;
        }
        const int sign = m.captured(9) == QStringLiteral("-") ? -1 : 1;
        return QDateTime(date, *time, Qt::UTC).addSecs(-sign * (offH * 3600 + offM * 60));
    }
    const QDateTime local = localDateTime(date, *time);
    if (!local.isValid()) {
        return std::nullopt;
    }
    return local;
}

std::optional<QDateTime> readDateTime(const bj::object& map, std::string_view key) {
    const bj::value* v = find(map, key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    return parseIsoDateTime(textForm(*v));
}

QString isoDateTimeText(const QDateTime& time) {
    if (!time.isValid()) {
        return QString();
    }
    static const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
    if (time.timeSpec() == Qt::UTC) {
        return time.toString(format) + u'Z';
    }
    const int offset = time.offsetFromUtc();
    const int magnitude = std::abs(offset) / 60;
    return time.toString(format) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(magnitude / 60, 2, 10, QChar(u'0'))
               .arg(magnitude % 60, 2, 10, QChar(u'0'));
}

std::optional<bj::value> parseJson(std::string_view text) {
    boost::system::error_code ec;
    bj::value v = bj::parse(text, ec);
    if (ec) {
        return std::nullopt;
    }
    return v;
}

std::optional<bj::value> parseJson(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString toJsonText(const bj::value& value) {
    return toQString(bj::serialize(value));
}

QString toJsonText(const bj::object& value) {
    return toQString(bj::serialize(value));
}

} // namespace velta::json_readers

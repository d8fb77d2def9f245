/*
 * Reads typed values out of JSON objects and converts texts, numbers and date-times between their
 * JSON and Qt forms. Lookups start at find, and most readers then treat null like a missing key.
 * Two families of number readers differ in strictness: the plain ones throw RecordParseError on a
 * non-number, the flexible ones also try the text form and give none or the fallback when that
 * fails. Date-times pass through IsoReader, which checks only the layout, and then dateTimeOf,
 * which checks the ranges and applies the zone. No state is shared between calls apart from
 * constant patterns and formats.
 */
#include "core/models/json_readers.h"

#include "core/models/record_parse_error.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velta::json_readers {

// The pointer leads into the map and holds only while the map lives and is not changed. A key
// holding null gives a non-null pointer, so callers that treat null as missing must also ask
// isAbsent.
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

// The order of the keys is their priority, and null is passed over: with a = null and b = 0,
// asking for a then b returns the 0.
const bj::value* findFirstPresent(const bj::object& map, std::initializer_list<std::string_view> keys) {
    for (auto key : keys) {
        const bj::value* v = find(map, key);
        if (!isAbsent(v)) {
            return v;
        }
    }
    return nullptr;
}

// The length is passed along, so the view needs no terminating zero and a zero byte inside the
// text does not cut it short.
QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString toQString(const bj::string& s) {
    return toQString(std::string_view(s.data(), s.size()));
}

// The byte array must stay alive while the view points into it; the JSON string then holds its own
// copy.
bj::string toJsonString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return bj::string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

bj::value toJsonValue(const QString& text) {
    return bj::value(toJsonString(text));
}

// None is written as JSON null, which the readers here treat like a missing key.
bj::value toJsonValue(const std::optional<QString>& text) {
    return text ? toJsonValue(*text) : bj::value(nullptr);
}

// The result carries a point, an exponent or a word such as NaN, so parseDecimalInteger rejects it
// in every case. flexibleInteger relies on that to tell 3.0 from 3.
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
    // Splits the scientific form into bare digits and an exponent: 1234.5 is printed as
    // 1.2345e+03, which gives the digits 12345 and the exponent 3.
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
    // The point belongs after the first n digits, and k is how many digits there are. For 1234.5,
    // k is 5 and n is 4.
    const int n = exponent + 1;
    std::string out;
    // Whole numbers: 1500 has the digits 15 with n = 4, so two zeros are added and the text is
    // 1500.0.
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits, since k > n here: 12345 with n = 4 becomes 1234.5.
        out =
            digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // Small fractions get -n zeros after the point: 0.00125 has the digits 125 and n = -2. The
        // smallest power of ten kept in this form is 0.000001 (n = -5); 1e-7 has n = -6 and goes
        // to the next branch.
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        // One digit stands before the point, so the printed exponent is n - 1, without padding
        // zeros: 1e21 gives 1e+21 and 0.00000015 gives 1.5e-7.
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

// Texts inside are not quoted, so ["a", 1] becomes [a, 1]. This form is for display and comparison
// and cannot be parsed back; toJsonText writes real JSON.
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

// A text is returned as it stands, so 7 and "7" have the same form. Null gives the word "null",
// which is why the readers test isAbsent before they come here. Arrays and objects call back into
// this function for their elements, to any depth.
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

// Does not fail on a wrong type: an id stored as the number 12 reads as "12". The fallback
// replaces only missing or null values, and an empty text is kept.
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

// Only true and a number equal to 1 count as true; 2, the text "true" and null are false. This is
// narrower than readSettingTruth, so the two are not interchangeable.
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

// The value must already be known to be a number, because the last line assumes a real. Integers
// beyond 2^53 may be rounded to the nearest double.
double numberValue(const bj::value& v) {
    if (v.is_int64()) {
        return static_cast<double>(v.get_int64());
    }
    if (v.is_uint64()) {
        return static_cast<double>(v.get_uint64());
    }
    return v.get_double();
}

// Needs a number, like numberValue. Values outside the range of a signed 64-bit integer are
// clamped to its ends instead of wrapping round.
std::int64_t truncatedInteger(const bj::value& v) {
    if (v.is_int64()) {
        return v.get_int64();
    }
    if (v.is_uint64()) {
        const auto u = v.get_uint64();
        return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
    }
    const double d = v.get_double();
    // Must come before the limit tests: NaN passes both comparisons, and converting it to an
    // integer is undefined. Infinities also end here and give 0, not a clamped end.
    if (!std::isfinite(d)) {
        return 0;
    }
    // 2^63 is exact as a double; everything strictly inside (-2^63, 2^63) truncates without overflow.
    constexpr double limit = 9223372036854775808.0;
    // INT64_MAX itself has no exact double, so the test is against 2^63, and equality counts as
    // overflow.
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

// The strict reading: missing or null gives none, but a number written as text, such as "12",
// throws with the name of the key.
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

// Real numbers are accepted and cut towards zero, so 2.7 gives 2 and -2.7 gives -2.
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

// Accepts blanks around the text, one optional sign and ASCII digits, so "+7" and " 007 " both
// read as 7, while "7.0", "1,000" and "1e3" give none.
std::optional<std::int64_t> parseDecimalInteger(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    qsizetype i = 0;
    if (t[0] == u'+' || t[0] == u'-') {
        i = 1;
    }
    // A sign with nothing after it is not a number.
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
    // Fails when the digits exceed 64 bits: "9223372036854775808" gives none, whereas the same
    // value as a JSON number is clamped by truncatedInteger.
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
    // Keeps an infinite result out, so a text cannot produce one even if the conversion accepts
    // it.
    return finiteOrNone(d);
}

// Only a text can still succeed after the number test: "3.5" gives 3.5, while the text form of a
// boolean, array or object does not match and gives none.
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

// Unlike readNumber, this gives the fallback for an unreadable value as well and does not throw.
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
    // Two passes, so a real number beats an earlier text: with a = "5" and b = 2 the result is 2.
    // Without any number the first present key is final: with a = "x" and b = "5" the caller gets
    // its fallback and b is not tried.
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

// The accepted forms, read by hand: a regular expression costs more than the rest of a ticket.
//   YYYY[-]MM[-]DD [ (T|space) hh[:]mm [ [:]ss [ (.|,)fraction ] ] [ [space](Z|z) | [space](+|-)hh[[:]mm] ] ]
// Every position takes ASCII only, so the same reading serves UTF-16 text and UTF-8 bytes.
struct IsoParts {
    // Holds the digits as written, with no check of ranges: month 13 or hour 99 can stand here
    // until dateTimeOf rejects it. Fields that were not in the text keep their zeros.
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, millis = 0;
    bool utc = false;
    bool hasOffset = false;
    int offsetSign = 1, offsetHours = 0, offsetMinutes = 0;
};

// A cursor, _at, moves over text that is not copied, so the text must outlive the reader. An
// optional part that does not match puts the cursor back, and the end test in read() then rejects
// whatever is left. As read() moves the cursor and does not rewind it, each reader serves one
// call.
template <typename Char> class IsoReader {
public:
    IsoReader(const Char* text, std::size_t size)
        : _text(text)
        , _size(size) {}

    std::optional<IsoParts> read() {
        IsoParts parts;
        // The comma drops the result of skip, which makes each dash optional on its own:
        // "2024-01-05", "20240105" and "2024-0105" read alike.
        if (!digits(4, parts.year) || (skip('-'), !digits(2, parts.month)) ||
            (skip('-'), !digits(2, parts.day))) {
            return std::nullopt;
        }
        if (atEnd()) {
            return parts;
        }
        // A date followed by anything must go on with a full time, so "2024-01-05Z" and
        // "2024-01-05T14" are both rejected.
        if (!(skip('T') || skip(' ')) || !readTime(parts)) {
            return std::nullopt;
        }
        readZone(parts);
        // readZone reports nothing; a malformed zone shows up here as text left over.
        if (!atEnd()) {
            return std::nullopt;
        }
        return parts;
    }

private:
    bool readTime(IsoParts& parts) {
        parts.hasTime = true;
        if (!digits(2, parts.hour) || (skip(':'), !digits(2, parts.minute))) {
            return false;
        }
        const std::size_t beforeSeconds = _at;
        skip(':');
        if (!digits(2, parts.second)) {
            // For "14:30:" this also gives back the colon, so the text is rejected at the end test
            // instead of passing as 14:30.
            _at = beforeSeconds; // no seconds: what follows must be a zone or the end
            return true;
        }
        if (skip('.') || skip(',')) {
            return readFraction(parts.millis);
        }
        return true;
    }

    // Only milliseconds are kept; further digits are cut off.
    bool readFraction(int& millis) {
        std::size_t count = 0;
        int value = 0;
        // All digits are consumed, though only three count, so that a zone may follow: "123987"
        // gives 123. Stopping at three also keeps the value from overflowing.
        while (_at < _size && isDigit(_text[_at])) {
            if (count < 3) {
                value = value * 10 + digitValue(_text[_at]);
            }
            ++count;
            ++_at;
        }
        // Short fractions are filled up to thousandths: ".5" is 5, then 50, then 500 milliseconds.
        for (std::size_t n = count; n < 3; ++n) {
            value *= 10;
        }
        millis = value;
        // A point or comma without digits, as in "14:30:05.", makes the whole reading fail.
        return count > 0;
    }

    void readZone(IsoParts& parts) {
        const std::size_t beforeZone = _at;
        skip(' ');
        if (skip('Z') || skip('z')) {
            parts.utc = true;
            return;
        }
        // The sign has to be noted before skip moves past it.
        const bool minus = peek('-');
        if (!(skip('+') || skip('-')) || !digits(2, parts.offsetHours)) {
            _at = beforeZone;
            return;
        }
        parts.hasOffset = true;
        parts.offsetSign = minus ? -1 : 1;
        // Minutes are optional: "+02" leaves them at 0 and "+0530" gives 5 and 30. In "+02:" the
        // colon is given back and fails the end test.
        const std::size_t beforeMinutes = _at;
        skip(':');
        if (!digits(2, parts.offsetMinutes)) {
            _at = beforeMinutes;
        }
    }

    static bool isDigit(Char c) { return c >= Char('0') && c <= Char('9'); }
    static int digitValue(Char c) { return static_cast<int>(c - Char('0')); }
    bool atEnd() const { return _at == _size; }
    bool peek(char c) const { return _at < _size && _text[_at] == Char(c); }
    bool skip(char c) {
        if (peek(c)) {
            ++_at;
            return true;
        }
        return false;
    }
    // All or nothing: on failure neither the cursor nor the value changes, so callers can try
    // another form and defaults stay in place. The cursor never passes the end, so the subtraction
    // cannot wrap.
    bool digits(std::size_t count, int& value) {
        if (_size - _at < count) {
            return false;
        }
        int result = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!isDigit(_text[_at + i])) {
                return false;
            }
            result = result * 10 + digitValue(_text[_at + i]);
        }
        _at += count;
        value = result;
        return true;
    }

    const Char* _text;
    std::size_t _size;
    std::size_t _at = 0;
};

// A wall time inside a daylight-saving gap does not exist; read it with the offset in force just
// before the jump, which lands the same distance after it (02:30 in a 02:00->03:00 jump gives 03:30).
QDateTime localDateTime(const QDate& date, const QTime& time) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid()) {
        return local;
    }
    // The day before supplies the old offset. For 02:30 in a jump from +01:00 to +02:00 that is
    // 3600 seconds, giving 01:30 UTC, which is 03:30 local time.
    const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

// The zone decides the result: Z and numeric offsets give UTC times, while a text without a zone
// is taken as local time of this machine.
std::optional<QDateTime> dateTimeOf(const std::optional<IsoParts>& parts) {
    if (!parts) {
        return std::nullopt;
    }
    const QDate date(parts->year, parts->month, parts->day);
    const QTime time =
        parts->hasTime ? QTime(parts->hour, parts->minute, parts->second, parts->millis) : QTime(0, 0);
    // Rejects what the layout allowed, such as 30 February, hour 24 or second 60.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (parts->utc) {
        return QDateTime(date, time, Qt::UTC);
    }
    if (parts->hasOffset) {
        if (parts->offsetHours > 23 || parts->offsetMinutes > 59) {
            return std::nullopt;
        }
        const int offsetSeconds = parts->offsetHours * 3600 + parts->offsetMinutes * 60;
        // Local time minus offset is UTC: 14:30+02:00 becomes 12:30 UTC. The instant is kept, but
        // the offset as written is not.
        return QDateTime(date, time, Qt::UTC).addSecs(-parts->offsetSign * offsetSeconds);
    }
    const QDateTime local = localDateTime(date, time);
    if (!local.isValid()) {
        return std::nullopt;
    }
    return local;
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    return dateTimeOf(IsoReader<char16_t>(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size()))
                          .read());
}

// Does not throw: a missing, null or unreadable value gives none.
std::optional<QDateTime> readDateTime(const bj::object& map, std::string_view key) {
    const bj::value* v = find(map, key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    if (const bj::string* text = v->if_string()) {
        // Straight from the UTF-8 bytes: a non-ASCII byte fails the reading exactly as its character would.
        return dateTimeOf(
            IsoReader<unsigned char>(reinterpret_cast<const unsigned char*>(text->data()), text->size())
                .read());
    }
    // Other types go through their text form, so the number 20240105 reads as 5 January 2024,
    // while a boolean gives none.
    return parseIsoDateTime(textForm(*v));
}

// An invalid time gives the empty text, which parseIsoDateTime reads as none. Other results always
// carry a zone, so reading them back does not depend on the local time zone.
QString isoDateTimeText(const QDateTime& time) {
    if (!time.isValid()) {
        return QString();
    }
    static const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
    if (time.timeSpec() == Qt::UTC) {
        return time.toString(format) + u'Z';
    }
    const int offset = time.offsetFromUtc();
    // The sign is written separately, so the parts are taken from the magnitude: -12600 seconds
    // are 210 minutes, written as -03:30. An offset of minus half an hour keeps its sign as
    // -00:30.
    const int magnitude = std::abs(offset) / 60;
    return time.toString(format) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(magnitude / 60, 2, 10, QChar(u'0'))
               .arg(magnitude % 60, 2, 10, QChar(u'0'));
}

std::optional<bj::value> parseJson(std::string_view text) {
    return parseJson(text, bj::storage_ptr());
}

// Texts of up to 512 bytes give the minimum of 1024, and 5000 bytes give 10000.
std::size_t parseArenaSize(std::size_t textSize) {
    return std::max<std::size_t>(2 * textSize, 1024);
}

// The error code overload reports malformed text without throwing, and text left after the value
// counts as an error. The value goes on using the given storage, so a memory resource not owned by
// the pointer must outlive it.
std::optional<bj::value> parseJson(std::string_view text, bj::storage_ptr storage) {
    boost::system::error_code ec;
    bj::value v = bj::parse(text, ec, std::move(storage));
    if (ec) {
        return std::nullopt;
    }
    return v;
}

std::optional<bj::value> parseJson(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Malformed text and JSON that is not an object, such as "[1]", both give an empty object, which
// callers cannot tell from "{}".
bj::object parseObject(const QString& text) {
    std::optional<bj::value> parsed = parseJson(text.trimmed());
    if (!parsed.has_value() || !parsed->is_object()) {
        return {};
    }
    return std::move(parsed->as_object());
}

// Writes quoted and escaped JSON that parseJson can read back, unlike textForm.
QString toJsonText(const bj::value& value) {
    return toQString(bj::serialize(value));
}

QString toJsonText(const bj::object& value) {
    return toQString(bj::serialize(value));
}

} // namespace velta::json_readers

#pragma once

// The lenient readings of the master register's JSON, defined once for every record.
//
//  - text form: any value as text (strings unchanged, 12 -> "12", 12.0 -> "12.0", true -> "true",
//    null -> "null"). Arrays and objects are written the way the master register's own runtime prints
//    them, elements by their text form without quotes: ["a", 2] -> "[a, 2]", {"k": 1} -> "{k: 1}".
//    That form is usually not JSON, so a real array sent where JSON *text* is expected decodes to
//    nothing (see the ticket modifiers).
//  - truth value: only the boolean true and the number 1 (also 1.0) are true.
//  - number: a JSON number or null; anything else fails the whole record (RecordParseError).
//  - flexible real / flexible integer: numbers as they are, other values read from their text form,
//    unreadable text gives the default. Several keys: the first numeric one wins, else the text of the
//    first present key.
//  - date-time: ISO-8601 in its basic and extended forms, not trimmed; unparseable text counts as absent.
//
// "Absent" means the key is missing or its value is null.

#include <boost/json.hpp>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace velta::json_readers {

namespace bj = boost::json;

// The value under key, or nullptr when the key is missing. A JSON null is returned as a value.
const bj::value* find(const bj::object& map, std::string_view key);
// Missing or null.
bool isAbsent(const bj::value* value);
bool isAbsent(const bj::object& map, std::string_view key);
// The value of the first key that is present and not null, or nullptr.
const bj::value* findFirstPresent(const bj::object& map, std::initializer_list<std::string_view> keys);

// UTF-8 <-> QString, the one conversion point between the wire and Qt.
QString toQString(std::string_view utf8);
QString toQString(const bj::string& s);
bj::string toJsonString(const QString& text);
bj::value toJsonValue(const QString& text);
bj::value toJsonValue(const std::optional<QString>& text); // none -> null

// Text form of any value.
QString textForm(const bj::value& value);
// Shortest round-trip decimal form of a real, always with a point or an exponent ("12.0", "0.5").
QString realTextForm(double value);

// Text form of the value under key; `fallback` when absent.
QString readText(const bj::object& map, std::string_view key, const QString& fallback = QString());
// Text form of the value under key; none when absent.
std::optional<QString> readOptionalText(const bj::object& map, std::string_view key);

// Truth value.
bool truthValue(const bj::value* value);
bool readTruth(const bj::object& map, std::string_view key);

// Number (strict): null/absent gives the fallback; a non-number throws RecordParseError naming the key.
double readNumber(const bj::object& map, std::string_view key, double fallback);
std::optional<double> readOptionalNumber(const bj::object& map, std::string_view key);
// Integer field read as a number: truncated toward zero.
std::int64_t readIntegerNumber(const bj::object& map, std::string_view key, std::int64_t fallback);
std::optional<std::int64_t> readOptionalIntegerNumber(const bj::object& map, std::string_view key);

// Flexible readings of one value (nullptr or null = absent).
std::optional<double> flexibleReal(const bj::value* value);
std::optional<std::int64_t> flexibleInteger(const bj::value* value);
double readFlexibleReal(const bj::object& map, std::string_view key, double fallback);
std::int64_t readFlexibleInteger(const bj::object& map, std::string_view key, std::int64_t fallback);
std::optional<double> readOptionalFlexibleReal(const bj::object& map, std::string_view key);
std::optional<std::int64_t> readOptionalFlexibleInteger(const bj::object& map, std::string_view key);
// Several keys: the first key holding a JSON number wins; else the text form of the first present key
// is parsed (later keys only when the earlier ones are absent); else the fallback. The chosen value is
// then read as above, so for the integer reading a winning real such as 3.0 gives the fallback.
double readFlexibleReal(const bj::object& map, std::initializer_list<std::string_view> keys, double fallback);
std::int64_t readFlexibleInteger(const bj::object& map, std::initializer_list<std::string_view> keys,
                                 std::int64_t fallback);

// Decimal text readings used by the flexible readers and elsewhere (surrounding blanks allowed).
std::optional<std::int64_t> parseDecimalInteger(const QString& text);
std::optional<double> parseDecimalReal(const QString& text);

// ISO-8601 date-time; none when it does not parse. With Z or an offset the result is that instant in
// UTC; without a zone it is local time (a wall time skipped by a daylight-saving jump moves forward).
std::optional<QDateTime> parseIsoDateTime(const QString& text);
std::optional<QDateTime> readDateTime(const bj::object& map, std::string_view key);
// ISO-8601 text that parseIsoDateTime reads back to the same instant: milliseconds always, "Z" for UTC,
// the numeric offset otherwise ("2024-01-05T12:30:00.000+01:00"). Empty for an invalid time.
QString isoDateTimeText(const QDateTime& time);

// Parses JSON text; none when it is not valid JSON (never throws).
std::optional<bj::value> parseJson(std::string_view text);
// The same, with the value's memory taken from `storage` (an arena the caller outlives the value with).
std::optional<bj::value> parseJson(std::string_view text, bj::storage_ptr storage);
// The first block of a monotonic arena that parses `textSize` bytes of JSON without asking for more.
std::size_t parseArenaSize(std::size_t textSize);
std::optional<bj::value> parseJson(const QString& text);
// JSON text to an object, blanks around it allowed; empty when it is not one (blank, not JSON, another
// kind of value). Never throws: for answers and datagrams whose shape nobody promises.
bj::object parseObject(const QString& text);
// Compact JSON text of a value.
QString toJsonText(const bj::value& value);
QString toJsonText(const bj::object& value);

} // namespace velta::json_readers

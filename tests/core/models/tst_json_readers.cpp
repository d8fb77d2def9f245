/*
 * Checks the low-level readers that turn JSON values into text, truth values, numbers and
 * date-times. Most value cases wrap a single value under one key and state either the expected
 * reading or that it must fail. The strict readers throw RecordParseError on a wrong type, while
 * the flexible ones return a fallback or nothing. The date-time tests depend on the process time
 * zone, which is set once before the first test, changed only for the daylight saving case and
 * then put back. The same table of date texts drives both the QString parser and the reader of
 * JSON strings.
 */
#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <QtTest>

#include <cstdint>
#include <ctime>
#include <limits>

using namespace velta;
namespace jr = velta::json_readers;
namespace bj = boost::json;

namespace {

// Each case holds its value under "v" so that absent and null can be told apart.
bj::object objectOf(const QByteArray& json) {
    // This helper parses with Boost.JSON directly and not with the parser under test, so a bug in
    // jr::parseJson cannot spoil the other tests.
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// Changes the zone for the whole process, not just for the caller. tzset makes the C library take
// up the new value, and the change lasts until the next call, so a test that uses another zone has
// to restore it.
void setTimeZone(const char* tz) {
    qputenv("TZ", tz);
    tzset();
}

// Expected values for texts that carry a zone; they mean the same instant in whatever zone the
// process runs.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Expected values for texts without a zone. Which instant they stand for depends on the zone in
// force, so they belong with the zone set in initTestCase.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// The limits at which the strict integer reader is expected to stop when a number lies beyond 64
// bits.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

} // namespace

// Each reading has a table of rows and a test that runs on them. Only isoDateTimeInDaylightGap
// changes shared state, the time zone, and it restores it before its comparisons.
class TestJsonReaders : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot of this name once before the tests and their data functions, so rows
    // built with local() already see the fixed zone.
    void initTestCase();

    void textForm_data();
    void textForm();
    void textAndOptionalText();
    void firstPresentKey();

    void truthValue_data();
    void truthValue();

    void number_data();
    void number();
    void integerNumber_data();
    void integerNumber();

    void flexibleReal_data();
    void flexibleReal();
    void flexibleInteger_data();
    void flexibleInteger();
    void flexibleSeveralKeys_data();
    void flexibleSeveralKeys();

    void isoDateTime_data();
    void isoDateTime();
    void isoDateTimeFromJsonString_data();
    void isoDateTimeFromJsonString();
    void readDateTimeTakesTextForm();
    void isoDateTimeInDaylightGap();
    void isoDateTimeText_data();
    void isoDateTimeText();

    void parseJson_data();
    void parseJson();
};

// In this notation the sign counts hours west of UTC, so -3 means three hours east;
// isoDateTimeText accordingly expects "+03:00". The zone has no daylight saving rule, so expected
// values hold all year.
void TestJsonReaders::initTestCase() {
    // A fixed zone three hours ahead of UTC, so that local and absolute readings differ.
    setTimeZone("VLT-3");
}

// ---- text form ----

void TestJsonReaders::textForm_data() {
    // The text form shows what a value looks like when text is wanted but another type arrives.
    // Reals keep a fraction, so 12 and 12.0 stay distinguishable, and nested values are written
    // for reading, not as valid JSON.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text unchanged, not trimmed") << QByteArray(R"({"v": "  Saignant "})") << "  Saignant ";
    QTest::newRow("accented text") << QByteArray(R"({"v": "Crème brûlée"})")
                                   << QStringLiteral("Crème brûlée");
    QTest::newRow("integer") << QByteArray(R"({"v": 12})") << "12";
    QTest::newRow("negative integer") << QByteArray(R"({"v": -7})") << "-7";
    // This is the largest unsigned 64-bit value. It does not fit a signed integer, so a reader
    // that handled only signed ones would lose it.
    QTest::newRow("unsigned beyond int64")
        << QByteArray(R"({"v": 18446744073709551615})") << "18446744073709551615";
    QTest::newRow("real with zero fraction") << QByteArray(R"({"v": 12.0})") << "12.0";
    QTest::newRow("real") << QByteArray(R"({"v": 12.5})") << "12.5";
    QTest::newRow("shortest digits") << QByteArray(R"({"v": 0.1})") << "0.1";
    // The exponent makes this a real, so the result carries ".0" even though its value is whole.
    QTest::newRow("exponent on the wire") << QByteArray(R"({"v": 1E2})") << "100.0";
    // This and the next three rows bracket the change to exponent form: 0.000001 and 1e20 are
    // still written out, 1e-7 and 1.5e21 are not.
    QTest::newRow("small real in plain digits") << QByteArray(R"({"v": 0.000001})") << "0.000001";
    QTest::newRow("tiny real as exponent") << QByteArray(R"({"v": 1e-7})") << "1e-7";
    QTest::newRow("largest plain real") << QByteArray(R"({"v": 1e20})") << "100000000000000000000.0";
    QTest::newRow("huge real as exponent") << QByteArray(R"({"v": 1.5e21})") << "1.5e+21";
    // The sign of zero is kept, although -0.0 compares equal to 0.0.
    QTest::newRow("negative zero") << QByteArray(R"({"v": -0.0})") << "-0.0";
    QTest::newRow("true") << QByteArray(R"({"v": true})") << "true";
    QTest::newRow("false") << QByteArray(R"({"v": false})") << "false";
    QTest::newRow("null") << QByteArray(R"({"v": null})") << "null";
    // Elements are converted by the same rules as single values: text loses its quotes, null is
    // spelled out and 1.0 keeps its fraction.
    QTest::newRow("array, elements unquoted")
        << QByteArray(R"({"v": ["Saignant", 2, null, 1.0]})") << "[Saignant, 2, null, 1.0]";
    QTest::newRow("empty array") << QByteArray(R"({"v": []})") << "[]";
    QTest::newRow("object, nested") << QByteArray(R"({"v": {"a": 1, "b": [true, "x"]}})")
                                    << "{a: 1, b: [true, x]}";
}

void TestJsonReaders::textForm() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    // The value is passed directly, so null reaches textForm as a value and gives "null". The
    // readers tested next treat null as missing instead.
    QCOMPARE(jr::textForm(objectOf(json).at("v")), expected);
}

void TestJsonReaders::textAndOptionalText() {
    const bj::object map = objectOf(R"({"n": null, "t": "x", "e": ""})");
    QCOMPARE(jr::readText(map, "missing", QStringLiteral("dflt")), QStringLiteral("dflt"));
    // Null takes the default just as a missing key does; the text "null" must not appear.
    QCOMPARE(jr::readText(map, "n", QStringLiteral("dflt")), QStringLiteral("dflt"));
    QCOMPARE(jr::readText(map, "e", QStringLiteral("dflt")), QString());
    QCOMPARE(jr::readOptionalText(map, "missing"), std::nullopt);
    // An optional reading returns nothing for null, so callers cannot tell it from a missing key.
    QCOMPARE(jr::readOptionalText(map, "n"), std::nullopt);
    QCOMPARE(jr::readOptionalText(map, "t"), std::optional<QString>(QStringLiteral("x")));
    QVERIFY(jr::isAbsent(map, "n"));
    QVERIFY(jr::isAbsent(map, "missing"));
    QVERIFY(!jr::isAbsent(map, "e"));
}

// Present means neither missing nor null. The search goes in the order of the given keys, passes
// over a, and stops at b although its value is 0; c is not reached.
void TestJsonReaders::firstPresentKey() {
    const bj::object map = objectOf(R"({"a": null, "b": 0, "c": 5})");
    const bj::value* v = jr::findFirstPresent(map, {"missing", "a", "b", "c"});
    // A failing check leaves the function, so the pointer is not dereferenced when nothing was
    // found.
    QVERIFY(v != nullptr);
    QCOMPARE(v->as_int64(), 0);
    QCOMPARE(jr::findFirstPresent(map, {"missing", "a"}), nullptr);
}

// ---- truth value ----

void TestJsonReaders::truthValue_data() {
    // Only true and a number equal to 1 are true here. That is stricter than readSettingTruth,
    // which also accepts 2 and the text "true"; the two must not be swapped.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");

    QTest::newRow("boolean true") << QByteArray(R"({"v": true})") << true;
    QTest::newRow("integer 1") << QByteArray(R"({"v": 1})") << true;
    QTest::newRow("real 1.0") << QByteArray(R"({"v": 1.0})") << true;
    QTest::newRow("boolean false") << QByteArray(R"({"v": false})") << false;
    QTest::newRow("integer 0") << QByteArray(R"({"v": 0})") << false;
    // Being non-zero is not enough: 2 and 1.5 both give false.
    QTest::newRow("integer 2") << QByteArray(R"({"v": 2})") << false;
    QTest::newRow("real 1.5") << QByteArray(R"({"v": 1.5})") << false;
    QTest::newRow("text 1") << QByteArray(R"({"v": "1"})") << false;
    QTest::newRow("text true") << QByteArray(R"({"v": "true"})") << false;
    QTest::newRow("null") << QByteArray(R"({"v": null})") << false;
    QTest::newRow("absent") << QByteArray(R"({})") << false;
    // An array is not opened to look at its content.
    QTest::newRow("array holding 1") << QByteArray(R"({"v": [1]})") << false;
}

// There is no fallback argument: anything that is not recognised as true, including a missing key,
// gives false without throwing.
void TestJsonReaders::truthValue() {
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    QCOMPARE(jr::readTruth(objectOf(json), "v"), expected);
}

// ---- strict number ----

void TestJsonReaders::number_data() {
    // Null and a missing key are no error and give the fallback, 7.0 in this test. Any other value
    // that is not a number is refused, even a text made of digits. On rows that fail the expected
    // column is a filler.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << QByteArray(R"({"v": 3})") << false << 3.0;
    QTest::newRow("real") << QByteArray(R"({"v": 0.5})") << false << 0.5;
    QTest::newRow("negative real") << QByteArray(R"({"v": -2.25})") << false << -2.25;
    QTest::newRow("null gives fallback") << QByteArray(R"({"v": null})") << false << 7.0;
    QTest::newRow("absent gives fallback") << QByteArray(R"({})") << false << 7.0;
    QTest::newRow("numeric text fails") << QByteArray(R"({"v": "3"})") << true << 0.0;
    QTest::newRow("empty text fails") << QByteArray(R"({"v": ""})") << true << 0.0;
    QTest::newRow("boolean fails") << QByteArray(R"({"v": true})") << true << 0.0;
    QTest::newRow("array fails") << QByteArray(R"({"v": [3]})") << true << 0.0;
    QTest::newRow("object fails") << QByteArray(R"({"v": {}})") << true << 0.0;
}

void TestJsonReaders::number() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(double, expected);
    const bj::object map = objectOf(json);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, jr::readNumber(map, "v", 7.0));
        // The optional reader is just as strict: optional covers missing and null, not a wrong
        // type.
        QVERIFY_THROWS_EXCEPTION(RecordParseError, jr::readOptionalNumber(map, "v"));
        // The macro above checks only the exception's type, so the call is repeated to look at the
        // message. It must name the offending key in quotes, so that a bad record can be traced to
        // its field.
        try {
            jr::readNumber(map, "v", 7.0);
        } catch (const RecordParseError& e) {
            QVERIFY2(QByteArray(e.what()).contains("\"v\""), e.what());
        }
        return;
    }
    QCOMPARE(jr::readNumber(map, "v", 7.0), expected);
    // The optional reader must hold a value exactly when the key is there and not null, which is
    // the case where the fallback plays no part.
    QCOMPARE(jr::readOptionalNumber(map, "v").has_value(), !jr::isAbsent(map, "v"));
}

void TestJsonReaders::integerNumber_data() {
    // Reals are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. Numbers too large for 64
    // bits stop at the nearest limit; in C++ a plain cast of such a real has no defined result.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("integer") << QByteArray(R"({"v": 42})") << false << qint64(42);
    QTest::newRow("real truncated") << QByteArray(R"({"v": 12.9})") << false << qint64(12);
    QTest::newRow("negative real toward zero") << QByteArray(R"({"v": -12.9})") << false << qint64(-12);
    QTest::newRow("below one") << QByteArray(R"({"v": 0.99})") << false << qint64(0);
    // This value lies just below the upper limit of about 9.22e18 and has an exact double, so it
    // must come through unchanged and not be clamped too early.
    QTest::newRow("large real still exact")
        << QByteArray(R"({"v": 9.2e18})") << false << qint64(9200000000000000000LL);
    QTest::newRow("real beyond int64 clamps") << QByteArray(R"({"v": 1e30})") << false << qint64(kInt64Max);
    QTest::newRow("negative real beyond int64 clamps")
        << QByteArray(R"({"v": -1e30})") << false << qint64(kInt64Min);
    // The number is held as an unsigned integer and not as a real, so it needs a clamp of its own.
    QTest::newRow("unsigned beyond int64 clamps")
        << QByteArray(R"({"v": 18446744073709551615})") << false << qint64(kInt64Max);
    QTest::newRow("null gives fallback") << QByteArray(R"({"v": null})") << false << qint64(-1);
    QTest::newRow("numeric text fails") << QByteArray(R"({"v": "12"})") << true << qint64(0);
    QTest::newRow("boolean fails") << QByteArray(R"({"v": false})") << true << qint64(0);
}

// The fallback -1 is what the null row expects. Missing and null are accepted, a wrong type throws
// from both the plain and the optional reader.
void TestJsonReaders::integerNumber() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(qint64, expected);
    const bj::object map = objectOf(json);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, jr::readIntegerNumber(map, "v", -1));
        QVERIFY_THROWS_EXCEPTION(RecordParseError, jr::readOptionalIntegerNumber(map, "v"));
        return;
    }
    QCOMPARE(jr::readIntegerNumber(map, "v", -1), expected);
}

// ---- flexible readings ----

void TestJsonReaders::flexibleReal_data() {
    // Numbers and numeric texts are both read, and failure means the fallback, not an exception.
    // The reads column says whether a value is expected at all.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << QByteArray(R"({"v": 10})") << true << 10.0;
    QTest::newRow("real") << QByteArray(R"({"v": 2.5})") << true << 2.5;
    QTest::newRow("text") << QByteArray(R"({"v": "12.5"})") << true << 12.5;
    // In the raw literal the backslash and n reach the JSON parser, which turns them into a
    // newline, so trimming has to cover line ends too.
    QTest::newRow("text with blanks") << QByteArray(R"({"v": " 12.5 \n"})") << true << 12.5;
    QTest::newRow("signed text") << QByteArray(R"({"v": "-3"})") << true << -3.0;
    QTest::newRow("text with exponent") << QByteArray(R"({"v": "1e3"})") << true << 1000.0;
    QTest::newRow("text starting with point") << QByteArray(R"({"v": ".5"})") << true << 0.5;
    // The comma is not taken as a decimal sign, so the whole text is refused and is not read as
    // 12.
    QTest::newRow("decimal comma") << QByteArray(R"({"v": "12,5"})") << false << 0.0;
    QTest::newRow("word") << QByteArray(R"({"v": "x"})") << false << 0.0;
    QTest::newRow("empty text") << QByteArray(R"({"v": ""})") << false << 0.0;
    QTest::newRow("blank text") << QByteArray(R"({"v": "   "})") << false << 0.0;
    // The entire text has to be a number; leading digits alone are not enough.
    QTest::newRow("number then word") << QByteArray(R"({"v": "12abc"})") << false << 0.0;
    QTest::newRow("hexadecimal") << QByteArray(R"({"v": "0x10"})") << false << 0.0;
    QTest::newRow("not a number word") << QByteArray(R"({"v": "NaN"})") << false << 0.0;
    // A text too large for a double is refused and does not come back as infinity.
    QTest::newRow("overflowing text") << QByteArray(R"({"v": "1e999"})") << false << 0.0;
    // The strict reader throws for a boolean; this one only reports that there is no number.
    QTest::newRow("boolean") << QByteArray(R"({"v": true})") << false << 0.0;
    QTest::newRow("null") << QByteArray(R"({"v": null})") << false << 0.0;
    QTest::newRow("absent") << QByteArray(R"({})") << false << 0.0;
}

void TestJsonReaders::flexibleReal() {
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    QFETCH(double, expected);
    const bj::object map = objectOf(json);
    QCOMPARE(jr::readFlexibleReal(map, "v", -1.0), reads ? expected : -1.0);
    // The optional reader shows whether something was read, which the comparison with the fallback
    // alone could not prove for a value equal to it.
    QCOMPARE(jr::readOptionalFlexibleReal(map, "v").has_value(), reads);
}

void TestJsonReaders::flexibleInteger_data() {
    // The rules are narrower than for reals: an optional sign directly followed by ASCII digits,
    // with blanks allowed around them. A fraction or an exponent makes the text unreadable even
    // when its value is whole.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("integer") << QByteArray(R"({"v": 17})") << true << qint64(17);
    QTest::newRow("negative integer") << QByteArray(R"({"v": -4})") << true << qint64(-4);
    QTest::newRow("text") << QByteArray(R"({"v": "17"})") << true << qint64(17);
    QTest::newRow("text with blanks and sign") << QByteArray(R"({"v": " -5 "})") << true << qint64(-5);
    QTest::newRow("plus sign") << QByteArray(R"({"v": "+5"})") << true << qint64(5);
    // A real goes through its text form "17.0", which is not an integer text. readIntegerNumber
    // differs: it would cut a real to a whole number.
    QTest::newRow("real 17.0 reads its text 17.0") << QByteArray(R"({"v": 17.0})") << false << qint64(0);
    QTest::newRow("real text") << QByteArray(R"({"v": "17.0"})") << false << qint64(0);
    QTest::newRow("exponent text") << QByteArray(R"({"v": "1e2"})") << false << qint64(0);
    QTest::newRow("sign apart from digits") << QByteArray(R"({"v": "- 5"})") << false << qint64(0);
    QTest::newRow("lone sign") << QByteArray(R"({"v": "-"})") << false << qint64(0);
    // A text beyond the 64-bit range is refused here, whereas the strict integer reader clamps a
    // number that is too large.
    QTest::newRow("beyond int64") << QByteArray(R"({"v": "99999999999999999999"})") << false << qint64(0);
    // Digits of other scripts are refused even though Unicode classes them as digits.
    QTest::newRow("Arabic-Indic digits") << QByteArray(R"({"v": "٣"})") << false << qint64(0);
    QTest::newRow("word") << QByteArray(R"({"v": "x"})") << false << qint64(0);
    QTest::newRow("boolean") << QByteArray(R"({"v": true})") << false << qint64(0);
    QTest::newRow("null") << QByteArray(R"({"v": null})") << false << qint64(0);
    QTest::newRow("absent") << QByteArray(R"({})") << false << qint64(0);
}

void TestJsonReaders::flexibleInteger() {
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    QFETCH(qint64, expected);
    const bj::object map = objectOf(json);
    QCOMPARE(jr::readFlexibleInteger(map, "v", -1), reads ? expected : qint64(-1));
    QCOMPARE(jr::readOptionalFlexibleInteger(map, "v").has_value(), reads);
}

void TestJsonReaders::flexibleSeveralKeys_data() {
    // With several keys, the first value that is a JSON number wins, even over an earlier text.
    // Only when there is none is the first present text tried, and no later one after it. The
    // chosen value is then read by the rules for a single key.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expectedReal");
    QTest::addColumn<qint64>("expectedInteger");

    // The fallback is -1 for both readings.
    QTest::newRow("numeric later key beats textual first key")
        << QByteArray(R"({"a": "12", "b": 10})") << 10.0 << qint64(10);
    QTest::newRow("text of the only present key") << QByteArray(R"({"a": "12"})") << 12.0 << qint64(12);
    QTest::newRow("only the later key") << QByteArray(R"({"b": 7})") << 7.0 << qint64(7);
    // Null does not count as present, so b is chosen. Its text "5.5" is a real but no integer,
    // hence 5.5 and -1.
    QTest::newRow("null first key is skipped")
        << QByteArray(R"({"a": null, "b": "5.5"})") << 5.5 << qint64(-1);
    // The text of a is chosen because it comes first. As it cannot be read, the fallback follows,
    // although b holds a good "6".
    QTest::newRow("unreadable first text, later text unused")
        << QByteArray(R"({"a": "x", "b": "6"})") << -1.0 << qint64(-1);
    // The number 1.5 is the choice for both readings. The integer reading fails on it and does not
    // move on to b.
    QTest::newRow("first numeric key wins") << QByteArray(R"({"a": 1.5, "b": 2})") << 1.5 << qint64(-1);
    QTest::newRow("winning real is not an integer")
        << QByteArray(R"({"a": 3.0, "b": 5})") << 3.0 << qint64(-1);
    QTest::newRow("all absent") << QByteArray(R"({"a": null})") << -1.0 << qint64(-1);
}

// Both readers get the same keys in the same order, so a row shows that they choose the same value
// and differ only in how they convert it.
void TestJsonReaders::flexibleSeveralKeys() {
    QFETCH(QByteArray, json);
    QFETCH(double, expectedReal);
    QFETCH(qint64, expectedInteger);
    const bj::object map = objectOf(json);
    QCOMPARE(jr::readFlexibleReal(map, {"a", "b"}, -1.0), expectedReal);
    QCOMPARE(jr::readFlexibleInteger(map, {"a", "b"}, -1), expectedInteger);
}

// ---- ISO-8601 date-time ----

void TestJsonReaders::isoDateTime_data() {
    QTest::addColumn<QString>("text");
    // An invalid expected value stands for a text that must be refused. Texts with a zone expect a
    // UTC result, texts without one a local result.
    QTest::addColumn<QDateTime>("expected"); // invalid: does not parse

    QTest::newRow("extended, Z") << "2024-01-05T12:30:00Z" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("lower-case z") << "2024-01-05T12:30:00z" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("basic form") << "20240105T123000Z" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("space separator") << "2024-01-05 12:30:00Z" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("no seconds") << "2024-01-05T12:30Z" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("milliseconds") << "2024-01-05T12:30:00.123Z" << utc(2024, 1, 5, 12, 30, 0, 123);
    // Further digits are dropped, not rounded: .123999 gives 123 milliseconds and not 124.
    QTest::newRow("microseconds cut to milliseconds")
        << "2024-01-05T12:30:00.123999Z" << utc(2024, 1, 5, 12, 30, 0, 123);
    // The fraction is scaled by its length, so a single 5 means 500 milliseconds and ,25 means
    // 250.
    QTest::newRow("one fraction digit") << "2024-01-05T12:30:00.5Z" << utc(2024, 1, 5, 12, 30, 0, 500);
    QTest::newRow("comma fraction") << "2024-01-05T12:30:00,25Z" << utc(2024, 1, 5, 12, 30, 0, 250);
    // The offset is subtracted to reach UTC: 14:30 minus 2:00 is 12:30.
    QTest::newRow("offset hh:mm") << "2024-01-05T14:30:00+02:00" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("offset hhmm") << "2024-01-05T14:30:00+0200" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("offset hours only") << "2024-01-05T14:30:00+02" << utc(2024, 1, 5, 12, 30);
    // A negative offset is added, and its sign covers the minutes too: 07:00 plus 5:30 is 12:30.
    QTest::newRow("negative offset with minutes") << "2024-01-05T07:00:00-05:30" << utc(2024, 1, 5, 12, 30);
    // 01:00 minus three hours is 22:00 on the day before, so the date has to move along with the
    // time.
    QTest::newRow("offset crossing midnight") << "2024-01-05T01:00:00+03:00" << utc(2024, 1, 4, 22, 0);
    QTest::newRow("basic form with offset") << "20240105T1430+0200" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("blank before Z") << "2024-01-05T12:30:00 Z" << utc(2024, 1, 5, 12, 30);
    QTest::newRow("blank before offset") << "2024-01-05T14:30 +02:00" << utc(2024, 1, 5, 12, 30);

    QTest::newRow("local, extended") << "2024-01-05T12:30:00" << local(2024, 1, 5, 12, 30);
    QTest::newRow("local, space, no seconds") << "2024-01-05 12:30" << local(2024, 1, 5, 12, 30);
    QTest::newRow("local, basic") << "20240105T1230" << local(2024, 1, 5, 12, 30);
    QTest::newRow("local with fraction") << "2024-01-05T12:30:00.250" << local(2024, 1, 5, 12, 30, 0, 250);
    // A date alone means midnight at its start, in local time.
    QTest::newRow("date only") << "2024-01-05" << local(2024, 1, 5);
    QTest::newRow("date only, basic") << "20240105" << local(2024, 1, 5);
    QTest::newRow("leap day") << "2024-02-29T08:00:00Z" << utc(2024, 2, 29, 8, 0);

    // A default-constructed QDateTime is invalid, which isoDateTime takes as "must not parse".
    const QDateTime none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("words") << "hier soir" << none;
    // From here to "second 60" the form is right but a part is out of range; such texts must be
    // refused and not carried over into the next month or hour.
    QTest::newRow("month 13") << "2024-13-05" << none;
    QTest::newRow("30 February") << "2024-02-30" << none;
    QTest::newRow("not a leap year") << "2023-02-29" << none;
    QTest::newRow("hour 25") << "2024-01-05T25:00" << none;
    QTest::newRow("minute 60") << "2024-01-05T12:60" << none;
    QTest::newRow("second 60") << "2024-01-05T12:30:60" << none;
    QTest::newRow("hours without minutes") << "2024-01-05T12" << none;
    QTest::newRow("separator without time") << "2024-01-05T" << none;
    // From here on the texts come close to an accepted form, which pins how strict the grammar is
    // about fractions, offsets, padding and blanks.
    QTest::newRow("point without fraction digits") << "2024-01-05T12:30:00.Z" << none;
    QTest::newRow("fraction without seconds") << "2024-01-05T12:30.5" << none;
    QTest::newRow("offset hour 24") << "2024-01-05T12:30:00+24:00" << none;
    QTest::newRow("offset minute 60") << "2024-01-05T12:30:00+02:60" << none;
    QTest::newRow("single-digit month and day") << "2024-1-5" << none;
    QTest::newRow("day-first date") << "05/01/2024" << none;
    // Date texts are not trimmed, unlike numeric texts: blanks at either end spoil them.
    QTest::newRow("leading blank") << " 2024-01-05T12:30:00Z" << none;
    QTest::newRow("trailing newline") << "2024-01-05T12:30:00Z\n" << none;
    QTest::newRow("trailing text") << "2024-01-05T12:30:00Z extra" << none;
    QTest::newRow("offset colon without minutes") << "2024-01-05T12:30:00+02:" << none;
    QTest::newRow("offset with three digits") << "2024-01-05T12:30:00+023" << none;
    QTest::newRow("seconds colon without digits") << "2024-01-05T12:30:Z" << none;
    // A blank is allowed only in front of a zone, so here it is left over and the text is refused.
    QTest::newRow("blank without zone") << "2024-01-05T12:30:00 " << none;
    QTest::newRow("lower-case t") << "2024-01-05t12:30:00Z" << none;
    // The literal is split because the 0 that follows would otherwise be read as part of the
    // hexadecimal escape.
    QTest::newRow("full-width digits") << QString::fromUtf8("\xEF\xBC\x92"
                                                            "024-01-05")
                                       << none;
    QTest::newRow("accent after the time") << QString::fromUtf8("2024-01-05T12:30:00\xC3\xA9") << none;
}

void TestJsonReaders::isoDateTime() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> parsed = jr::parseIsoDateTime(text);
    if (!expected.isValid()) {
        // The message shows what a wrongly accepted text was read as.
        QVERIFY2(!parsed.has_value(), parsed ? qPrintable(parsed->toString(Qt::ISODateWithMs)) : "");
        return;
    }
    QVERIFY(parsed.has_value());
    // QDateTime equality compares instants, so 12:30 UTC would equal 15:30 in the zone set for
    // these tests. The comparison of the time spec is therefore needed as well.
    QCOMPARE(*parsed, expected);
    // Local and absolute readings keep their nature, which later display code relies on.
    QCOMPARE(parsed->timeSpec(), expected.timeSpec());
}

// A JSON string is read from its UTF-8 bytes, not from the decoded text: both must agree on every form.
void TestJsonReaders::isoDateTimeFromJsonString() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QByteArray utf8 = text.toUtf8();
    bj::object map;
    // The string is built directly from the bytes, so texts with quotes or control characters
    // would need no escaping.
    map["t"] = bj::string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    const std::optional<QDateTime> read = jr::readDateTime(map, "t");
    // The two readers are compared with each other; that the shared result is right is checked by
    // isoDateTime on the same rows.
    QCOMPARE(read, jr::parseIsoDateTime(text));
    if (read) {
        QCOMPARE(read->timeSpec(), expected.timeSpec());
    }
}

void TestJsonReaders::isoDateTimeFromJsonString_data() {
    // Called as a plain function, it adds its columns and rows to the test now being prepared, so
    // a new date form is covered by both tests at once.
    isoDateTime_data();
}

void TestJsonReaders::readDateTimeTakesTextForm() {
    const bj::object map = objectOf(R"({"n": null, "i": 20240105, "b": true, "s": "2024-01-05T12:30:00Z"})");
    QCOMPARE(jr::readDateTime(map, "missing"), std::nullopt);
    QCOMPARE(jr::readDateTime(map, "n"), std::nullopt);
    // The text form "true" is no date, so the result is empty and no exception is thrown.
    QCOMPARE(jr::readDateTime(map, "b"), std::nullopt);
    // An integer's text form is the basic date form.
    QCOMPARE(jr::readDateTime(map, "i"), std::optional<QDateTime>(local(2024, 1, 5)));
    QCOMPARE(jr::readDateTime(map, "s"), std::optional<QDateTime>(utc(2024, 1, 5, 12, 30)));
}

void TestJsonReaders::isoDateTimeInDaylightGap() {
    // In Paris 2024-03-31 02:30 does not exist (02:00 jumps to 03:00): it must not become "absent".
    setTimeZone("Europe/Paris");
    // The parser has to resolve the missing hour by itself, because the wall time in the text has
    // no matching instant.
    const std::optional<QDateTime> inGap = jr::parseIsoDateTime(QStringLiteral("2024-03-31T02:30:00"));
    const std::optional<QDateTime> beforeJump = jr::parseIsoDateTime(QStringLiteral("2024-03-31T01:30:00"));
    // Local times are wall times: take the instants before the zone is put back.
    const QDateTime inGapUtc = inGap ? inGap->toUTC() : QDateTime();
    // Without a parsed value an invalid time is kept, so the comparison below fails cleanly and an
    // empty optional is not dereferenced.
    const QDateTime beforeJumpUtc = beforeJump ? beforeJump->toUTC() : QDateTime();
    // The zone is restored before the comparisons because a failing QCOMPARE leaves the function
    // at once, and the later tests would then run in the wrong zone.
    setTimeZone("VLT-3");
    // The offset in force before the jump, one hour, is applied to the missing time: 02:30 minus
    // 1:00 is 01:30 UTC, which local clocks show as 03:30.
    QCOMPARE(inGapUtc, utc(2024, 3, 31, 1, 30));
    QCOMPARE(beforeJumpUtc, utc(2024, 3, 31, 0, 30));
}

void TestJsonReaders::isoDateTimeText_data() {
    // The written form has three millisecond digits and a zone, so reading it back does not depend
    // on the reader's own zone.
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTC") << utc(2024, 1, 5, 12, 30, 0, 7) << "2024-01-05T12:30:00.007Z";
    QTest::newRow("local time carries its offset")
        << local(2024, 1, 5, 12, 30) << "2024-01-05T12:30:00.000+03:00";
    // The offset is given in seconds, -19800 here, and must be written as sign, hours and minutes.
    QTest::newRow("negative offset with minutes")
        << QDateTime(QDate(2024, 1, 5), QTime(7, 0), Qt::OffsetFromUTC, -(5 * 3600 + 30 * 60))
        << "2024-01-05T07:00:00.000-05:30";
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestJsonReaders::isoDateTimeText() {
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    const QString text = jr::isoDateTimeText(time);
    QCOMPARE(text, expected);
    if (time.isValid()) {
        // The text must read back as the same instant. The kind of time may differ: equality here
        // ignores whether it is local, UTC or an offset.
        QCOMPARE(jr::parseIsoDateTime(text), std::optional<QDateTime>(time));
    }
}

// ---- JSON text ----

void TestJsonReaders::parseJson_data() {
    // The parser reports bad input through an empty result. It accepts any single JSON value, not
    // just objects, and nothing but blanks may follow it.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");

    QTest::newRow("object") << QByteArray(R"({"a": [1, "b"]})") << true;
    QTest::newRow("bare number") << QByteArray("12") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("unterminated") << QByteArray("{\"a\": ") << false;
    QTest::newRow("trailing garbage") << QByteArray("{} x") << false;
    QTest::newRow("single quotes") << QByteArray("{'a': 1}") << false;
    // The quotes are well placed, but the bytes between them are not valid UTF-8, so the text is
    // refused.
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\xfe\"") << false;
    // One hundred thousand opening brackets must give an ordinary refusal and must not exhaust the
    // call stack.
    QTest::newRow("nesting far too deep") << QByteArray(100000, '[') << false;
}

void TestJsonReaders::parseJson() {
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    // The length comes from the byte array, so the empty row passes a view of length zero.
    const auto parsed =
        jr::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(parsed.has_value(), parses);
    if (parses) {
        // Reading it back through the QString overload gives the same value.
        QCOMPARE(jr::parseJson(jr::toJsonText(*parsed)), parsed);
    }
}

// Runs with a QCoreApplication but without any GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_json_readers.moc"

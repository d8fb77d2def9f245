/*
 * Checks how JSON maps become floor, table and billiard session records, and how loose texts
 * become the enumerations those records use. The enumeration tests go through one lookup table of
 * type-erased parsers, so a data row names its enumeration as plain text. The record tests feed
 * small JSON objects to the fromMap functions and compare the fields, the defaults or the
 * RecordParseError that comes back. Qt Test calls each function ending in _data first, then runs
 * its partner once per row; the rows share no mutable state.
 */
#include "core/models/floor_table.h"
#include "core/models/record_parse_error.h"

#include <QtTest>

#include <functional>

using namespace velta;
namespace bj = boost::json;

namespace {

// The parsed value is a temporary, so the object is returned by value and outlives it. The length
// is passed explicitly, so the text is not measured up to a terminator.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// Each enumeration as (its fromString, the diagnostic texts of every member in order), so one table
// can drive all eight.
struct EnumUnderTest {
    // An empty function here marks an enumeration that was not found; enumFromString tests for
    // that before calling it.
    std::function<QString(const std::optional<QString>&)> parse; // gives the member's name
    std::function<QString(int)> diagnostic;                      // of the member at this position
    // The position in this list must equal the enumerator's numeric value, because diagnostic
    // casts the index straight to the enumeration.
    QStringList members;
};

// E is deduced from the parser passed in, and the overloads of name and diagnosticText are then
// chosen by E. After this call the enumeration type is hidden behind texts and integers, which
// lets different enumerations sit in one hash.
template <typename E>
EnumUnderTest enumOf(E (*fromString)(const std::optional<QString>&), QStringList members) {
    // The parser pointer is captured by value, since the returned functions live on in the static
    // table long after this call has ended.
    return {[fromString](const std::optional<QString>& text) { return name(fromString(text)); },
            [](int index) { return diagnosticText(static_cast<E>(index)); }, std::move(members)};
}

// The table is built on the first call and reused by later rows. A new enumeration needs an entry
// here, with its members in numeric order, and a row in enumNamesParseBack_data.
EnumUnderTest enumNamed(const QString& enumeration) {
    static const QHash<QString, EnumUnderTest> all = {
        {"TableKind", enumOf(&tableKindFromString, {"dining", "billiardPool", "snooker", "consoleVip"})},
        {"TableStatus", enumOf(&tableStatusFromString,
                               {"free", "occupied", "kitchenSent", "billRequested", "paidCleaning"})},
        {"TableShape", enumOf(&tableShapeFromString, {"square", "round", "rectangle", "booth"})},
        {"BilliardBillingMode", enumOf(&billiardBillingModeFromString, {"hourly", "perGame", "prepaid"})},
        {"BilliardSessionStatus",
         enumOf(&billiardSessionStatusFromString, {"active", "paused", "billed", "cancelled"})},
        {"BilliardRelayType",
         enumOf(&billiardRelayTypeFromString, {"none", "shellyHttp", "modbusTcp", "customHttp"})},
        {"BilliardRelayTriggerMode", enumOf(&billiardRelayTriggerModeFromString, {"lampOnOff", "coinPulse"})},
        {"WaiterTableAccessMode", enumOf(&waiterTableAccessModeFromString,
                                         {"allAccess", "visibleLocked", "hideOthers", "ownOrdersOnly"})},
    };
    // For an unknown name value() returns a default-constructed entry, whose functions are empty
    // and whose member list has no elements.
    return all.value(enumeration);
}

} // namespace

// Qt Test finds the tests through the private slots and pairs rows with a test by name, so a test
// and its _data function must be renamed together.
class TestFloorRecords : public QObject {
    Q_OBJECT

private slots:
    void enumFromString_data();
    void enumFromString();
    void enumNamesParseBack_data();
    void enumNamesParseBack();

    void tableWithOnlyIdGivesDefaults();
    void tableReadings();
    void tableWaiterIds_data();
    void tableWaiterIds();
    void tableNumberFailures_data();
    void tableNumberFailures();

    void floorFromMap_data();
    void floorFromMap();
    void billiardSessionChecksNumbers_data();
    void billiardSessionChecksNumbers();
};

// The rows pin two rules: letter case is ignored, and a text that matches nothing gives the first
// member of the enumeration. Trimming is not uniform: the kind, billing, session, relay type and
// access rows expect surrounding blanks to be dropped, while the status and shape rows expect them
// to spoil the match.
void TestFloorRecords::enumFromString_data() {
    QTest::addColumn<QString>("enumeration");
    QTest::addColumn<QString>("text"); // null = none
    QTest::addColumn<QString>("expected");

    QTest::newRow("status French with capital") << "TableStatus"
                                                << "Occupee"
                                                << "occupied";
    // The leading blank defeats the match, so the result is the fallback free and not occupied.
    QTest::newRow("status not trimmed") << "TableStatus"
                                        << " occupied"
                                        << "free";
    // Here the fallback and the intended member are the same, so the result is free whether or not
    // the blank counts.
    QTest::newRow("status free after blank") << "TableStatus"
                                             << " free"
                                             << "free";
    // BilliardSessionStatus does accept this word and reads it as billed, so the two lists of
    // accepted words must stay separate.
    QTest::newRow("status paid is not a table state") << "TableStatus"
                                                      << "paid"
                                                      << "free";
    QTest::newRow("status en cuisine") << "TableStatus"
                                       << "EnCuisine"
                                       << "kitchenSent";
    QTest::newRow("status addition") << "TableStatus"
                                     << "addition"
                                     << "billRequested";
    QTest::newRow("status cleaning") << "TableStatus"
                                     << "Cleaning"
                                     << "paidCleaning";
    QTest::newRow("kind ps5 trimmed") << "TableKind"
                                      << "  PS5 "
                                      << "consoleVip";
    QTest::newRow("kind billard") << "TableKind"
                                  << "Billard"
                                  << "billiardPool";
    // Three blanks are a text without content and end at the fallback, as a missing text does in
    // the next row.
    QTest::newRow("kind blank") << "TableKind"
                                << "   "
                                << "dining";
    // A null QString stands for no text at all; enumFromString turns it into nullopt before
    // parsing.
    QTest::newRow("kind none") << "TableKind" << QString() << "dining";
    // Without the blank this word would give round; with it the fallback square is expected.
    QTest::newRow("shape not trimmed") << "TableShape"
                                       << " round"
                                       << "square";
    QTest::newRow("shape banquette") << "TableShape"
                                     << "Banquette"
                                     << "booth";
    QTest::newRow("shape rectangulaire") << "TableShape"
                                         << "RECTANGULAIRE"
                                         << "rectangle";
    QTest::newRow("billing per game trimmed") << "BilliardBillingMode"
                                              << " Per_Game "
                                              << "perGame";
    QTest::newRow("billing forfait") << "BilliardBillingMode"
                                     << "forfait"
                                     << "prepaid";
    QTest::newRow("billing empty") << "BilliardBillingMode"
                                   << ""
                                   << "hourly";
    QTest::newRow("session paid trimmed") << "BilliardSessionStatus"
                                          << " Paid"
                                          << "billed";
    QTest::newRow("session canceled") << "BilliardSessionStatus"
                                      << "canceled"
                                      << "cancelled";
    // A word outside the list raises no error; the session counts as active.
    QTest::newRow("session unknown") << "BilliardSessionStatus"
                                     << "running"
                                     << "active";
    QTest::newRow("relay shelly") << "BilliardRelayType"
                                  << "SHELLY"
                                  << "shellyHttp";
    QTest::newRow("relay modbus_tcp") << "BilliardRelayType"
                                      << "modbus_tcp"
                                      << "modbusTcp";
    QTest::newRow("relay http") << "BilliardRelayType"
                                << " http "
                                << "customHttp";
    // The whole word must match: http alone gives customHttp, but one further letter leads to
    // none.
    QTest::newRow("relay https is not listed") << "BilliardRelayType"
                                               << "https"
                                               << "none";
    QTest::newRow("trigger pulse") << "BilliardRelayTriggerMode"
                                   << "Pulse"
                                   << "coinPulse";
    QTest::newRow("trigger blank") << "BilliardRelayTriggerMode"
                                   << " "
                                   << "lampOnOff";
    QTest::newRow("access mixed case") << "WaiterTableAccessMode"
                                       << "Assigned_Only_Hidden"
                                       << "hideOthers";
    QTest::newRow("access locked") << "WaiterTableAccessMode"
                                   << " locked "
                                   << "visibleLocked";
    // Other spellings of a member are accepted beside its own name, which enumNamesParseBack
    // covers.
    QTest::newRow("access private orders") << "WaiterTableAccessMode"
                                           << "privateOrders"
                                           << "ownOrdersOnly";
    QTest::newRow("access none") << "WaiterTableAccessMode" << QString() << "allAccess";
}

void TestFloorRecords::enumFromString() {
    QFETCH(QString, enumeration);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const EnumUnderTest e = enumNamed(enumeration);
    // A mistyped enumeration name in a row stops here with a plain failure; calling the empty
    // function would throw std::bad_function_call.
    QVERIFY(e.parse);
    // The column type cannot hold nullopt, so null is translated here. The second branch is
    // spelled as an optional to give both branches a common type.
    QCOMPARE(e.parse(text.isNull() ? std::nullopt : std::optional<QString>(text)), expected);
}

void TestFloorRecords::enumNamesParseBack_data() {
    QTest::addColumn<QString>("enumeration");
    // The row label doubles as the lookup key and as the prefix of the expected diagnostic text,
    // so it has to be the exact type name.
    for (const char* e :
         {"TableKind", "TableStatus", "TableShape", "BilliardBillingMode", "BilliardSessionStatus",
          "BilliardRelayType", "BilliardRelayTriggerMode", "WaiterTableAccessMode"}) {
        QTest::newRow(e) << QString::fromLatin1(e);
    }
}

// The members' own names must survive a trip through the parser, whatever other spellings it
// accepts.
void TestFloorRecords::enumNamesParseBack() {
    QFETCH(QString, enumeration);
    const EnumUnderTest e = enumNamed(enumeration);
    for (int i = 0; i < e.members.size(); ++i) {
        const QString member = e.members.at(i);
        QCOMPARE(e.parse(member), member);
        // Index 1 of TableKind must give "TableKind.billiardPool". Reordering the enumerators
        // without reordering the list in enumNamed therefore fails here.
        QCOMPARE(e.diagnostic(i), enumeration + u'.' + member);
    }
}

// Pins what a table gets for keys that are missing, one value at a time, so that a changed default
// shows up by field.
void TestFloorRecords::tableWithOnlyIdGivesDefaults() {
    const RestaurantTable t = RestaurantTable::fromMap(objectOf(R"({"id": "t1"})"));
    QCOMPARE(t.id, QStringLiteral("t1"));
    QCOMPARE(t.status, TableStatus::free);
    QCOMPARE(t.shape, TableShape::square);
    QCOMPARE(t.numberOrName, QStringLiteral("T1"));
    QCOMPARE(t.seats, 4);
    QCOMPARE(t.posX, 100.0);
    QCOMPARE(t.posY, 100.0);
    QCOMPARE(t.width, 110.0);
    QCOMPARE(t.height, 110.0);
    QCOMPARE(t.tableKind, TableKind::dining);
    QCOMPARE(t.billiardBillingMode, BilliardBillingMode::hourly);
    QCOMPARE(t.hourlyRate, 60.0);
    QCOMPARE(t.nightHourlyRate, 0.0);
    QCOMPARE(t.perGameRate, 10.0);
    QCOMPARE(t.relayChannel, 1);
    QCOMPARE(t.relayType, BilliardRelayType::none);
    QCOMPARE(t.relayTriggerMode, BilliardRelayTriggerMode::lampOnOff);
    QCOMPARE(t.floorId, QString());
    // These fields distinguish "not given" from a value, so a missing key must leave them without
    // one.
    QVERIFY(!t.activeOrderId && !t.waiterName && !t.activeWaiterId && !t.seatedAt && !t.notes &&
            !t.relayHost);
    // The comparison with a record built in code ties the defaults used by fromMap to the member
    // defaults of the struct; changing only one of the two breaks this line.
    QCOMPARE(t, (RestaurantTable{.id = QStringLiteral("t1")}));
}

// Covers values as they may arrive: numbers where text is wanted, a fraction where a whole number
// is wanted, alternative enumeration words and an explicit null.
void TestFloorRecords::tableReadings() {
    const RestaurantTable t = RestaurantTable::fromMap(objectOf(R"({
        "id": 12, "floor_id": "f1", "number_or_name": 7, "seats": 6.9, "shape": "ronde", "pos_x": 250.5,
        "status": "kitchen_sent", "active_order_id": "o-1", "waiter_name": "Rania",
        "seated_at": "2024-03-01T19:30:00Z", "total_amount": 245.5, "guest_count": 3, "notes": null,
        "table_kind": "snooker", "billiard_billing_mode": "partie", "relay_type": "modbus",
        "relay_host": "10.0.0.9", "relay_channel": 2, "relay_trigger_mode": "coin_pulse"
    })"));
    // The id came as the number 12 and is kept as its text; numberOrName is treated the same way.
    QCOMPARE(t.id, QStringLiteral("12"));
    QCOMPARE(t.numberOrName, QStringLiteral("7"));
    // 6.9 is cut to 6, not rounded to 7.
    QCOMPARE(t.seats, 6);
    QCOMPARE(t.shape, TableShape::round);
    QCOMPARE(t.posX, 250.5);
    QCOMPARE(t.status, TableStatus::kitchenSent);
    QCOMPARE(t.activeOrderId, QStringLiteral("o-1"));
    // The trailing Z makes this a UTC time, so the expected value is built in UTC and does not
    // depend on the machine's zone.
    QCOMPARE(t.seatedAt, QDateTime(QDate(2024, 3, 1), QTime(19, 30), Qt::UTC));
    QCOMPARE(t.totalAmount, 245.5);
    QCOMPARE(t.guestCount, 3);
    // Null means no notes; it must not turn into the four-letter text "null".
    QCOMPARE(t.notes, std::nullopt);
    QCOMPARE(t.tableKind, TableKind::snooker);
    QCOMPARE(t.billiardBillingMode, BilliardBillingMode::perGame);
    QCOMPARE(t.relayType, BilliardRelayType::modbusTcp);
    QCOMPARE(t.relayHost, QStringLiteral("10.0.0.9"));
    QCOMPARE(t.relayChannel, 2);
    QCOMPARE(t.relayTriggerMode, BilliardRelayTriggerMode::coinPulse);

    // An unreadable seating time is no seating time, not a failure.
    QCOMPARE(RestaurantTable::fromMap(objectOf(R"({"seated_at": "hier"})")).seatedAt, std::nullopt);
}

// A whole number is accepted as an integer, as a real or as text with blanks around it. The text
// "7.0" is refused although the real 7.0 is read, and a boolean does not count as 1.
void TestFloorRecords::tableWaiterIds_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected"); // -1 = none

    QTest::newRow("integer") << QByteArray("7") << 7;
    QTest::newRow("text") << QByteArray(R"(" 7 ")") << 7;
    QTest::newRow("real") << QByteArray("7.0") << 7;
    QTest::newRow("garbage text") << QByteArray(R"("x")") << -1;
    QTest::newRow("text of a real") << QByteArray(R"("7.0")") << -1;
    QTest::newRow("null") << QByteArray("null") << -1;
    QTest::newRow("boolean") << QByteArray("true") << -1;
}

// Both waiter keys receive the same value, so the two fields are held to one rule, and an
// unreadable id gives no id instead of an exception.
void TestFloorRecords::tableWaiterIds() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    // The marker -1 works because no row expects a negative id.
    const auto wanted = expected < 0 ? std::nullopt : std::optional<qint64>(expected);
    // The value is spliced in as raw JSON, so rows that mean text carry their own quotes.
    const RestaurantTable t = RestaurantTable::fromMap(
        objectOf("{\"active_waiter_id\": " + value + ", \"assigned_waiter_id\": " + value + "}"));
    QCOMPARE(t.activeWaiterId, wanted);
    QCOMPARE(t.assignedWaiterId, wanted);
}

// The listed fields are strict, unlike the waiter ids: the text "1" must be refused although it
// looks like a number. The first row, for example, becomes {"seats": "1"}.
void TestFloorRecords::tableNumberFailures_data() {
    QTest::addColumn<QByteArray>("json");
    for (const char* k : {"seats", "pos_x", "pos_y", "width", "height", "total_amount", "guest_count",
                          "hourly_rate", "night_hourly_rate", "per_game_rate", "relay_channel"}) {
        QTest::newRow(k) << "{\"" + QByteArray(k) + "\": \"1\"}";
    }
}

void TestFloorRecords::tableNumberFailures() {
    QFETCH(QByteArray, json);
    // The id is left out, which is no error in itself, as the lone seated_at map in tableReadings
    // shows, so the exception comes from the textual number. An exception of another type would
    // fail the row.
    QVERIFY_THROWS_EXCEPTION(RecordParseError, RestaurantTable::fromMap(objectOf(json)));
}

// The active flag is stored as a number here: 0 is inactive, 1 is active, and null or a missing
// key means active. A JSON boolean is refused, so callers must turn it into 0 or 1 beforehand. On
// rows that fail, the isActive column is not looked at.
void TestFloorRecords::floorFromMap_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("isActive");

    QTest::newRow("no is_active") << QByteArray("{}") << false << true;
    QTest::newRow("0") << QByteArray(R"({"is_active": 0})") << false << false;
    QTest::newRow("1") << QByteArray(R"({"is_active": 1})") << false << true;
    QTest::newRow("null") << QByteArray(R"({"is_active": null})") << false << true;
    QTest::newRow("boolean must be converted first")
        << QByteArray(R"({"is_active": false})") << true << false;
    QTest::newRow("text") << QByteArray(R"({"is_active": "0"})") << true << false;
    QTest::newRow("text order") << QByteArray(R"({"order_index": "2"})") << true << false;
    QTest::newRow("text grid") << QByteArray(R"({"grid_width": "1200"})") << true << false;
}

// Rows that succeed set nothing but is_active, which is why the same defaults for name, grid,
// order and colour can be checked for all of them. A new passing row that sets one of those needs
// its own column.
void TestFloorRecords::floorFromMap() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(bool, isActive);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, Floor::fromMap(objectOf(json)));
        return;
    }
    const Floor f = Floor::fromMap(objectOf(json));
    QCOMPARE(f.isActive, isActive);
    QCOMPARE(f.name, QStringLiteral("Salle"));
    QCOMPARE(f.gridWidth, 1200.0);
    QCOMPARE(f.gridHeight, 800.0);
    QCOMPARE(f.orderIndex, 0);
    QCOMPARE(f.colorHex, std::nullopt);
}

void TestFloorRecords::billiardSessionChecksNumbers_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");

    // None of these oddities may stop the reading: a numeric table id, an unknown status, an
    // unreadable date, a number as billing mode, nulls, and a fraction for whole seconds.
    QTest::newRow("lenient fields") << QByteArray(R"({"id": "s1", "table_id": 4, "status": "whatever",
        "started_at": "not a date", "billing_mode": 3, "notes": null, "paused_total_seconds": 12.5,
        "computed_amount": null})") << false;
    // Each key gets the text "1" beside a valid id, so the wrong type of that one number is the
    // cause of the exception.
    for (const char* k : {"paused_total_seconds", "prepaid_minutes", "games_count", "night_start_hour",
                          "min_charge_minutes", "rounding_minutes", "hourly_rate", "night_hourly_rate",
                          "per_game_rate", "manual_adjustment", "computed_amount"}) {
        QTest::newRow(k) << "{\"id\": \"s1\", \"" + QByteArray(k) + "\": \"1\"}" << true;
    }
}

void TestFloorRecords::billiardSessionChecksNumbers() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(RecordParseError, BilliardSession::fromMap(objectOf(json)));
    } else {
        // Only the id is compared; what matters here is that the reading gets to its end without
        // throwing.
        QCOMPARE(BilliardSession::fromMap(objectOf(json)).id, QStringLiteral("s1"));
    }
}

// No application object is created, so code under test here cannot rely on one. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestFloorRecords)
#include "tst_floor_records.moc"

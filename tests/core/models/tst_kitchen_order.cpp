/*
 * Checks how kitchen tickets and their lines are read from JSON maps, queried, copied and written
 * back. Many checks are table-driven: a data slot fills rows, then the slot of the same name runs
 * once per row and compares the result with the expected columns. Small helpers parse JSON text
 * and hand the map to fromMap; for tickets they add one fixed parsing time, so defaults that mean
 * the current moment can be compared exactly. The local time zone is set before the first row is
 * built, because several expectations are local dates.
 */
#include "core/models/json_readers.h"
#include "core/models/kitchen_order.h"
#include "core/models/record_parse_error.h"

#include <QtTest>

#include <ctime>

using namespace velta;
namespace bj = boost::json;

// Values in test-data columns are stored through Qt's metatype system, so a type used in addColumn
// and QFETCH must be known to it. The macro belongs at global scope, which is why the names are
// qualified and the lines stand outside the namespace below.
Q_DECLARE_METATYPE(velta::KitchenStatus)
Q_DECLARE_METATYPE(velta::KitchenStation)
Q_DECLARE_METATYPE(velta::CourseType)
Q_DECLARE_METATYPE(velta::KitchenOrder)

namespace velta {
// Readable values in failure messages.
char* toString(KitchenStatus v) {
    // QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the
    // namespace of the compared type. Qt Test frees the returned text with delete[], which is what
    // qstrdup's allocation needs. The copy is also necessary because the buffer behind qPrintable
    // dies at the end of the statement.
    return qstrdup(qPrintable(diagnosticText(v)));
}
char* toString(KitchenStation v) {
    return qstrdup(qPrintable(diagnosticText(v)));
}
char* toString(CourseType v) {
    return qstrdup(qPrintable(diagnosticText(v)));
}
char* toString(const KitchenOrder& order) {
    // Prints the ticket through toMap, so a failed comparison shows the fields in their written
    // JSON form. A difference that toMap does not write would not be visible in the message.
    return qstrdup(qPrintable(json_readers::toJsonText(order.toMap())));
}
char* toString(const KitchenOrderItem& item) {
    return qstrdup(qPrintable(json_readers::toJsonText(item.toMap())));
}
} // namespace velta

namespace {

// Parses text whose top level must be a JSON object. The view borrows the bytes of the argument,
// which outlives the parse, and the explicit size means no terminating zero is relied on.
// Malformed text makes the parse throw, so a typing error in a fixture shows up as an exception
// and not as an empty map.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// The parsing time handed to every ticket, so that "now" defaults are exact.
const QDateTime& parseTime() {
    // Built once, on first use, which comes after initTestCase has set the zone; as a local time
    // it depends on that order. The half second makes a default that drops milliseconds compare
    // unequal.
    static const QDateTime t(QDate(2024, 1, 5), QTime(10, 0, 0, 500), Qt::LocalTime);
    return t;
}

KitchenOrder ticket(const QByteArray& json) {
    return KitchenOrder::fromMap(objectOf(json), parseTime());
}

// Takes an already built map, for tickets such as the full one that are changed in code between
// parsing the text and reading the ticket.
KitchenOrder ticket(const bj::object& map) {
    return KitchenOrder::fromMap(map, parseTime());
}

// Reads a single line without a ticket around it. No parsing time is passed, in contrast to a
// ticket: a line without prepared_at has no preparation time instead of the current one.
KitchenOrderItem line(const QByteArray& json) {
    return KitchenOrderItem::fromMap(objectOf(json));
}

// An object whose only key holds `text` as a JSON text value (JSON inside JSON, escaped by the writer).
QByteArray withText(std::string_view key, std::string_view text) {
    bj::object map;
    // Assigning a string view stores a JSON text value, whatever the characters look like. With
    // key items and text [1] the result is {"items":"[1]"}, where the brackets are only characters
    // inside the text.
    map[key] = text;
    return QByteArray::fromStdString(bj::serialize(map));
}

// One realistic ticket as the master register sends it.
constexpr char kFullTicket[] = R"({
  "id": "ko-1842", "order_number": "#42", "order_type": "table", "table_id": "t12",
  "table_name": "Table 12", "floor_name": "Terrasse", "server_name": "Yasmine",
  "created_at": "2024-01-05T12:30:00Z", "status": "preparing",
  "items": [
    {"id": "li-1", "kitchen_order_id": "ko-1842", "product_id": 17, "product_ref": "TAJ-01",
     "product_label": "Tajine agneau pruneaux", "quantity": 2, "course": "main", "status": "preparing",
     "notes": "sans sel", "station": "grill",
     "prepared_at": null},
    {"id": "li-2", "kitchen_order_id": "ko-1842", "product_id": 3, "product_label": "Thé à la menthe",
     "quantity": 0.5, "course": "boissons", "status": "ready", "station": "bar",
     "prepared_at": "2024-01-05T12:41:10.250+01:00"}
  ],
  "tent_number": "7", "general_notes": "Allergie arachides", "guest_count": 4, "station": " grill ",
  "is_void_notice": false, "void_reason": null, "is_paid": 1, "sale_id": "S-99",
  "daily_call_number": 118, "show_on_tv": true
})";

KitchenOrder fullTicket() {
    // Each call builds a new ticket, so a check can change or take apart its copy without touching
    // another one.
    bj::object map = objectOf(kFullTicket);
    // The modifiers are added in code because they are a JSON array held inside a text value; here
    // the inner quotes need no escaping by hand. Only the first line gets them. The key is
    // appended as the last one of that line, so the order in the input differs from the order
    // toMap is expected to write.
    map["items"].as_array()[0].as_object()["modifiers_json"] = R"(["Saignant","Sauce Poivre Vert"])";
    return ticket(map);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, after initTestCase, and looks
// for a data slot by adding _data to the name. Both halves of a pair must therefore keep matching
// names and stay declared as slots, or the rows are not used.
class TestKitchenOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void statusFromString_data();
    void statusFromString();
    void stationFromString_data();
    void stationFromString();
    void stationFromDefaultSetting_data();
    void stationFromDefaultSetting();
    void courseFromString_data();
    void courseFromString();
    void canonicalNamesParseBack();

    void emptyTicketDefaults();
    void emptyLineDefaults();
    void fullTicketFields();
    void idsTakeTheTextForm();
    void lineNumbers_data();
    void lineNumbers();
    void textInNumberFieldFailsTheTicket_data();
    void textInNumberFieldFailsTheTicket();
    void truthValues_data();
    void truthValues();
    void modifiers_data();
    void modifiers();
    void stations_data();
    void stations();
    void createdAt_data();
    void createdAt();
    void onlyObjectLinesAreParsed_data();
    void onlyObjectLinesAreParsed();

    void resolvedStation_data();
    void resolvedStation();
    void dineIn_data();
    void dineIn();

    void lineCopyWith();
    void ticketCopyWith();

    void toMapKeyOrder();
    void roundTrip_data();
    void roundTrip();
};

void TestKitchenOrder::initTestCase() {
    // In the POSIX form of TZ the sign counts westward, so minus three places local time three
    // hours ahead of UTC, with no summer time. Because the offset is not zero, a local time
    // mistaken for UTC gives a different instant: 12:30 local is 09:30 UTC.
    qputenv("TZ", "VLT-3");
    // Makes the C library read the changed variable again. Without it, conversions could go on
    // using the zone the process started with.
    tzset();
}

// ---- enumerations ----

void TestKitchenOrder::statusFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("none");
    QTest::addColumn<KitchenStatus>("expected");

    // The expected rule is a match that ignores letter case but neither trims nor folds accents,
    // with pending for everything unknown. So READY is ready, while " ready" and "prêt" both end
    // as pending. The station words further down are trimmed, so the two parsers must not be
    // merged without care.
    const struct {
        const char* text;
        KitchenStatus expected;
    } cases[] = {
        {"held", KitchenStatus::held},
        {"on_hold", KitchenStatus::held},
        {"SUITE", KitchenStatus::held},
        {"preparing", KitchenStatus::preparing},
        {"en_preparation", KitchenStatus::preparing},
        {"Preparation", KitchenStatus::preparing},
        {"ready", KitchenStatus::ready},
        {"READY", KitchenStatus::ready},
        {"pret", KitchenStatus::ready},
        {"served", KitchenStatus::served},
        {"servi", KitchenStatus::served},
        {"cancelled", KitchenStatus::cancelled},
        {"annule", KitchenStatus::cancelled},
        {"pending", KitchenStatus::pending},
        {" ready", KitchenStatus::pending},
        {"ready ", KitchenStatus::pending},
        {"prêt", KitchenStatus::pending},
        {"annulé", KitchenStatus::pending},
        {"", KitchenStatus::pending},
    };
    for (const auto& c : cases) {
        // An empty word would leave the row without a readable name in the output, so it gets a
        // substitute. The false in the second column says that the text is really passed on, even
        // when it is empty.
        QTest::newRow(c.text[0] ? c.text : "(empty)") << QString::fromUtf8(c.text) << false << c.expected;
    }
    // Stands for a value that is absent, not empty. The text column still has to be filled, but
    // the check ignores it when the flag is true.
    QTest::newRow("(none)") << QString() << true << KitchenStatus::pending;
}

void TestKitchenOrder::statusFromString() {
    QFETCH(QString, text);
    QFETCH(bool, none);
    QFETCH(KitchenStatus, expected);
    // The flag and the text are joined into an optional here, so the columns need only plain
    // types. An empty text stays a present value and reaches the parser as such.
    QCOMPARE(kitchenStatusFromString(none ? std::nullopt : std::optional<QString>(text)), expected);
}

void TestKitchenOrder::stationFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("none");
    QTest::addColumn<KitchenStation>("expected");

    // Station words are expected to lose blanks and tabs at both ends and to match in any letter
    // case, but blanks inside are kept: "toutes  stations" with two blanks is unknown. Unknown,
    // blank and empty words all become hotKitchen, and so does "pâtisserie", because only the
    // spelling without the accent is listed.
    const struct {
        const char* text;
        KitchenStation expected;
    } cases[] = {
        {"all", KitchenStation::all},
        {"toutes", KitchenStation::all},
        {"Toutes Stations", KitchenStation::all},
        {"hot", KitchenStation::hotKitchen},
        {"hotKitchen", KitchenStation::hotKitchen},
        {"hot_kitchen", KitchenStation::hotKitchen},
        {"chaud", KitchenStation::hotKitchen},
        {"kitchen", KitchenStation::hotKitchen},
        {"cuisine", KitchenStation::hotKitchen},
        {"cold", KitchenStation::coldKitchen},
        {"coldKitchen", KitchenStation::coldKitchen},
        {"cold_kitchen", KitchenStation::coldKitchen},
        {"froid", KitchenStation::coldKitchen},
        {"garde-manger", KitchenStation::coldKitchen},
        {"bar", KitchenStation::bar},
        {"boissons", KitchenStation::bar},
        {"drinks", KitchenStation::bar},
        {"pizza", KitchenStation::pizza},
        {"four", KitchenStation::pizza},
        {"grill", KitchenStation::grill},
        {"  grill \t", KitchenStation::grill},
        {"rotisserie", KitchenStation::grill},
        {"dessert", KitchenStation::dessert},
        {"desserts", KitchenStation::dessert},
        {"patisserie", KitchenStation::dessert},
        {"PASTRY", KitchenStation::dessert},
        {"pâtisserie", KitchenStation::hotKitchen},
        {"toutes  stations", KitchenStation::hotKitchen},
        {"   ", KitchenStation::hotKitchen},
        {"", KitchenStation::hotKitchen},
    };
    for (const auto& c : cases) {
        QTest::newRow(c.text[0] ? c.text : "(empty)") << QString::fromUtf8(c.text) << false << c.expected;
    }
    // An absent word gives the same station as an unknown one. The default setting checked next
    // differs in exactly this point.
    QTest::newRow("(none)") << QString() << true << KitchenStation::hotKitchen;
}

void TestKitchenOrder::stationFromString() {
    QFETCH(QString, text);
    QFETCH(bool, none);
    QFETCH(KitchenStation, expected);
    QCOMPARE(kitchenStationFromString(none ? std::nullopt : std::optional<QString>(text)), expected);
}

void TestKitchenOrder::stationFromDefaultSetting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("none");
    QTest::addColumn<KitchenStation>("expected");

    // For the default setting, absent, empty and blank all mean every station, whereas
    // kitchenStationFromString turns the same three inputs into hotKitchen. Swapping the two
    // functions would narrow an unset setting to one station.
    QTest::newRow("none means every station") << QString() << true << KitchenStation::all;
    // Qt Test stores a bare character literal in a row as QString, so it fits the text column.
    // Columns of type QByteArray need the explicit constructor seen in later tables.
    QTest::newRow("empty means every station") << "" << false << KitchenStation::all;
    QTest::newRow("blank means every station") << "  " << false << KitchenStation::all;
    QTest::newRow("a station word") << " pizza " << false << KitchenStation::pizza;
    // Once there is a word, the ordinary station rules apply again: it is trimmed, and an unknown
    // one does not widen to every station.
    QTest::newRow("an unknown word is the hot kitchen") << "wok" << false << KitchenStation::hotKitchen;
}

void TestKitchenOrder::stationFromDefaultSetting() {
    QFETCH(QString, text);
    QFETCH(bool, none);
    QFETCH(KitchenStation, expected);
    QCOMPARE(kitchenStationFromDefaultSetting(none ? std::nullopt : std::optional<QString>(text)), expected);
}

void TestKitchenOrder::courseFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("none");
    QTest::addColumn<CourseType>("expected");

    QTest::newRow("drinks") << "drinks" << false << CourseType::drinks;
    QTest::newRow("boissons") << "Boissons" << false << CourseType::drinks;
    QTest::newRow("starter") << "starter" << false << CourseType::starter;
    QTest::newRow("entree in capitals") << "ENTREE" << false << CourseType::starter;
    // The accent is not folded, so only the plain spelling means starter. The accented word falls
    // back to main like any unknown one.
    QTest::newRow("accented entrée") << QStringLiteral("entrée") << false << CourseType::main;
    QTest::newRow("dessert") << "dessert" << false << CourseType::dessert;
    QTest::newRow("side") << "side" << false << CourseType::side;
    QTest::newRow("accompagnement") << "accompagnement" << false << CourseType::side;
    QTest::newRow("main") << "main" << false << CourseType::main;
    // Courses follow the status rule, not the station rule: one leading blank is enough to make
    // the word unknown and give main.
    QTest::newRow("not trimmed") << " starter" << false << CourseType::main;
    QTest::newRow("none") << QString() << true << CourseType::main;
}

void TestKitchenOrder::courseFromString() {
    QFETCH(QString, text);
    QFETCH(bool, none);
    QFETCH(CourseType, expected);
    QCOMPARE(courseTypeFromString(none ? std::nullopt : std::optional<QString>(text)), expected);
}

void TestKitchenOrder::canonicalNamesParseBack() {
    // The values are listed by hand in these loops. An enumerator added later is not covered until
    // it is added here too.
    for (auto s : {KitchenStatus::held, KitchenStatus::pending, KitchenStatus::preparing,
                   KitchenStatus::ready, KitchenStatus::served, KitchenStatus::cancelled}) {
        QCOMPARE(kitchenStatusFromString(name(s)), s);
    }
    for (auto s :
         {KitchenStation::all, KitchenStation::hotKitchen, KitchenStation::coldKitchen, KitchenStation::bar,
          KitchenStation::pizza, KitchenStation::grill, KitchenStation::dessert}) {
        QCOMPARE(kitchenStationFromString(name(s)), s);
    }
    for (auto c :
         {CourseType::drinks, CourseType::starter, CourseType::main, CourseType::dessert, CourseType::side}) {
        QCOMPARE(courseTypeFromString(name(c)), c);
    }
    // The loops above cannot notice a changed spelling that the parser also accepts: cold_kitchen
    // would read back as coldKitchen as well. Comparing with the literal fixes the exact name.
    QCOMPARE(name(KitchenStation::coldKitchen), QStringLiteral("coldKitchen"));
    // The diagnostic form puts the type in front of the value, so ready from a status can be told
    // from other values in a message. It is a separate text from the name that toMap writes.
    QCOMPARE(diagnosticText(KitchenStatus::ready), QStringLiteral("KitchenStatus.ready"));
    QCOMPARE(diagnosticText(KitchenStation::hotKitchen), QStringLiteral("KitchenStation.hotKitchen"));
    QCOMPARE(diagnosticText(CourseType::side), QStringLiteral("CourseType.side"));
}

// ---- parsing ----

void TestKitchenOrder::emptyTicketDefaults() {
    // A ticket without any key must still parse. Text fields that are not optional get a usable
    // value such as #01 or dineIn, optional ones stay without a value, and the creation time
    // becomes the time passed in.
    const KitchenOrder order = ticket("{}");
    QCOMPARE(order.id, QString());
    QCOMPARE(order.orderNumber, QStringLiteral("#01"));
    QCOMPARE(order.orderType, QStringLiteral("dineIn"));
    QCOMPARE(order.serverName, QStringLiteral("Serveur"));
    QCOMPARE(order.createdAt, parseTime());
    QCOMPARE(order.status, KitchenStatus::pending);
    QVERIFY(order.items.isEmpty());
    QCOMPARE(order.guestCount, 0);
    QCOMPARE(order.station, std::nullopt);
    QVERIFY(!order.isVoidNotice && !order.isPaid && !order.showOnTv);
    QVERIFY(!order.tableId && !order.tableName && !order.floorName && !order.tentNumber);
    QVERIFY(!order.generalNotes && !order.voidReason && !order.saleId && !order.dailyCallNumber);
    // A default-constructed ticket with only its time set must equal the parsed one. The defaults
    // of the type and those of fromMap therefore have to be changed together.
    KitchenOrder expected;
    expected.createdAt = parseTime();
    QCOMPARE(order, expected);

    // Without an injected time the parsing time is the current local time.
    const QDateTime before = QDateTime::currentDateTime();
    const KitchenOrder live = KitchenOrder::fromMap(bj::object{});
    const QDateTime after = QDateTime::currentDateTime();
    // The clock moves between the calls, so the exact value is not known and the time is bracketed
    // instead. Both bounds are inclusive because all three readings can fall within the same
    // millisecond.
    QVERIFY(live.createdAt >= before && live.createdAt <= after);
    QCOMPARE(live.createdAt.timeSpec(), Qt::LocalTime);
}

void TestKitchenOrder::emptyLineDefaults() {
    const KitchenOrderItem item = line("{}");
    // Ties the defaults of the line type to those of its parser. The checks after it then pin the
    // values themselves: one unit, product 0, main course, pending, hot kitchen. Comparing the two
    // objects alone would pass if both changed together.
    QCOMPARE(item, KitchenOrderItem{});
    QCOMPARE(item.productId, 0);
    QCOMPARE(item.quantity, 1.0);
    QCOMPARE(item.course, CourseType::main);
    QCOMPARE(item.status, KitchenStatus::pending);
    QCOMPARE(item.station, KitchenStation::hotKitchen);
    QVERIFY(item.modifiers.isEmpty());
    QCOMPARE(item.notes, std::nullopt);
    QCOMPARE(item.preparedAt, std::nullopt);

    // Null everywhere reads like absent.
    const KitchenOrderItem nulls = line(R"({"id": null, "product_id": null, "quantity": null, "course": null,
        "status": null, "modifiers_json": null, "notes": null, "station": null, "prepared_at": null})");
    QCOMPARE(nulls, KitchenOrderItem{});
}

void TestKitchenOrder::fullTicketFields() {
    // The fixture uses input forms that differ from the stored ones: is_paid is the number 1, the
    // ticket station has blanks around it, and the drink's course is the word boissons. The
    // expected values show each of them after conversion.
    const KitchenOrder order = fullTicket();
    QCOMPARE(order.id, QStringLiteral("ko-1842"));
    QCOMPARE(order.orderNumber, QStringLiteral("#42"));
    QCOMPARE(order.orderType, QStringLiteral("table"));
    QCOMPARE(order.tableId, std::optional<QString>(QStringLiteral("t12")));
    QCOMPARE(order.tableName, std::optional<QString>(QStringLiteral("Table 12")));
    QCOMPARE(order.floorName, std::optional<QString>(QStringLiteral("Terrasse")));
    QCOMPARE(order.serverName, QStringLiteral("Yasmine"));
    // QDateTime equality compares instants, so this checks the moment but not whether the value is
    // held as UTC. The createdAt table checks the time spec separately.
    QCOMPARE(order.createdAt, QDateTime(QDate(2024, 1, 5), QTime(12, 30), Qt::UTC));
    QCOMPARE(order.status, KitchenStatus::preparing);
    QCOMPARE(order.tentNumber, std::optional<QString>(QStringLiteral("7")));
    QCOMPARE(order.generalNotes, std::optional<QString>(QStringLiteral("Allergie arachides")));
    QCOMPARE(order.guestCount, 4);
    QCOMPARE(order.station, std::optional<KitchenStation>(KitchenStation::grill));
    QVERIFY(!order.isVoidNotice);
    QCOMPARE(order.voidReason, std::nullopt);
    QVERIFY(order.isPaid);
    QCOMPARE(order.saleId, std::optional<QString>(QStringLiteral("S-99")));
    QCOMPARE(order.dailyCallNumber, std::optional<qint64>(118));
    QVERIFY(order.showOnTv);

    QCOMPARE(order.items.size(), 2);
    const KitchenOrderItem& tajine = order.items[0];
    QCOMPARE(tajine.id, QStringLiteral("li-1"));
    QCOMPARE(tajine.kitchenOrderId, QStringLiteral("ko-1842"));
    QCOMPARE(tajine.productId, 17);
    QCOMPARE(tajine.productRef, QStringLiteral("TAJ-01"));
    QCOMPARE(tajine.productLabel, QStringLiteral("Tajine agneau pruneaux"));
    QCOMPARE(tajine.quantity, 2.0);
    QCOMPARE(tajine.course, CourseType::main);
    QCOMPARE(tajine.status, KitchenStatus::preparing);
    QCOMPARE(tajine.modifiers,
             QStringList({QStringLiteral("Saignant"), QStringLiteral("Sauce Poivre Vert")}));
    QCOMPARE(tajine.notes, std::optional<QString>(QStringLiteral("sans sel")));
    QCOMPARE(tajine.station, KitchenStation::grill);
    QCOMPARE(tajine.preparedAt, std::nullopt);
    const KitchenOrderItem& tea = order.items[1];
    QCOMPARE(tea.productLabel, QStringLiteral("Thé à la menthe"));
    // The second line has no product_ref. The field is a plain text, so absence is read as empty,
    // unlike notes or tableId, which can be without a value.
    QCOMPARE(tea.productRef, QString());
    QCOMPARE(tea.quantity, 0.5);
    QCOMPARE(tea.course, CourseType::drinks);
    QCOMPARE(tea.station, KitchenStation::bar);
    // The input is 12:41:10.250 at one hour ahead of UTC, which is 11:41:10.250 UTC. The offset
    // must be applied and the milliseconds kept.
    QCOMPARE(tea.preparedAt,
             std::optional<QDateTime>(QDateTime(QDate(2024, 1, 5), QTime(11, 41, 10, 250), Qt::UTC)));
}

void TestKitchenOrder::idsTakeTheTextForm() {
    // Numbers and booleans in text fields are turned into text instead of being refused. The real
    // 12.0 keeps its fraction and becomes "12.0", so it is not the same id as the integer 12. The
    // order number 7 gets no # in front; that sign belongs only to the default.
    const KitchenOrder order = ticket(R"({"id": 42, "order_number": 7, "table_id": 12.0, "server_name": true,
                   "items": [{"id": 9, "kitchen_order_id": 42, "notes": false}]})");
    QCOMPARE(order.id, QStringLiteral("42"));
    QCOMPARE(order.orderNumber, QStringLiteral("7"));
    QCOMPARE(order.tableId, std::optional<QString>(QStringLiteral("12.0")));
    QCOMPARE(order.serverName, QStringLiteral("true"));
    QCOMPARE(order.items[0].id, QStringLiteral("9"));
    QCOMPARE(order.items[0].kitchenOrderId, QStringLiteral("42"));
    QCOMPARE(order.items[0].notes, std::optional<QString>(QStringLiteral("false")));
}

void TestKitchenOrder::lineNumbers_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("productId");
    QTest::addColumn<double>("quantity");

    // Each row sets one key, and the other column holds the default, product 0 or quantity 1.0.
    // This also shows that reading one number leaves the other alone.
    QTest::newRow("integer quantity becomes real") << QByteArray(R"({"quantity": 2})") << qint64(0) << 2.0;
    QTest::newRow("fractional quantity") << QByteArray(R"({"quantity": 0.5})") << qint64(0) << 0.5;
    QTest::newRow("product id truncated") << QByteArray(R"({"product_id": 12.9})") << qint64(12) << 1.0;
    // Truncation goes toward zero, so -3.7 gives -3; rounding down would give -4.
    QTest::newRow("negative product id toward zero")
        << QByteArray(R"({"product_id": -3.7})") << qint64(-3) << 1.0;
    // This is two to the power of 32, the first value that no longer fits 32 unsigned bits.
    // Passing it through a 32-bit integer would leave 0.
    QTest::newRow("large product id")
        << QByteArray(R"({"product_id": 4294967296})") << qint64(4294967296LL) << 1.0;
}

void TestKitchenOrder::lineNumbers() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, productId);
    QFETCH(double, quantity);
    const KitchenOrderItem item = line(json);
    QCOMPARE(item.productId, productId);
    QCOMPARE(item.quantity, quantity);
}

void TestKitchenOrder::textInNumberFieldFailsTheTicket_data() {
    QTest::addColumn<QByteArray>("json");

    // Number fields are strict where text fields are lenient: "12" is not converted, although the
    // number 12 in a text field would be. Booleans and arrays are refused as well.
    QTest::newRow("line product id as text") << QByteArray(R"({"items": [{"product_id": "12"}]})");
    QTest::newRow("line quantity as text") << QByteArray(R"({"items": [{"quantity": "2"}]})");
    QTest::newRow("line quantity as boolean") << QByteArray(R"({"items": [{"quantity": true}]})");
    QTest::newRow("guest count as text") << QByteArray(R"({"guest_count": "3"})");
    QTest::newRow("daily call number as text") << QByteArray(R"({"daily_call_number": "118"})");
    // One bad line makes the whole ticket fail, even after a good one. The caller gets an
    // exception, not a ticket with the remaining lines.
    QTest::newRow("second line bad, first fine")
        << QByteArray(R"({"items": [{"product_id": 1}, {"product_id": [1]}]})");
}

void TestKitchenOrder::textInNumberFieldFailsTheTicket() {
    QFETCH(QByteArray, json);
    // Passes only if an exception of this type, or one derived from it, leaves the call. No
    // exception or another type, for example one from the JSON library, fails the row.
    QVERIFY_THROWS_EXCEPTION(RecordParseError, ticket(json));
}

void TestKitchenOrder::truthValues_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");

    // A flag is true only for the JSON value true or a number equal to one. Everything else in the
    // table, including 2 and the texts "1" and "true", reads as false without an error, in
    // contrast to the number fields.
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("1.0") << QByteArray("1.0") << true;
    QTest::newRow("text 1") << QByteArray(R"("1")") << false;
    QTest::newRow("text true") << QByteArray(R"("true")") << false;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("null") << QByteArray("null") << false;
}

void TestKitchenOrder::truthValues() {
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    // The value is pasted in as raw JSON, so a row has to carry its own quotes when it means a
    // text. The row "1.0" builds {"is_paid": 1.0, "is_void_notice": 1.0, "show_on_tv": 1.0}, so
    // one row checks that the three flags follow the same rule.
    const KitchenOrder order = ticket("{\"is_paid\": " + value + ", \"is_void_notice\": " + value +
                                      ", \"show_on_tv\": " + value + "}");
    QCOMPARE(order.isPaid, expected);
    QCOMPARE(order.isVoidNotice, expected);
    QCOMPARE(order.showOnTv, expected);
}

void TestKitchenOrder::modifiers_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    // The field is expected to be read in two steps: its value is taken as text, then that text is
    // parsed as JSON, and only an array yields modifiers. Whatever fails on the way gives an empty
    // list and does not fail the ticket.
    QTest::newRow("text holding an array of texts")
        << withText("modifiers_json", R"(["Saignant", "Sauce Poivre Vert"])")
        << QStringList{"Saignant", "Sauce Poivre Vert"};
    QTest::newRow("a number element gives its text")
        << withText("modifiers_json", R"(["Sans oignon", 2])") << QStringList{"Sans oignon", "2"};
    // Elements that are not texts are kept in their text form and not dropped, so null becomes the
    // word "null" and positions in the list do not shift.
    QTest::newRow("a null element gives the text null")
        << withText("modifiers_json", "[null, 1.5]") << QStringList{"null", "1.5"};
    QTest::newRow("empty array text") << withText("modifiers_json", "[]") << QStringList{};
    QTest::newRow("text that is not JSON") << withText("modifiers_json", "Saignant, Poivre") << QStringList{};
    QTest::newRow("truncated JSON text") << withText("modifiers_json", R"(["Saignant")") << QStringList{};
    QTest::newRow("JSON text of an object") << withText("modifiers_json", R"({"a": 1})") << QStringList{};
    QTest::newRow("JSON text of a text") << withText("modifiers_json", R"("Saignant")") << QStringList{};
    QTest::newRow("empty text") << withText("modifiers_json", "") << QStringList{};
    QTest::newRow("absent") << QByteArray(R"({})") << QStringList{};
    QTest::newRow("real array of texts: its text form is not JSON")
        << QByteArray(R"({"modifiers_json": ["Saignant", "Poivre"]})") << QStringList{};
    // The two steps explain why this row differs from the one before: the text form of [1, 2]
    // parses again as an array and gives "1" and "2".
    QTest::newRow("real array of numbers: its text form is JSON")
        << QByteArray(R"({"modifiers_json": [1, 2]})") << QStringList{"1", "2"};
    // The text "5" is valid JSON but no array, so the result is empty, as for the object and the
    // plain text above.
    QTest::newRow("number") << QByteArray(R"({"modifiers_json": 5})") << QStringList{};
}

void TestKitchenOrder::modifiers() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QCOMPARE(line(json).modifiers, expected);
}

void TestKitchenOrder::stations_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<KitchenStation>("lineStation");
    QTest::addColumn<bool>("ticketHasStation");
    QTest::addColumn<KitchenStation>("ticketStation");

    // Line and ticket get the same station text in one JSON value, because they treat a missing
    // one differently: a line falls back to hotKitchen, a ticket has no station at all.
    QTest::newRow("both trimmed") << QByteArray(
                                         R"({"station": " grill ", "items": [{"station": " grill "}]})")
                                  << KitchenStation::grill << true << KitchenStation::grill;
    // The last column is only a filler when the flag before it is false. The check then expects no
    // value and does not look at it.
    QTest::newRow("empty: line hot kitchen, ticket none")
        << QByteArray(R"({"station": "", "items": [{"station": ""}]})") << KitchenStation::hotKitchen << false
        << KitchenStation::all;
    QTest::newRow("blank ticket station is none")
        << QByteArray(R"({"station": "   ", "items": [{}]})") << KitchenStation::hotKitchen << false
        << KitchenStation::all;
    QTest::newRow("absent: line hot kitchen, ticket none")
        << QByteArray(R"({"items": [{}]})") << KitchenStation::hotKitchen << false << KitchenStation::all;
    QTest::newRow("null ticket station is none")
        << QByteArray(R"({"station": null, "items": [{"station": null}]})") << KitchenStation::hotKitchen
        << false << KitchenStation::all;
    // A ticket explicitly set to all holds a value and is not the same as a ticket without a
    // station, although resolvedStation treats both alike.
    QTest::newRow("toutes") << QByteArray(R"({"station": "toutes", "items": [{"station": "toutes"}]})")
                            << KitchenStation::all << true << KitchenStation::all;
    QTest::newRow("unknown word is the hot kitchen")
        << QByteArray(R"({"station": "wok", "items": [{"station": "wok"}]})") << KitchenStation::hotKitchen
        << true << KitchenStation::hotKitchen;
}

void TestKitchenOrder::stations() {
    QFETCH(QByteArray, json);
    QFETCH(KitchenStation, lineStation);
    QFETCH(bool, ticketHasStation);
    QFETCH(KitchenStation, ticketStation);
    const KitchenOrder order = ticket(json);
    // Taking the first line requires at least one, so each row must list an entry in items, even
    // if it is just an empty object.
    QCOMPARE(order.items.first().station, lineStation);
    QCOMPARE(order.station, ticketHasStation ? std::optional<KitchenStation>(ticketStation) : std::nullopt);
}

void TestKitchenOrder::createdAt_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("Z is an absolute instant") << QByteArray(R"({"created_at": "2024-01-05T12:30:00Z"})")
                                              << QDateTime(QDate(2024, 1, 5), QTime(12, 30), Qt::UTC);
    // With the zone set in initTestCase this is 09:30 UTC, three hours before the instant of the
    // row above, although the digits are the same.
    QTest::newRow("no zone is local time") << QByteArray(R"({"created_at": "2024-01-05T12:30:00"})")
                                           << QDateTime(QDate(2024, 1, 5), QTime(12, 30), Qt::LocalTime);
    QTest::newRow("hyphen-less form") << QByteArray(R"({"created_at": "20240105T123000"})")
                                      << QDateTime(QDate(2024, 1, 5), QTime(12, 30), Qt::LocalTime);
    // Unreadable text is replaced by the passed-in time and does not fail the ticket. The number
    // and the null in the next rows take the same path.
    QTest::newRow("unparseable is the parsing time")
        << QByteArray(R"({"created_at": "hier"})") << parseTime();
    QTest::newRow("number that is no date is the parsing time")
        << QByteArray(R"({"created_at": 1704457800000})") << parseTime();
    QTest::newRow("null is the parsing time") << QByteArray(R"({"created_at": null})") << parseTime();
}

void TestKitchenOrder::createdAt() {
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, expected);
    const KitchenOrder order = ticket(json);
    QCOMPARE(order.createdAt, expected);
    // Needed beside the comparison above, because QDateTime treats equal instants as equal: 12:30
    // UTC and 15:30 local time would pass there. This line checks that a time with Z stays UTC and
    // one without a zone stays local.
    QCOMPARE(order.createdAt.timeSpec(), expected.timeSpec());
}

void TestKitchenOrder::onlyObjectLinesAreParsed_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("lineIds");

    // Entries that are not objects are passed over without an error, while a bad number inside an
    // object entry fails the ticket.
    QTest::newRow("object, number and null")
        << QByteArray(R"({"items": [{"id": "a"}, 1, null]})") << QStringList{"a"};
    // The nested array is not opened, so id c does not appear, and the kept lines stay in input
    // order.
    QTest::newRow("order kept, texts and arrays skipped")
        << QByteArray(R"({"items": [{"id": "a"}, "b", [{"id": "c"}], {"id": "d"}]})")
        << QStringList{"a", "d"};
    QTest::newRow("an object instead of an array")
        << QByteArray(R"({"items": {"id": "a"}})") << QStringList{};
    // Unlike modifiers_json, items is not parsed a second time when it arrives as text; the ticket
    // simply has no lines.
    QTest::newRow("JSON text instead of an array") << withText("items", R"([{"id": "a"}])") << QStringList{};
    QTest::newRow("null") << QByteArray(R"({"items": null})") << QStringList{};
}

void TestKitchenOrder::onlyObjectLinesAreParsed() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, lineIds);
    QStringList ids;
    // The loop may run over a member of a temporary ticket because binding the range to a data
    // member keeps the whole ticket alive. If items became a getter returning a reference, the
    // ticket would have to be stored in a variable first.
    for (const KitchenOrderItem& item : ticket(json).items) {
        ids.append(item.id);
    }
    QCOMPARE(ids, lineIds);
}

// ---- getters ----

void TestKitchenOrder::resolvedStation_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<KitchenStation>("expected");

    // The order of precedence is: the ticket's own station if it names a single one, then the
    // station shared by all lines, then all.
    QTest::newRow("own station wins over lines")
        << QByteArray(R"({"station": "bar", "items": [{"station": "grill"}]})") << KitchenStation::bar;
    // The lines are compared after parsing. The word rotisserie reads as grill, so both lines
    // agree even though their texts differ.
    QTest::newRow("no station, all lines grill")
        << QByteArray(R"({"items": [{"station": "grill"}, {"station": "rotisserie"}]})")
        << KitchenStation::grill;
    QTest::newRow("no station, mixed lines")
        << QByteArray(R"({"items": [{"station": "grill"}, {"station": "bar"}]})") << KitchenStation::all;
    // A ticket station of all does not win over the lines; it is treated like a missing one, and
    // the single pizza line decides.
    QTest::newRow("station all, common lines")
        << QByteArray(R"({"station": "all", "items": [{"station": "pizza"}]})") << KitchenStation::pizza;
    QTest::newRow("station all, no lines") << QByteArray(R"({"station": "all"})") << KitchenStation::all;
    QTest::newRow("no station, no lines") << QByteArray(R"({})") << KitchenStation::all;
    // The empty line takes part with its default. It counts as hotKitchen, which matches the
    // station read from chaud.
    QTest::newRow("lines without station are hot kitchen")
        << QByteArray(R"({"items": [{}, {"station": "chaud"}]})") << KitchenStation::hotKitchen;
}

void TestKitchenOrder::resolvedStation() {
    QFETCH(QByteArray, json);
    QFETCH(KitchenStation, expected);
    QCOMPARE(ticket(json).resolvedStation(), expected);
}

void TestKitchenOrder::dineIn_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("dineIn");
    QTest::addColumn<bool>("counter");

    // The empty map counts as dine-in because order_type defaults to dineIn, and as a counter
    // order because it has no table id.
    QTest::newRow("default type, no table") << QByteArray(R"({})") << true << true;
    QTest::newRow("dineIn with table")
        << QByteArray(R"({"order_type": "dineIn", "table_id": "t4"})") << true << false;
    // The type table also means dine-in. A table id of blanks counts as no table, so the order is
    // a counter order.
    QTest::newRow("table with blank table id")
        << QByteArray(R"({"order_type": "table", "table_id": "  "})") << true << true;
    // The order type is compared exactly, with neither case folding nor trimming, unlike the
    // station words. Another spelling makes both getters false.
    QTest::newRow("capitals are not dine-in") << QByteArray(R"({"order_type": "DINEIN"})") << false << false;
    QTest::newRow("blank around is not dine-in")
        << QByteArray(R"({"order_type": " dineIn"})") << false << false;
    QTest::newRow("takeaway") << QByteArray(R"({"order_type": "takeaway"})") << false << false;
}

void TestKitchenOrder::dineIn() {
    QFETCH(QByteArray, json);
    QFETCH(bool, dineIn);
    QFETCH(bool, counter);
    const KitchenOrder order = ticket(json);
    QCOMPARE(order.isDineIn(), dineIn);
    QCOMPARE(order.isDineInCounter(), counter);
}

// ---- changes ----

void TestKitchenOrder::lineCopyWith() {
    // The second line is used because it has a preparation time; the first has none and could not
    // show whether copyWith keeps it.
    const KitchenOrderItem original = fullTicket().items[1];
    // Guards the dereference at the end of this check: when it fails, QVERIFY returns from the
    // function before that point is reached.
    QVERIFY(original.preparedAt.has_value());

    const KitchenOrderItem served = original.copyWith(KitchenStatus::served);
    QCOMPARE(served.status, KitchenStatus::served);
    // Leaving out the second argument keeps the existing time and does not clear it.
    QCOMPARE(served.preparedAt, original.preparedAt);
    // Setting the status back must give an object equal to the original, which shows in one
    // comparison that no other field was changed by the copy.
    QCOMPARE(served.copyWith(original.status), original);

    const QDateTime later(QDate(2024, 1, 5), QTime(13, 0), Qt::UTC);
    const KitchenOrderItem stamped = original.copyWith(KitchenStatus::ready, later);
    QCOMPARE(stamped.preparedAt, std::optional<QDateTime>(later));
    QCOMPARE(stamped.copyWith(original.status, *original.preparedAt), original);
}

void TestKitchenOrder::ticketCopyWith() {
    const KitchenOrder original = fullTicket();
    // No value for the status means keep it, so this call is a plain copy.
    QCOMPARE(original.copyWith(std::nullopt), original);

    const KitchenOrder ready = original.copyWith(KitchenStatus::ready);
    QCOMPARE(ready.status, KitchenStatus::ready);
    // Changing the ticket's status does not pass down to its lines: the first stays preparing
    // although the ticket is now ready.
    QCOMPARE(ready.items, original.items);
    QCOMPARE(ready.copyWith(original.status), original);

    const QList<KitchenOrderItem> oneLine{original.items[0].copyWith(KitchenStatus::ready)};
    // Replaces the whole list of lines, not single entries; two lines become one. The status is
    // left out and stays as it was.
    const KitchenOrder trimmed = original.copyWith(std::nullopt, oneLine);
    QCOMPARE(trimmed.status, original.status);
    QCOMPARE(trimmed.items, oneLine);
    QCOMPARE(original.items.size(), 2); // the original is untouched
    QCOMPARE(trimmed.copyWith(std::nullopt, original.items), original);
}

// ---- writing ----

void TestKitchenOrder::toMapKeyOrder() {
    const bj::object map = fullTicket().toMap();
    QStringList keys;
    // A Boost.JSON object is iterated in insertion order as long as nothing is erased, so this
    // loop sees the order in which toMap adds its keys. Sorting both lists would lose what is
    // being checked.
    for (const auto& entry : map) {
        // Keys are views with a length, so the size is passed along instead of relying on a
        // terminating zero.
        keys.append(QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size())));
    }
    QCOMPARE(keys, QStringList({"id",          "order_number", "order_type",        "table_id",
                                "table_name",  "floor_name",   "server_name",       "created_at",
                                "status",      "items",        "tent_number",       "general_notes",
                                "guest_count", "station",      "is_void_notice",    "void_reason",
                                "is_paid",     "sale_id",      "daily_call_number", "show_on_tv"}));
    QStringList itemKeys;
    for (const auto& entry : map.at("items").as_array().at(0).as_object()) {
        itemKeys.append(QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size())));
    }
    // The input had modifiers_json as the last key of this line and no key order is carried over:
    // toMap writes it between status and notes.
    QCOMPARE(itemKeys,
             QStringList({"id", "kitchen_order_id", "product_id", "product_ref", "product_label", "quantity",
                          "course", "status", "modifiers_json", "notes", "station", "prepared_at"}));

    // Wire forms: canonical names, ISO text, modifiers as JSON text, absent as null.
    QCOMPARE(map.at("status"), bj::value("preparing"));
    QCOMPARE(map.at("station"), bj::value("grill"));
    // The input had no fraction, but three digits of milliseconds are written. The Z is there
    // because the time was read as UTC.
    QCOMPARE(map.at("created_at"), bj::value("2024-01-05T12:30:00.000Z"));
    QCOMPARE(map.at("void_reason"), bj::value(nullptr));
    // The input was the number 1; it is written as a real boolean.
    QCOMPARE(map.at("is_paid"), bj::value(true));
    const bj::object& first = map.at("items").as_array().at(0).as_object();
    // The array is written as one compact text without a blank after the comma, matching the form
    // modifiers expects to read.
    QCOMPARE(first.at("modifiers_json"), bj::value(R"(["Saignant","Sauce Poivre Vert"])"));
    // Written as a real, although the input held the integer 2.
    QCOMPARE(first.at("quantity"), bj::value(2.0));
    QCOMPARE(first.at("prepared_at"), bj::value(nullptr));
    // The word read was boissons; the canonical name replaces it on writing, so the original
    // spelling is not kept.
    QCOMPARE(map.at("items").as_array().at(1).as_object().at("course"), bj::value("drinks"));
}

void TestKitchenOrder::roundTrip_data() {
    QTest::addColumn<KitchenOrder>("order");

    QTest::newRow("full ticket") << fullTicket();
    QTest::newRow("empty ticket") << ticket("{}");

    KitchenOrder demo;
    demo.id = QStringLiteral("demo-1");
    demo.orderType = QStringLiteral("takeaway");
    // A local time with 9 milliseconds, which must be written with leading zeros as .009; without
    // them it would read back as 900.
    demo.createdAt = QDateTime(QDate(2024, 6, 1), QTime(19, 5, 3, 9), Qt::LocalTime);
    // Must come back as all and not as a ticket without a station. In the same way, the zero call
    // number below must not turn into an absent one.
    demo.station = KitchenStation::all;
    demo.isVoidNotice = true;
    demo.voidReason = QStringLiteral("Erreur de saisie");
    demo.dailyCallNumber = 0;
    demo.guestCount = -1;
    KitchenOrderItem odd;
    odd.id = QStringLiteral("x");
    // Quotes and a backslash have to be escaped in the JSON text, and the emoji takes two UTF-16
    // units in a QString.
    odd.productLabel = QStringLiteral("Pastilla \"maison\" \\ 🥧");
    // The sum is 0.30000000000000004 as a double, not 0.3. Writing it with too few digits would
    // give a different quantity after parsing.
    odd.quantity = 0.1 + 0.2;
    // Each of these could be confused with structure: a text equal to the word null, an empty
    // text, and a text that is itself a JSON array. All three must return as plain texts in their
    // places.
    odd.modifiers = {QStringLiteral("null"), QString(), QStringLiteral("[\"x\"]")};
    // A present but empty note, which must stay different from no note at all.
    odd.notes = QString();
    odd.station = KitchenStation::dessert;
    odd.course = CourseType::side;
    odd.status = KitchenStatus::held;
    // 19:30 at one hour behind UTC is 20:30 UTC. That instant has to survive writing and reading.
    odd.preparedAt = QDateTime(QDate(2024, 6, 1), QTime(19, 30), Qt::OffsetFromUTC, -3600);
    demo.items = {odd, KitchenOrderItem{}};
    QTest::newRow("built in code, edge values") << demo;
}

void TestKitchenOrder::roundTrip() {
    QFETCH(KitchenOrder, order);
    const bj::object map = order.toMap();
    // Through the text form too, as demo data and fixtures travel.
    const bj::object reparsed = bj::parse(bj::serialize(map)).as_object();
    // The parsing time is moved three days on purpose. If created_at were lost or unreadable, the
    // ticket would get 8 January and compare unequal; with the unchanged time, the empty ticket
    // would pass even then, because its creation time is the parsing time itself.
    QCOMPARE(KitchenOrder::fromMap(reparsed, parseTime().addDays(3)), order);
}

// Creates a main function with a QCoreApplication, so the checks run without a display. The moc
// include after it is needed because a class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TestKitchenOrder)
#include "tst_kitchen_order.moc"

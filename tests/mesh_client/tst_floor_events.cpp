// The dining room's events: table states (one table, or a whole floor plan applied as a snapshot), open
// tabs stored and deleted with their lines and versions, and game-table sessions.

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "mesh_client/store/restaurant_store.h"
#include "store_fixture.h"
#include "support/log_capture.h"
#include "support_json.h"

#include <QTest>

#include <memory>

using namespace velta;
using velta::testing::ids;
using velta::testing::json;
using velta::testing::LogCapture;
using velta::testing::object;
using velta::testing::sorted;

namespace {

namespace bj = boost::json;
namespace jr = json_readers;

// openTabLines counts the log entries that begin with exactly this text, so a reworded log message
// shows up there as a count of 0.
const QString kSkippedLine = QStringLiteral("[VeltaSatelliteClient] CartItem parse skipped: ");

// "id:status" of each table, in order.
QStringList tablesText(const QList<RestaurantTable>& tables) {
    // The list order and the blanks inside an id are kept, so a comparison also fails when a table
    // moved or its id was trimmed: " t2 " with status free reads " t2 :free".
    QStringList result;
    for (const RestaurantTable& table : tables) {
        result.append(table.id + QLatin1Char(':') + name(table.status));
    }
    return result;
}

// The base gets a fixed start time of 19:30:05. The store's snapshot time can therefore be
// compared with *clock exactly, and a test moves time by assigning to clock.
struct Fixture : velta::testing::StoreFixture {
    Fixture()
        : StoreFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5))) {}

    // Tables are set up one event at a time: a snapshot would also move the snapshot time.
    void seedTables(std::initializer_list<const char*> tables) {
        // Each text is the table object itself, without a "table" wrapper. A failed QVERIFY leaves
        // only this helper; the calling test runs on with the failure already recorded.
        for (const char* table : tables) {
            QVERIFY(dispatch(u"TABLE_UPDATED", QString::fromUtf8(table)));
        }
    }
    // The waiters' alert marks a table as waiting for its food without touching a ticket.
    void seedReadyTables(std::initializer_list<const char*> tableIds) {
        for (const char* id : tableIds) {
            QVERIFY(dispatch(u"WAITER_TABLE_READY_ALERT", bj::value(bj::object{{"table_id", id}})));
        }
        // The seeding events are counted too. Zeroing the records here lets a test expect exactly
        // one notification from the event it examines, so this helper has to be the last seeding
        // step before that event.
        ready.clear();
        notified = 0;
    }
};

} // namespace

// Qt Test runs a slot once for each row that its _data twin adds. The test functions build their
// own Fixture, so no row sees what another row stored.
class TstFloorEvents : public QObject {
    Q_OBJECT

private slots:
    void tableUpdated_data();
    void tableUpdated();
    void floorPlanIsAppliedAsASnapshot();
    void openTabLines();
    void openTabKeysAndVersions_data();
    void openTabKeysAndVersions();
    void openTabDeleted_data();
    void openTabDeleted();
    void billiardUpdated_data();
    void billiardUpdated();
};

// The values streamed into a row must follow the order and types of these columns, and QFETCH
// looks them up by the same names. "fails" decides two expectations at once: one recorded failure
// and no notification, or no failure and one notification.
void TstFloorEvents::tableUpdated_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("readyTables");
    QTest::addColumn<bool>("fails");

    // Before each row: t1 occupied, t2 kitchenSent; t1 and t2 have a ready alert.
    const QStringList unchanged{"t1:occupied", "t2:kitchenSent"};
    const QStringList bothReady{"t1", "t2"};

    QTest::newRow("known table replaced in place")
        << R"({"table": {"id": "t1", "status": "billRequested"}})"
        << QStringList{"t1:billRequested", "t2:kitchenSent"} << bothReady << false;
    // Only the status "free" takes a table off the ready alerts in these rows; t1 moving to
    // billRequested above keeps its alert.
    QTest::newRow("freed table leaves the ready alerts")
        << R"({"id": "t2", "status": "free"})" << QStringList{"t1:occupied", "t2:free"} << QStringList{"t1"}
        << false;
    QTest::newRow("new table appended")
        << R"({"id": "t3", "status": "occupied"})"
        << QStringList{"t1:occupied", "t2:kitchenSent", "t3:occupied"} << bothReady << false;
    // " t2 " matches no stored id, so a third table is appended. Freeing it leaves the alert of
    // "t2" alone, because the alerts are matched by the untrimmed id as well.
    QTest::newRow("id kept as sent, not trimmed")
        << R"({"id": " t2 ", "status": "free"})" << QStringList{"t1:occupied", "t2:kitchenSent", " t2 :free"}
        << bothReady << false;
    QTest::newRow("table key that is not an object: the payload is the table")
        << R"({"table": "t1", "id": "t1", "status": "free"})" << QStringList{"t1:free", "t2:kitchenSent"}
        << QStringList{"t2"} << false;
    // The number_or_name does not stand in for an id. The event still counts as handled: no
    // failure is recorded and one notification goes out, as for the two rows that follow.
    QTest::newRow("without an id nothing happens")
        << R"({"table": {"number_or_name": "T9", "status": "free"}})" << unchanged << bothReady << false;
    QTest::newRow("null id is no id")
        << R"({"id": null, "status": "free"})" << unchanged << bothReady << false;
    QTest::newRow("not an object") << R"([{"id": "t1", "status": "free"}])" << unchanged << bothReady
                                   << false;
    // "deux" cannot be read as a seat count. The table is parsed as a whole before anything is
    // stored, so the valid status "free" in the same payload is not applied and t1 keeps its
    // alert.
    QTest::newRow("malformed table changes nothing")
        << R"({"id": "t1", "status": "free", "seats": "deux"})" << unchanged << bothReady << true;
}

void TstFloorEvents::tableUpdated() {
    QFETCH(QString, payload);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, readyTables);
    QFETCH(bool, fails);

    Fixture f;
    f.seedTables({R"({"id": "t1", "status": "occupied"})", R"({"id": "t2", "status": "kitchenSent"})"});
    f.seedReadyTables({"t1", "t2"});
    // This copy is compared again at the end: the store must change its own list without altering
    // one it handed out earlier.
    const QList<RestaurantTable> before = f.store.tables();

    f.dispatch(u"TABLE_UPDATED", payload);
    QCOMPARE(tablesText(f.store.tables()), tables);
    QCOMPARE(sorted(f.store.readyTableIds()), readyTables);
    QCOMPARE(f.failures.size(), fails ? 1 : 0);
    QCOMPARE(f.notified, fails ? 0 : 1);
    QCOMPARE(tablesText(before), (QStringList{"t1:occupied", "t2:kitchenSent"}));
    // Updating a single table is not a snapshot, so the snapshot time must still be unset, also
    // after the malformed row.
    QVERIFY(!f.store.lastSnapshotAt().has_value());
}

// A table event carrying whole lists is a snapshot: every key it holds applies, the time moves.
void TstFloorEvents::floorPlanIsAppliedAsASnapshot() {
    Fixture f;
    // "old" is missing from the plan sent below, so its disappearance shows that the list replaces
    // the stored tables and is not merged into them.
    f.seedTables({R"({"id": "old"})"});
    f.notified = 0;
    // The "table" key is ignored beside "tables": t9 does not appear in the result. t2 comes
    // without a status and reads as free. The tickets and the store name in the same payload are
    // applied under a single notification.
    f.dispatch(u"TABLE_UPDATED", QStringLiteral(R"({
        "tables": [{"id": "t1", "status": "occupied"}, {"id": "t2"}], "store_name": "Chez Lina",
        "kitchen_orders": [{"id": "k1"}], "table": {"id": "t9"}})"));
    QCOMPARE(tablesText(f.store.tables()), (QStringList{"t1:occupied", "t2:free"}));
    QCOMPARE(f.store.storeNameField(), QStringLiteral("Chez Lina"));
    QCOMPARE(f.store.kitchenOrders().size(), 1);
    QCOMPARE(f.store.lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
    QCOMPARE(f.notified, 1);

    // Floors alone make it a snapshot too; the tables stay.
    *f.clock = f.clock->addSecs(30);
    // With "floors" present the payload is not read as a table, so its id "t5" adds nothing to the
    // list.
    f.store.applyTableUpdated(json(R"({"floors": [{"id": "f1", "is_active": true}], "id": "t5"})"));
    QCOMPARE(tablesText(f.store.tables()), (QStringList{"t1:occupied", "t2:free"}));
    QCOMPARE(f.store.lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
}

void TstFloorEvents::openTabLines() {
    Fixture f;
    // The catalogue has to hold product 12 before the tab arrives, because the lines are matched
    // against it when the tab is stored. The catalogue price of 85 differs from the 80 on the
    // line, which shows which one is used.
    QVERIFY(f.snapshot(QStringLiteral(
        R"({"products": [{"id": 12, "ref": "BRG-01", "label": "Classic Smash", "price_ttc": 85, "vat_rate": 10}]})")));

    // Six entries give four lines: the one with the discount "dix" and the bare text are dropped
    // without failing the tab. Because "items" is a list, the empty list in "items_json" does not
    // override it. The first product id is the text "12" and still finds the catalogue's number
    // 12.
    f.store.upsertOpenTab(object(R"({"table_id": "T1", "waiter_name": "Anouar", "items": [
        {"product_id": "12", "quantity": "2", "unit_price_ttc": 80, "course": "main"},
        {"product_id": 77, "product_label": null, "quantity": 1, "unit_price_ttc": "18.5"},
        {"product_id": 78, "product_ref": "VIN-2", "product_label": "Vin rouge", "product_category": "Cave",
         "vat_rate": 20, "is_service": 0, "unit_price_ttc": 30},
        {"product_id": 12, "discount_percent": "dix"},
        "pas une ligne",
        {"unit_price_ttc": 4}
    ], "items_json": "[]"})"));

    const QList<CartItem> lines = f.store.openTabItems().value(QStringLiteral("T1"));
    QCOMPARE(lines.size(), 4);
    // A catalogue product keeps the catalogue's record; the line's own price and quantity apply.
    QCOMPARE(lines.at(0).product.label, QStringLiteral("Classic Smash"));
    // The quantity arrives as the text "2" and is read as a number.
    QCOMPARE(lines.at(0).quantity, 2.0);
    QCOMPARE(lines.at(0).unitPriceTtc, 80.0);
    // A product the catalogue does not hold is made from the line.
    const Product& article = lines.at(1).product;
    // What the line leaves out is filled in: a null label becomes "Article", the ref is "ITEM-"
    // followed by the product id, the category is "Général" and the service flag is 1. Without a
    // vat_rate the rate is 0, so priceHt equals priceTtc at 18.5.
    QCOMPARE(article.id, 77);
    QCOMPARE(article.label, QStringLiteral("Article"));
    QCOMPARE(article.ref, QStringLiteral("ITEM-77"));
    QCOMPARE(article.priceTtc, 18.5);
    QCOMPARE(article.priceHt, 18.5);
    QCOMPARE(article.vatRate, 0.0);
    QCOMPARE(article.isService, 1);
    QCOMPARE(article.category, QStringLiteral("Général"));
    QCOMPARE(lines.at(1).quantity, 1.0);
    const Product& wine = lines.at(2).product;
    QCOMPARE(wine.ref, QStringLiteral("VIN-2"));
    QCOMPARE(wine.label, QStringLiteral("Vin rouge"));
    QCOMPARE(wine.category, QStringLiteral("Cave"));
    QCOMPARE(wine.vatRate, 20.0);
    // An explicit 0 has to survive; it must not be taken for a missing value and replaced by the
    // default of 1.
    QCOMPARE(wine.isService, 0);
    QCOMPARE(lines.at(2).quantity, 1.0); // absent quantity is one
    // No product id at all: product 0, made from the line.
    QCOMPARE(lines.at(3).product.ref, QStringLiteral("ITEM-0"));
    // Two entries were dropped but only one skip is logged under this prefix.
    QCOMPARE(f.log.linesStartingWith(kSkippedLine).size(), 1);

    // The header is the tab without its lines.
    const bj::object header = f.store.openTabs().value(QStringLiteral("T1"));
    QVERIFY(!header.contains("items") && !header.contains("items_json"));
    QCOMPARE(jr::readText(header, "waiter_name"), QStringLiteral("Anouar"));

    // Lines given as JSON text; text that is not JSON leaves a tab without lines.
    f.store.upsertOpenTab(object(
        R"({"table_id": "T2", "items": null, "items_json": "[{\"product_id\": 12, \"quantity\": 3, \"unit_price_ttc\": 85}]"})"));
    QCOMPARE(f.store.openTabItems().value(QStringLiteral("T2")).size(), 1);
    QCOMPARE(f.store.openTabItems().value(QStringLiteral("T2")).first().quantity, 3.0);
    f.store.upsertOpenTab(object(R"({"table_id": "T3", "guest_count": 2, "items_json": "[{pas du json"})"));
    // value() returns an empty list for an unknown key too, so contains() is needed to show that
    // T3 was stored with no lines and not left out.
    QVERIFY(f.store.openTabItems().contains(QStringLiteral("T3")));
    QVERIFY(f.store.openTabItems().value(QStringLiteral("T3")).isEmpty());
    // The header survives unreadable lines. The guest count was sent as the number 2, and readText
    // gives it back as text.
    QCOMPARE(jr::readText(f.store.openTabs().value(QStringLiteral("T3")), "guest_count"),
             QStringLiteral("2"));
    // Lines that are neither a list nor JSON text of one.
    f.store.upsertOpenTab(object(R"({"table_id": "T4", "items": {"product_id": 12}, "items_json": "[]"})"));
    QVERIFY(f.store.openTabItems().value(QStringLiteral("T4")).isEmpty());
}

// "keys" must match both the headers and the lines, so a tab without lines still needs an entry in
// each map. "versions" lists key=version pairs joined by commas, in the order the map yields them.
void TstFloorEvents::openTabKeysAndVersions_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("versions");

    // Before each row: tab "T1" at version 5.
    QTest::newRow("table id trimmed, version as text")
        << R"({"table_id": " T2 ", "tab_version": "3"})" << QStringList{"T1", "T2"} << "T1=5,T2=3";
    // A table id that is blank after trimming gives way to "id", which is trimmed as well: " tab-9
    // " is stored as "tab-9".
    QTest::newRow("blank table id: the tab's id")
        << R"({"table_id": "  ", "id": " tab-9 ", "tab_version": 2})" << QStringList{"T1", "tab-9"}
        << "T1=5,tab-9=2";
    QTest::newRow("no key at all: nothing")
        << R"({"table_id": null, "id": "", "tab_version": 2})" << QStringList{"T1"} << "T1=5";
    // Versions are not used to reject older tabs: 2 arriving after 5 replaces it.
    QTest::newRow("a lower version still replaces")
        << R"({"table_id": "T1", "tab_version": 2})" << QStringList{"T1"} << "T1=2";
    QTest::newRow("version 0 or unreadable keeps the stored one")
        << R"({"table_id": "T1", "tab_version": "v0"})" << QStringList{"T1"} << "T1=5";
    // T1 goes from 5 to 9, " T3 " is trimmed and its text "4" read as a number, and the 0 for T4
    // is dropped. A version alone creates no tab, so T3 is missing from the keys, and T2, sent
    // without a tab_version, has no version entry.
    QTest::newRow("the tab's versions object is merged")
        << R"({"table_id": "T2", "open_table_versions": {"T1": 9, " T3 ": "4", "T4": 0}})"
        << QStringList{"T1", "T2"} << "T1=9,T3=4";
}

void TstFloorEvents::openTabKeysAndVersions() {
    QFETCH(QString, tab);
    QFETCH(QStringList, keys);
    QFETCH(QString, versions);

    Fixture f;
    // Stored by a direct call, which does not add to "notified"; the count of 1 below belongs to
    // the dispatched event, even in the row where nothing is stored.
    f.store.upsertOpenTab(object(R"({"table_id": "T1", "tab_version": 5})"));
    f.dispatch(u"OPEN_TAB_UPDATED", tab);
    QCOMPARE(f.notified, 1);
    QCOMPARE(f.store.openTabs().keys(), keys);
    QCOMPARE(f.store.openTabItems().keys(), keys);
    QStringList entries;
    for (auto it = f.store.openTableVersions().cbegin(); it != f.store.openTableVersions().cend(); ++it) {
        entries.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
    }
    QCOMPARE(entries.join(QLatin1Char(',')), versions);
}

// The id "A1" is both the header id of "zeta" and the key of another tab, which is what makes a
// deletion by id ambiguous.
void TstFloorEvents::openTabDeleted_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QStringList>("readyTables");

    // Before each row, stored in this order: "zeta" (header id "A1"), "A1" (header id "x"), "T3"
    // (no header id); each with lines and a version, and a ready alert.
    const QStringList all{"A1", "T3", "zeta"};
    // A usable table id, trimmed to "T3", decides alone; the "id" beside it deletes neither "zeta"
    // nor "A1".
    QTest::newRow("by table id") << R"({"table_id": " T3 ", "id": "A1"})" << QStringList{"A1", "zeta"}
                                 << QStringList{"A1", "zeta"};
    // "zeta" was stored first and carries A1 in its header, so it is the one deleted. The tab
    // stored under the key "A1" stays, although the text matches its key exactly.
    QTest::newRow("by id: the first tab stored that carries it")
        << R"({"id": "A1"})" << QStringList{"A1", "T3"} << QStringList{"A1", "T3"};
    QTest::newRow("by id equal to a key")
        << R"({"id": "T3"})" << QStringList{"A1", "zeta"} << QStringList{"A1", "zeta"};
    QTest::newRow("by id found nowhere") << R"({"id": "B7"})" << all << all;
    QTest::newRow("neither key") << R"({"table_id": "", "id": "  "})" << all << all;
    QTest::newRow("unknown table id changes nothing") << R"({"table_id": "T9"})" << all << all;
}

void TstFloorEvents::openTabDeleted() {
    QFETCH(QString, payload);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, readyTables);

    Fixture f;
    // The order of this list matters to the rows. "zeta" goes in first although it sorts last, so
    // arrival order and key order can be told apart.
    for (const char* tab :
         {R"({"table_id": "zeta", "id": "A1", "tab_version": 1, "items": [{"unit_price_ttc": 1}]})",
          R"({"table_id": "A1", "id": "x", "tab_version": 2, "items": [{"unit_price_ttc": 1}]})",
          R"({"table_id": "T3", "tab_version": 3, "items": [{"unit_price_ttc": 1}]})"}) {
        f.store.upsertOpenTab(object(QString::fromUtf8(tab)));
    }
    f.seedReadyTables({"zeta", "A1", "T3"});

    f.dispatch(u"OPEN_TAB_DELETED", payload);
    QCOMPARE(f.notified, 1);
    // A deletion has to remove the same key from the headers, the lines and the versions and also
    // withdraw the table's ready alert; a leftover in one of the four shows up here.
    QCOMPARE(f.store.openTabs().keys(), remaining);
    QCOMPARE(f.store.openTabItems().keys(), remaining);
    QCOMPARE(f.store.openTableVersions().keys(), remaining);
    QCOMPARE(sorted(f.store.readyTableIds()), readyTables);
}

void TstFloorEvents::billiardUpdated_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("sessions");
    QTest::addColumn<bool>("fails");

    // Before each row: b1, b2.
    const QStringList unchanged{"b1", "b2"};
    // The entry 4 is not an object and is passed over without failing the event; the sessions on
    // both sides of it are stored.
    QTest::newRow("array replaces the list")
        << R"([{"id": "b3"}, 4, {"id": "b4"}])" << QStringList{"b3", "b4"} << false;
    // An empty list is a valid list and clears the sessions. Since the list key is present, "b9"
    // is not read as a session of its own.
    QTest::newRow("object with the list")
        << R"({"billiard_sessions": [], "id": "b9"})" << QStringList{} << false;
    QTest::newRow("known session replaced in place")
        << R"({"session": {"id": "b1", "status": "paused"}})" << unchanged << false;
    QTest::newRow("new session appended")
        << R"({"id": "b3", "hourly_rate": 70})" << QStringList{"b1", "b2", "b3"} << false;
    QTest::newRow("no id: nothing") << R"({"session": {"status": "paused"}})" << unchanged << false;
    QTest::newRow("list key that is not a list: the object is the session")
        << R"({"billiard_sessions": "b5", "id": "b5"})" << QStringList{"b1", "b2", "b5"} << false;
    QTest::newRow("not an object or array") << R"("b1")" << unchanged << false;
    QTest::newRow("malformed session changes nothing")
        << R"({"id": "b1", "games_count": "trois"})" << unchanged << true;
    // b3 is well formed, but b4 has an unreadable minute count. The list is parsed to its end
    // before the stored one is replaced, so b3 does not get in either.
    QTest::newRow("malformed list changes nothing")
        << R"([{"id": "b3"}, {"id": "b4", "prepaid_minutes": "x"}])" << unchanged << true;
}

void TstFloorEvents::billiardUpdated() {
    QFETCH(QString, payload);
    QFETCH(QStringList, sessions);
    QFETCH(bool, fails);

    Fixture f;
    // Seeded by a direct call, so "notified" counts only the event dispatched below.
    f.store.applyBilliardUpdated(json(R"([{"id": "b1"}, {"id": "b2"}])"));
    const QList<BilliardSession> before = f.store.billiardSessions();
    f.dispatch(u"BILLIARD_UPDATED", payload);
    QCOMPARE(ids(f.store.billiardSessions()), sessions);
    QCOMPARE(f.notified, fails ? 0 : 1);
    QCOMPARE(ids(before), (QStringList{"b1", "b2"}));
}

// The store needs no window system, so a guiless main is enough. The moc output is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstFloorEvents)
#include "tst_floor_events.moc"

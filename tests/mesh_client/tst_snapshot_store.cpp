// The dining room, waiter settings, identity, modifier groups and media manifest in a snapshot: how each
// key folds into the store, which failure stops the snapshot where; and, through the whole client, the
// identity event (the client's store name follows the brand) and the manifest reaching the media cache.

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/velta_satellite_client.h"
#include "store_fixture.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_json.h"
#include "velta_master_simulator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velta;
using velta::testing::FakePlatform;
using velta::testing::ids;
using velta::testing::labels;
using velta::testing::LogCapture;
using velta::testing::object;

namespace {

namespace bj = boost::json;
namespace jr = json_readers;

// The two prefixes tell which layer caught a failure: this one the dispatch, which drops the whole
// message, the next one the snapshot's identity step, which logs and carries on.
const QString kFailedLine = QStringLiteral("[VeltaSatelliteClient] Failed parsing WS message: ");
const QString kIdentityLine = QStringLiteral("[VeltaSatelliteClient] visual_identity parse error: ");

// Gives the message as text, the form handleWsMessage takes, so a test that uses it goes through
// parsing as well as dispatch.
QString envelope(const QString& event, const bj::object& payload) {
    return jr::toJsonText(bj::object{{"event", jr::toJsonValue(event)}, {"payload", payload}});
}

// "key=version" entries in key order.
QString versionsText(const QMap<QString, qint64>& versions) {
    // QMap iterates in key order with upper case before lower case, so the text does not depend on
    // the order of insertion: T8=1, old=9 and T2=2 come out as "T2=2,T8=1,old=9". An empty map
    // gives an empty text.
    QStringList entries;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        entries.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
    }
    return entries.join(QLatin1Char(','));
}

// The client, for what goes beyond the store: the store name the façade derives, the media cache.
struct Fixture : velta::testing::ClientFixture {
    Fixture()
        : ClientFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5))) {}
};

// The store without the client around it. The base fixture supplies what the tests read besides
// the store: dispatch, the notified count, the failures and the log.
struct StoreCase : velta::testing::StoreFixture {
    StoreCase()
        : StoreFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5))) {}

    // The settings as a snapshot brings them: every key of each.
    void seedSettings(const TableAccessConfig& access, const WaiterPayConfig& pay) {
        // A snapshot carries both groups of settings as keys at its top level, so the two maps are
        // flattened into one object before they are applied.
        bj::object settings = access.toMap();
        for (const bj::key_value_pair& entry : pay.toMap()) {
            settings[entry.key()] = entry.value();
        }
        store.applySnapshot(settings);
        // Checks that the seed really landed; without it, a later "kept" value could be one that
        // was never set. A failed QCOMPARE leaves only this helper, with the test marked as
        // failed.
        QCOMPARE(jr::toJsonText(store.tableAccessConfig().toMap()), jr::toJsonText(access.toMap()));
        QCOMPARE(jr::toJsonText(store.waiterPayConfig().toMap()), jr::toJsonText(pay.toMap()));
    }
};

// Settings that differ from the defaults in every field, so that a kept value is told from a reset one.
TableAccessConfig nonDefaultAccess() {
    TableAccessConfig c;
    c.waiterTableAccessMode = WaiterTableAccessMode::ownOrdersOnly;
    c.allowOpenUnassignedTables = false;
    c.hideOtherWaitersAmounts = false;
    c.allowManagerOverrideLockedTable = false;
    return c;
}

// A new pay setting needs its non-default value here too. The merge rows compare the whole map,
// and a field left at its default would look the same whether the snapshot kept it or reset it.
WaiterPayConfig nonDefaultPay() {
    WaiterPayConfig c;
    c.waiterPayEnabled = true;
    c.waiterPayAllowCash = false;
    c.waiterPayAllowCard = false;
    c.waiterPayAllowMixed = false;
    c.waiterPayAutoPrintReceipt = false;
    c.waiterPayRequireOpenShift = false;
    c.waiterPayEnableTips = true;
    c.waiterPayAllowAllWaiters = true;
    return c;
}

// A store before the snapshot under test: one of everything, all named "old".
const char* kPreviousStore = R"({
    "visual_identity": {"brand_name": "Ancienne Marque"},
    "tables": [{"id": "old"}], "products": [{"id": 1, "label": "old"}], "kitchen_orders": [{"id": "old"}],
    "open_order_tabs": [{"table_id": "old"}], "billiard_sessions": [{"id": "old"}]})";

// Every step of the dining room valid; a test breaks one of them.
const char* kFullSnapshot = R"({
    "store_name": "Chez Lina", "currency_symbol": "€", "kds_warning_minutes": 12,
    "waiter_pay_allow_cash": 0,
    "visual_identity": {"brand_name": "Nouvelle Marque"},
    "floors": [{"id": "f2", "order_index": 2, "is_active": true}, {"id": "f1", "order_index": 1, "is_active": false}],
    "tables": [{"id": "t1", "floor_id": "f1"}, "not a table", {"id": "t2", "status": "occupied"}],
    "products": [{"id": 7, "label": "Tajine"}],
    "modifier_groups": [{"id": "g1", "is_required": false, "modifiers": [{"id": "m1", "is_default": true}]}],
    "kitchen_orders": [{"id": "k1"}],
    "open_order_tabs": [{"table_id": "t1", "tab_version": 3,
                         "items": [{"product_id": 7, "quantity": 2, "unit_price_ttc": 60}, {"product_id": 1}]}],
    "billiard_sessions": [{"id": "b1"}, {"id": "b2"}]})";

} // namespace

// Tests of the store alone use StoreCase; the two that need the façade or the media cache use
// Fixture. Each test function builds its own, and runs once per data row, so no row sees what an
// earlier one stored.
class TstSnapshotStore : public QObject {
    Q_OBJECT

private slots:
    void waiterSettingsAreMerged_data();
    void waiterSettingsAreMerged();
    void fullSnapshotFillsTheDiningRoom();
    void failureStopsTheLaterSteps_data();
    void failureStopsTheLaterSteps();
    void malformedIdentityIsContained();
    void openTabsAndVersions_data();
    void openTabsAndVersions();
    void wrongShapesAndEarlierListsStay();
    void identityEvent();
    void manifestReachesTheMediaCache_data();
    void manifestReachesTheMediaCache();
};

// Each row names one snapshot and the complete settings expected after it, so a key that moves by
// mistake fails the row just as one that fails to move.
void TstSnapshotStore::waiterSettingsAreMerged_data() {
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<bool>("startFromDefaults");
    QTest::addColumn<QString>("expectedAccess"); // as toMap JSON
    QTest::addColumn<QString>("expectedPay");

    // The expected side starts from the same values the test seeds and applies only the row's own
    // change; whatever the row does not mention must therefore come out as seeded.
    const auto access = [](const std::function<void(TableAccessConfig&)>& change) {
        TableAccessConfig c = nonDefaultAccess();
        change(c);
        return jr::toJsonText(c.toMap());
    };
    const auto pay = [](const std::function<void(WaiterPayConfig&)>& change) {
        WaiterPayConfig c = nonDefaultPay();
        change(c);
        return jr::toJsonText(c.toMap());
    };
    // Generic, so that one no-op serves both the access and the pay builder.
    const auto same = [](auto&) {};

    // Cash is already off in the seeded settings, so what this row pins is that the other flags
    // stay when a single key arrives. The flip itself is seen in the next row, from false to true.
    QTest::newRow("one waiter-pay key changes only that one")
        << R"({"waiter_pay_allow_cash": 0})" << false << access(same)
        << pay([](WaiterPayConfig& c) { c.waiterPayAllowCash = false; });
    QTest::newRow("waiter-pay key turned on") << R"({"waiter_pay_allow_cash": 1})" << false << access(same)
                                              << pay([](WaiterPayConfig& c) { c.waiterPayAllowCash = true; });
    // Each of the three values turns its seeded flag round: " FALSE " is trimmed and read without
    // regard to case (true to false), 0 counts as false (true to false) and the text "1" as true
    // (false to true).
    QTest::newRow("texts and numbers as the settings write them")
        << R"({"waiter_pay_enabled": " FALSE ", "waiter_pay_enable_tips": 0, "waiter_pay_allow_card": "1"})"
        << false << access(same) << pay([](WaiterPayConfig& c) {
               c.waiterPayEnabled = false;
               c.waiterPayEnableTips = false;
               c.waiterPayAllowCard = true;
           });
    // Null is not the same as an absent key. An absent key keeps the stored value, while null puts
    // back the default: both flags are seeded false and end up true.
    QTest::newRow("null gives that key its default")
        << R"({"waiter_pay_require_open_shift": null, "hide_other_waiters_amounts": null})" << false
        << access([](TableAccessConfig& c) { c.hideOtherWaitersAmounts = true; })
        << pay([](WaiterPayConfig& c) { c.waiterPayRequireOpenShift = true; });
    // The mode's text is trimmed before it is matched, so " hideOthers " replaces the seeded
    // ownOrdersOnly. Two of the four access settings change and the other two stay false.
    QTest::newRow("access mode and one flag")
        << R"({"waiter_table_access_mode": " hideOthers ", "allow_manager_override_locked_table": true})"
        << false << access([](TableAccessConfig& c) {
               c.waiterTableAccessMode = WaiterTableAccessMode::hideOthers;
               c.allowManagerOverrideLockedTable = true;
           })
        << pay(same);
    QTest::newRow("no settings key keeps both")
        << R"({"store_name": "Chez Lina", "enable_tips": true})" << false << access(same) << pay(same);
    // Without a seed the store holds default-constructed settings, so only the tips flag may
    // differ from them afterwards.
    WaiterPayConfig defaultsWithTips;
    defaultsWithTips.waiterPayEnableTips = true;
    QTest::newRow("from the defaults")
        << R"({"waiter_pay_enable_tips": true})" << true << jr::toJsonText(TableAccessConfig{}.toMap())
        << jr::toJsonText(defaultsWithTips.toMap());
}

void TstSnapshotStore::waiterSettingsAreMerged() {
    QFETCH(QString, snapshot);
    QFETCH(bool, startFromDefaults);
    QFETCH(QString, expectedAccess);
    QFETCH(QString, expectedPay);

    StoreCase f;
    // The seed is itself a snapshot, which makes the one under test the second: it has to merge
    // into stored values rather than into fresh ones.
    if (!startFromDefaults) {
        f.seedSettings(nonDefaultAccess(), nonDefaultPay());
    }
    f.store.applySnapshot(object(snapshot));
    QCOMPARE(jr::toJsonText(f.store.tableAccessConfig().toMap()), expectedAccess);
    QCOMPARE(jr::toJsonText(f.store.waiterPayConfig().toMap()), expectedPay);
}

void TstSnapshotStore::fullSnapshotFillsTheDiningRoom() {
    StoreCase f;
    f.store.applySnapshot(object(QString::fromUtf8(kPreviousStore)));
    // Taken by value before the second snapshot and compared at the end. QList copies share their
    // data until one side writes, so the store must replace its list without reaching into this
    // copy.
    const QList<RestaurantTable> tablesBefore = f.store.tables();

    f.store.applySnapshot(object(QString::fromUtf8(kFullSnapshot)));
    QCOMPARE(f.store.visualIdentity().brandName, QStringLiteral("Nouvelle Marque"));
    // The text between the two tables is skipped without stopping the list, which puts t2 at index
    // 1. The empty log at the end shows that skipping it is not reported either.
    QCOMPARE(ids(f.store.tables()), (QStringList{"t1", "t2"}));
    QCOMPARE(f.store.tables().at(1).status, TableStatus::occupied);
    QCOMPARE(ids(f.store.billiardSessions()), (QStringList{"b1", "b2"}));
    QCOMPARE(f.store.openTabs().keys(), QStringList{"t1"});
    QCOMPARE(versionsText(f.store.openTableVersions()), QStringLiteral("t1=3"));
    // The tab's lines take their products from the catalogue of the same snapshot: product 1 was only
    // in the previous one, so its line gets a product of its own.
    const QList<CartItem> lines = f.store.openTabItems().value(QStringLiteral("t1"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).product.label, QStringLiteral("Tajine"));
    // The price is the one the line carries, 60; the product in this snapshot has no price at all.
    QCOMPARE(lines.at(0).unitPriceTtc, 60.0);
    QCOMPARE(lines.at(1).product.label, QStringLiteral("Article"));
    QVERIFY(!f.store.waiterPayConfig().waiterPayAllowCash);
    // A list handed out before keeps what it held.
    QCOMPARE(ids(tablesBefore), QStringList{"old"});
    QVERIFY(f.log.lines().isEmpty());
}

// The five flags tell which lists hold the new snapshot's entries after the failure; false means
// the list still holds "old". A row's flags follow from where its bad key stands in the order of
// steps, so moving a step in the store changes the rows around it.
void TstSnapshotStore::failureStopsTheLaterSteps_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("badValue");
    QTest::addColumn<bool>("tables");
    QTest::addColumn<bool>("products");
    QTest::addColumn<bool>("tickets");
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<bool>("billiard");

    QTest::newRow("floor with a text order (step 13)")
        << "floors"
        << R"([{"id": "f1", "order_index": 1}, {"id": "f2", "order_index": "deux"}])" << false << false
        << false << false << false;
    QTest::newRow("floor with a text active flag (step 13)")
        << "floors"
        << R"([{"id": "f1", "is_active": "oui"}])" << false << false << false << false << false;
    // The first table is valid, yet the expected list is still "old" and not "t1": entries are
    // collected first and the store's list is replaced only when all of them could be read.
    QTest::newRow("table with text seats (step 14)")
        << "tables"
        << R"([{"id": "t1"}, {"id": "t2", "seats": "quatre"}])" << false << false << false << false << false;
    // Step 17 comes after the tables and products and before the tickets, tabs and sessions, hence
    // true, true and then three times false.
    QTest::newRow("modifier with a text price (step 17)")
        << "modifier_groups"
        << R"([{"id": "g1", "modifiers": [{"id": "m1", "price_delta": "1,5"}]}])" << true << true << false
        << false << false;
    QTest::newRow("group with a text required flag (step 17)")
        << "modifier_groups"
        << R"([{"id": "g1", "is_required": "yes"}])" << true << true << false << false << false;
    // The rate is refused because it is a text, even though "60" would read as a number. Records
    // are stricter here than the waiter settings, where the text "1" turns a flag on.
    QTest::newRow("session with a text rate (step 21)")
        << "billiard_sessions"
        << R"([{"id": "b1", "hourly_rate": "60"}])" << true << true << true << true << false;
    // The full snapshot has no combo_menus, so this row adds the key. All five lists are already
    // in by then, and the snapshot still counts as failed and notifies nobody.
    QTest::newRow("combo after the sessions (step 22)")
        << "combo_menus"
        << R"([{"id": "m1", "price_ttc": "9"}])" << true << true << true << true << true;
}

// The snapshot arrives on the live channel, as the master register pushes it: the failing step is
// logged, nobody is told, the steps before it stay and the ones after it never run.
void TstSnapshotStore::failureStopsTheLaterSteps() {
    QFETCH(QString, key);
    QFETCH(QString, badValue);
    QFETCH(bool, tables);
    QFETCH(bool, products);
    QFETCH(bool, tickets);
    QFETCH(bool, tabs);
    QFETCH(bool, billiard);

    StoreCase f;
    // With "old" in every list beforehand, a step that never ran shows as "old", which cannot be
    // confused with one that ran and emptied its list.
    f.store.applySnapshot(object(QString::fromUtf8(kPreviousStore)));
    bj::object snapshot = object(QString::fromUtf8(kFullSnapshot));
    // Replaces the valid value, or adds the key if the snapshot lacks it. The parse result is
    // dereferenced unchecked, so a row's badValue must be well-formed JSON; only its content may
    // be wrong.
    snapshot[key.toStdString()] = *jr::parseJson(badValue);

    // False is the only answer the sender of the message gets: the partial changes checked below
    // stay in the store without a notification, and the failure is recorded once.
    QVERIFY(!f.dispatch(u"SNAPSHOT_SYNC", bj::value(snapshot)));
    QCOMPARE(f.notified, 0);
    QCOMPARE(f.failures.size(), 1);

    // Everything up to the identity is in.
    QCOMPARE(f.store.storeNameField(), QStringLiteral("Chez Lina"));
    QCOMPARE(f.store.currencySymbol(), QStringLiteral("€"));
    QCOMPARE(f.store.kdsWarningMinutes(), 12);
    QVERIFY(!f.store.waiterPayConfig().waiterPayAllowCash);
    QCOMPARE(f.store.visualIdentity().brandName, QStringLiteral("Nouvelle Marque"));

    // The outer parentheses keep the comma between the two ids from being read as a separator of
    // macro arguments. Lists of one entry do without them.
    QCOMPARE(ids(f.store.tables()), (tables ? QStringList{"t1", "t2"} : QStringList{"old"}));
    QCOMPARE(labels(f.store.products()), products ? QStringList{"Tajine"} : QStringList{"old"});
    QCOMPARE(ids(f.store.kitchenOrders()), tickets ? QStringList{"k1"} : QStringList{"old"});
    QCOMPARE(f.store.openTabs().keys(), tabs ? QStringList{"t1"} : QStringList{"old"});
    QCOMPARE(ids(f.store.billiardSessions()), (billiard ? QStringList{"b1", "b2"} : QStringList{"old"}));
}

// A malformed identity costs the store nothing but the identity itself.
void TstSnapshotStore::malformedIdentityIsContained() {
    StoreCase f;
    f.store.applySnapshot(object(QString::fromUtf8(kPreviousStore)));
    const RestaurantVisualIdentity before = f.store.visualIdentity();

    bj::object snapshot = object(QString::fromUtf8(kFullSnapshot));
    // The brand name is valid and only the radius, a text where a number belongs, is wrong. That
    // tells an identity taken whole from one taken field by field.
    snapshot["visual_identity"] = object(R"({"brand_name": "Cassée", "card_border_radius": "20px"})");
    // True, unlike a failure in the dining room: the identity step handles its own error, so the
    // steps after it run and the message counts as applied.
    QVERIFY(f.dispatch(u"SNAPSHOT_SYNC", bj::value(snapshot)));

    // All or nothing: the readable "Cassée" is not taken over, and the identity as a whole equals
    // the one before.
    QCOMPARE(f.store.visualIdentity(), before);
    QCOMPARE(f.log.linesStartingWith(kIdentityLine).size(), 1);
    // The line has to name the offending field, otherwise the log would not tell which value of
    // the identity to correct.
    QVERIFY(f.log.lines().first().contains(QStringLiteral("card_border_radius")));
    // One line in all, so the contained error is not reported a second time as a failed message.
    QCOMPARE(f.log.lines().size(), 1);
    QCOMPARE(ids(f.store.tables()), (QStringList{"t1", "t2"}));
    QCOMPARE(labels(f.store.products()), QStringList{"Tajine"});
    QCOMPARE(ids(f.store.kitchenOrders()), QStringList{"k1"});
    QCOMPARE(f.notified, 1);

    // An identity that is not an object is no identity at all, and no error either.
    f.log.clear();
    f.store.applySnapshot(object(R"({"visual_identity": "Nouvelle Marque"})"));
    QCOMPARE(f.store.visualIdentity(), before);
    QVERIFY(f.log.lines().isEmpty());
}

// The expected keys stand in sorted order, upper case before lower case, which is why "T2"
// precedes "old". The same list is compared with the tabs and with the tabs' lines.
void TstSnapshotStore::openTabsAndVersions_data() {
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("versions");

    // Before each row: tabs "old" (version 9) and "T2" (version 4).
    QTest::newRow("empty tab list empties the three maps")
        << R"({"open_order_tabs": []})" << QStringList{} << "";
    // The empty list clears the old versions first and the versions object is merged afterwards,
    // so T7 is all that remains. T7 gets a version but no tab.
    QTest::newRow("then the versions object adds its entries")
        << R"({"open_order_tabs": [], "open_table_versions": {"T7": 5}})" << QStringList{} << "T7=5";
    // The merge does not compare numbers: T2 goes from 4 down to 2. T8 is new, "old" keeps its 9,
    // and the tabs themselves are untouched.
    QTest::newRow("versions alone only add and overwrite")
        << R"({"open_table_versions": {"T2": 2, "T8": 1}})" << QStringList{"T2", "old"} << "T2=2,T8=1,old=9";
    // Only " T1 " survives, as T1 with 6. Dropped are 0 and -3 for not being positive, "six", null
    // and true for not being numbers, the blank key, and also 2.0, because a real number is not
    // accepted as a version here.
    QTest::newRow("keys trimmed, texts parsed, the rest left out")
        << R"({"open_order_tabs": [], "open_table_versions": {" T1 ": "6", "T2": 0, "T3": "six", "T4": -3,
              "T5": 2.0, "T6": null, "  ": 4, "T9": true}})"
        << QStringList{} << "T1=6";
    // T3 takes 8 from a text, and its nested object adds T4=2 although there is no T4 tab. The
    // second entry has only an "id", which serves as the table once trimmed; its version 0 is not
    // stored. The entry without any id and the bare 12 are skipped.
    QTest::newRow("a tab's own version and its versions object")
        << R"({"open_order_tabs": [{"table_id": "T3", "tab_version": "8", "open_table_versions": {"T4": 2}},
              {"id": " T5 ", "tab_version": 0}, {"items": []}, 12]})"
        << QStringList{"T3", "T5"} << "T3=8,T4=2";
    // Both places name T3. The tab stores 8 first and the object then overwrites it with 2, so the
    // later step wins and not the higher number.
    QTest::newRow("the snapshot's versions come after its tabs")
        << R"({"open_order_tabs": [{"table_id": "T3", "tab_version": 8}], "open_table_versions": {"T3": 2}})"
        << QStringList{"T3"} << "T3=2";
    QTest::newRow("tabs not a list keep everything")
        << R"({"open_order_tabs": {"table_id": "T3"}, "open_table_versions": []})" << QStringList{"T2", "old"}
        << "T2=4,old=9";
}

void TstSnapshotStore::openTabsAndVersions() {
    QFETCH(QString, snapshot);
    QFETCH(QStringList, tabs);
    QFETCH(QString, versions);

    StoreCase f;
    f.store.applySnapshot(
        object(R"({"open_order_tabs": [{"table_id": "old", "tab_version": 9, "items": [{"product_id": 1,
                    "quantity": 1, "unit_price_ttc": 5}]}, {"table_id": "T2", "tab_version": 4}]})"));
    // Makes sure that a line was there to lose; otherwise the rows that expect empty maps would
    // prove nothing about the lines.
    QCOMPARE(f.store.openTabItems().value(QStringLiteral("old")).size(), 1);

    f.store.applySnapshot(object(snapshot));
    QCOMPARE(f.store.openTabs().keys(), tabs);
    // The lines map must have the same keys as the tabs, even for a tab that brings no items, as
    // T2 does in the seed: it gets an entry with an empty list.
    QCOMPARE(f.store.openTabItems().keys(), tabs);
    QCOMPARE(versionsText(f.store.openTableVersions()), versions);
}

// Keys of the wrong shape count as absent; lists replaced by a snapshot leave earlier copies alone.
void TstSnapshotStore::wrongShapesAndEarlierListsStay() {
    StoreCase f;
    f.store.applySnapshot(object(QString::fromUtf8(kPreviousStore)));
    f.store.applySnapshot(object(R"({"tables": {"id": "t1"}, "billiard_sessions": "b1", "floors": 3,
        "modifier_groups": {"id": "g1"}, "visual_identity": [], "media_manifest": {"filename": "a.png"}})"));
    QCOMPARE(ids(f.store.tables()), QStringList{"old"});
    QCOMPARE(ids(f.store.billiardSessions()), QStringList{"old"});
    QCOMPARE(f.store.visualIdentity().brandName, QStringLiteral("Ancienne Marque"));

    // Held across the next snapshot, as the tables were in the full snapshot test, to show that
    // the sessions are replaced in the same way.
    const QList<BilliardSession> sessions = f.store.billiardSessions();
    // An empty list is a real value and empties the tables, whereas the object sent above was
    // ignored and kept them. Among the sessions, 1 and "b" are skipped and b9 is taken.
    f.store.applySnapshot(object(R"({"tables": [], "billiard_sessions": [1, "b", {"id": "b9"}]})"));
    QVERIFY(f.store.tables().isEmpty());
    QCOMPARE(ids(f.store.billiardSessions()), QStringList{"b9"});
    QCOMPARE(ids(sessions), QStringList{"old"});
    QVERIFY(f.log.lines().isEmpty());
}

void TstSnapshotStore::identityEvent() {
    Fixture f;
    f.peer.handleWsMessage(
        envelope(QStringLiteral("VISUAL_IDENTITY_UPDATED"),
                 object(R"({"brand_name": "Dar Zitoun", "primary_color_hex": "#0F766E"})")));
    // One message, one signal. The counter then stays at 1 through the two refused messages below,
    // which is how the test knows that they changed nothing a view would need to redraw.
    QCOMPARE(f.changed.count(), 1);
    QCOMPARE(f.client.visualIdentity().brandName, QStringLiteral("Dar Zitoun"));
    QCOMPARE(f.client.visualIdentity().primaryColorHex, QStringLiteral("#0F766E"));
    QCOMPARE(f.client.storeName(), QStringLiteral("Dar Zitoun")); // no store name of its own yet

    // Unlike the snapshot's step, the event does not contain the failure: the dispatch drops it.
    f.peer.handleWsMessage(envelope(QStringLiteral("VISUAL_IDENTITY_UPDATED"),
                                    object(R"({"brand_name": "Autre", "carousel_interval_seconds": "5"})")));
    // The interval is a text, so the whole event is refused: the valid "Autre" beside it is not
    // taken and no signal is sent.
    QCOMPARE(f.changed.count(), 1);
    QCOMPARE(f.client.visualIdentity().brandName, QStringLiteral("Dar Zitoun"));
    QCOMPARE(f.log.linesStartingWith(kFailedLine).size(), 1);
    QVERIFY(f.log.linesStartingWith(kIdentityLine).isEmpty());

    // Only an object is an identity.
    f.peer.handleWsMessage(QStringLiteral(R"({"event": "VISUAL_IDENTITY_UPDATED", "payload": ["x"]})"));
    QCOMPARE(f.changed.count(), 1);
    QCOMPARE(f.client.visualIdentity().brandName, QStringLiteral("Dar Zitoun"));
}

void TstSnapshotStore::manifestReachesTheMediaCache_data() {
    QTest::addColumn<bool>("asEvent");
    QTest::newRow("snapshot's media_manifest") << false;
    QTest::newRow("identity event's media_manifest") << true;
}

// The manifest goes to the media cache, which fetches the files from the master register.
void TstSnapshotStore::manifestReachesTheMediaCache() {
    QFETCH(bool, asEvent);

    sim::MasterSimConfig config;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the real one is
    // read back from the simulator further down.
    config.port = 0;
    config.announce = false;
    sim::VeltaMasterSimulator simulator(config);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    const bj::object served = simulator.snapshot();
    // The manifest comes from the simulator's own snapshot, so the client is sent entries this
    // master knows. The pointer leads into `served`, which must stay alive and unchanged while it
    // is used.
    const bj::value* manifest = jr::find(served, "media_manifest");
    // An empty manifest would trigger no request, and the test would then fail only after the full
    // wait, with a misleading message.
    QVERIFY(manifest != nullptr && manifest->is_array() && !manifest->get_array().empty());

    Fixture f;
    // init() is a coroutine; waitFor runs an event loop until it has finished, so the peer is only
    // altered on a client that is ready.
    QCoro::waitFor(f.client.init());
    f.peer.masterIp() = QStringLiteral("127.0.0.1");
    f.peer.masterPort() = simulator.port();
    // The lease is issued for this very device id and written straight into the client together
    // with the address and port, which spares the test a pairing.
    f.peer.leaseToken() = simulator.issueLease(f.client.deviceId()).token;

    if (asEvent) {
        f.peer.handleWsMessage(
            envelope(QStringLiteral("VISUAL_IDENTITY_UPDATED"),
                     bj::object{{"brand_name", "Dar Zitoun"}, {"media_manifest", *manifest}}));
    } else {
        f.peer.applySnapshot(bj::object{{"media_manifest", *manifest}});
    }
    // The fetch runs on the event loop after the call above has returned, so the test waits up to
    // five seconds for a first request instead of checking at once.
    QTRY_VERIFY_WITH_TIMEOUT(!simulator.requests().isEmpty(), 5000);
    // Whatever has arrived by now must be a media request; a client that started to connect or
    // asked for a snapshot would show up here with its path.
    for (const sim::SimRequestRecord& request : simulator.requests()) {
        QVERIFY2(request.path.startsWith(QStringLiteral("/api/media/")), qPrintable(request.path));
    }
    // Ends the client while the simulator still exists. The fixture is declared after the
    // simulator, so it is also destroyed before it.
    f.client.dispose();
}

QTEST_GUILESS_MAIN(TstSnapshotStore)
#include "tst_snapshot_store.moc"

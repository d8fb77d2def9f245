// Snapshots: how each key folds into the store, what a failing step leaves behind; and, through the
// client, the standby address the failover keeps and the refresh over HTTP (character sets,
// rejections, time limits) with its fallback request on the live channel.

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/velta_satellite_client.h"
#include "store_fixture.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_canned_http_server.h"
#include "support_client.h"
#include "support_json.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::CannedHttpServer;
using velta::testing::CannedReply;
using velta::testing::CannedRequest;
using velta::testing::CurrencyGuard;
using velta::testing::FakePlatform;
using velta::testing::ids;
using velta::testing::labels;
using velta::testing::LogCapture;
using velta::testing::LoopbackChannel;
using velta::testing::names;
using velta::testing::object;
using velta::testing::sorted;

namespace {

namespace bj = boost::json;
namespace jr = json_readers;

// Log checks match on this prefix, so it must stay in step with the client's wording. If the two
// drift apart, the checks that expect one line fail, but those that expect none would pass without
// proving anything.
const QString kRefreshFailed = QStringLiteral("[VeltaSatelliteClient] HTTP snapshot refresh failed: ");

// The client, for the refresh over HTTP and what the failover keeps.
struct Fixture : velta::testing::ClientFixture {
    // The clock stands still at a time with a non-zero millisecond part, 19:30:05.250, so the
    // fallback request's timestamp can be compared as exact text, milliseconds included.
    Fixture()
        : ClientFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5, 250))) {}
};

// The store alone, for how each key folds in.
struct StoreCase : velta::testing::StoreFixture {
    // The thresholds are constructor arguments so that a row of thresholds_data can choose the
    // values a snapshot then changes or keeps.
    explicit StoreCase(int warningMinutes = kKdsDefaultWarningMinutes,
                       int urgentMinutes = kKdsDefaultUrgentMinutes)
        : StoreFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5, 250)), warningMinutes, urgentMinutes) {}
};

} // namespace

// Qt Test runs each slot that has a matching _data slot once per table row. Each test body builds
// its own fixture, so rows and tests don't depend on what an earlier one left in a store or
// client.
class TstSnapshot : public QObject {
    Q_OBJECT

private slots:
    void thresholds_data();
    void thresholds();
    void paidBadge_data();
    void paidBadge();
    void stepsBeforeAFailureStayApplied_data();
    void stepsBeforeAFailureStayApplied();
    void wrongShapesCountAsAbsent();
    void storeNameCurrencyAndTime();
    void standbyUrl_data();
    void standbyUrl();
    void categories_data();
    void categories();
    void kitchenOrdersReplaceTheListAndPruneReadyTables();

    void refreshOverHttp_data();
    void refreshOverHttp();
    void refreshSendsTheAuthenticationHeaders();
    void rejectionGoesToTheRejectionHandling_data();
    void rejectionGoesToTheRejectionHandling();
    void unreachableMasterFallsBackToTheChannel_data();
    void unreachableMasterFallsBackToTheChannel();
    void withoutAddressOrChannel();
    void demoModeOnlyStampsTheTime();
    void disposedDuringTheRequestChangesNothing();
};

// A number is cut to a whole number first. A result below 1 counts as no value; otherwise the
// warning is capped at 120 and the urgent threshold is kept between the current warning and 240.
// Null keeps the old value, while a text or a list throws.
void TstSnapshot::thresholds_data() {
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<int>("warningBefore");
    QTest::addColumn<int>("urgentBefore");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("urgent");
    QTest::addColumn<bool>("fails");

    QTest::newRow("warning capped at 120")
        << R"({"kds_warning_minutes": 300})" << 8 << 130 << 120 << 130 << false;
    QTest::newRow("warning 0 keeps the value")
        << R"({"kds_warning_minutes": 0})" << 9 << 15 << 9 << 15 << false;
    QTest::newRow("warning negative keeps the value")
        << R"({"kds_warning_minutes": -5})" << 9 << 15 << 9 << 15 << false;
    // 7.9 becomes 7. The store starts at 8, so rounding instead of cutting would give 8 and the
    // row would fail.
    QTest::newRow("warning truncated") << R"({"kds_warning_minutes": 7.9})" << 8 << 15 << 7 << 15 << false;
    // The check for values below one comes after the cut: 0.9 becomes 0 and is ignored like a
    // plain 0, so 8 stays.
    QTest::newRow("warning below one after truncation")
        << R"({"kds_warning_minutes": 0.9})" << 8 << 15 << 8 << 15 << false;
    QTest::newRow("warning null keeps the value")
        << R"({"kds_warning_minutes": null})" << 9 << 15 << 9 << 15 << false;
    QTest::newRow("warning as text fails")
        << R"({"kds_warning_minutes": "10"})" << 8 << 15 << 8 << 15 << true;
    // 1e300 doesn't fit an int, and converting such a double is undefined in C++, so the limit has
    // to be applied before the conversion. The result is the cap, 120.
    QTest::newRow("warning huge") << R"({"kds_warning_minutes": 1e300})" << 8 << 15 << 120 << 15 << false;
    // 5 lies under the current warning of 8, so the urgent threshold drops from 15 only as far as
    // 8.
    QTest::newRow("urgent raised to the warning")
        << R"({"kds_urgent_minutes": 5})" << 8 << 15 << 8 << 8 << false;
    QTest::newRow("urgent capped at 240") << R"({"kds_urgent_minutes": 500})" << 8 << 15 << 8 << 240 << false;
    // The warning is stored first, so the lower bound for the urgent threshold is the new 30 and
    // not the old 8: the 10 sent becomes 30.
    QTest::newRow("urgent raised to the new warning")
        << R"({"kds_warning_minutes": 30, "kds_urgent_minutes": 10})" << 8 << 15 << 30 << 30 << false;
    // The lower bound is applied only when the urgent key is sent. A snapshot with the warning
    // alone can therefore leave the urgent threshold below it, here 15 under 20.
    QTest::newRow("urgent absent stays under a grown warning")
        << R"({"kds_warning_minutes": 20})" << 8 << 15 << 20 << 15 << false;
    QTest::newRow("urgent 0 keeps the value")
        << R"({"kds_urgent_minutes": 0})" << 8 << 15 << 8 << 15 << false;
    // The failure is not rolled back: the warning is already 12 when the urgent text throws, and
    // the urgent threshold keeps its 15.
    QTest::newRow("urgent as text fails after the warning")
        << R"({"kds_warning_minutes": 12, "kds_urgent_minutes": "20"})" << 8 << 15 << 12 << 15 << true;
    QTest::newRow("urgent as a list fails")
        << R"({"kds_urgent_minutes": [20]})" << 8 << 15 << 8 << 15 << true;
}

void TstSnapshot::thresholds() {
    QFETCH(QString, snapshot);
    QFETCH(int, warningBefore);
    QFETCH(int, urgentBefore);
    QFETCH(int, warning);
    QFETCH(int, urgent);
    QFETCH(bool, fails);

    StoreCase f(warningBefore, urgentBefore);
    if (fails) {
        // The macro swallows the expected exception, so the two comparisons at the end also run
        // for failing rows and show what the aborted snapshot left in the store.
        QVERIFY_THROWS_EXCEPTION(RecordParseError, f.store.applySnapshot(object(snapshot)));
    } else {
        f.store.applySnapshot(object(snapshot));
    }
    QCOMPARE(f.store.kdsWarningMinutes(), warning);
    QCOMPARE(f.store.kdsUrgentMinutes(), urgent);
}

// The presence of the key decides here, not its type: null and the text "true" both switch the
// badge off, whereas a null threshold keeps its old value. Only a missing key leaves the badge as
// it was.
void TstSnapshot::paidBadge_data() {
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("null turns it off") << R"({"show_paid_badge_on_kds": null})" << true << false;
    QTest::newRow("1 turns it on") << R"({"show_paid_badge_on_kds": 1})" << false << true;
    QTest::newRow("true turns it on") << R"({"show_paid_badge_on_kds": true})" << false << true;
    QTest::newRow("the text true is not true") << R"({"show_paid_badge_on_kds": "true"})" << true << false;
    QTest::newRow("0 turns it off") << R"({"show_paid_badge_on_kds": 0})" << true << false;
    QTest::newRow("absent keeps it on") << R"({"store_name": "Chez Lina"})" << true << true;
    QTest::newRow("absent keeps it off") << R"({})" << false << false;
}

void TstSnapshot::paidBadge() {
    QFETCH(QString, snapshot);
    QFETCH(bool, before);
    QFETCH(bool, after);
    StoreCase f;
    // The starting value is set through a snapshot as well, and checked, so the rows that expect
    // no change really start from the state they name.
    f.store.applySnapshot(bj::object{{"show_paid_badge_on_kds", before}});
    QCOMPARE(f.store.showPaidBadgeOnKds(), before);
    f.store.applySnapshot(object(snapshot));
    QCOMPARE(f.store.showPaidBadgeOnKds(), after);
}

// The number says how many of the eight listed results must be in place after the failure. With a
// bad warning only the name and the currency are, hence 2; the kiosk reset is read between the
// badge and the products, hence 5.
void TstSnapshot::stepsBeforeAFailureStayApplied_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("badValue");
    QTest::addColumn<int>("appliedStages"); // of: name, currency, warning, urgent, badge, products,
                                            // categories, tickets

    QTest::newRow("warning threshold as text") << "kds_warning_minutes"
                                               << R"("10")" << 2;
    QTest::newRow("urgent threshold as text") << "kds_urgent_minutes"
                                              << R"("20")" << 3;
    QTest::newRow("kiosk reset as text") << "kiosk_auto_reset_seconds"
                                         << R"("30")" << 5;
    // The first ticket is valid and the second is not. The count of 7 shows that the valid one
    // isn't kept on its own: the ticket list changes as a whole or not at all.
    QTest::newRow("ticket with a text guest count")
        << "kitchen_orders"
        << R"([{"id": "k9"}, {"id": "k8", "guest_count": "2"}])" << 7;
    // Combo menus and pricing rules are read after the tickets, so a bad value in either leaves
    // the eight checked results in place.
    QTest::newRow("combo menu with a text price") << "combo_menus"
                                                  << R"([{"id": "m1", "price_ttc": "9"}])" << 8;
    QTest::newRow("pricing rule with a text priority") << "pricing_rules"
                                                       << R"([{"id": "r1", "priority": "x"}])" << 8;
}

void TstSnapshot::stepsBeforeAFailureStayApplied() {
    QFETCH(QString, key);
    QFETCH(QString, badValue);
    QFETCH(int, appliedStages);

    StoreCase f;
    KitchenOrder old;
    old.id = QStringLiteral("old");
    // This older ticket makes an untouched list distinguishable from one that was emptied before
    // the failure.
    f.store.tickets().reset({old});
    bj::object snapshot = object(QStringLiteral(R"({
        "store_name": "Chez Lina", "currency_symbol": "€", "kds_warning_minutes": 12, "kds_urgent_minutes": 20,
        "show_paid_badge_on_kds": false, "kiosk_auto_reset_seconds": 30,
        "products": [{"id": 1, "label": "Tajine", "category": "Plats"}],
        "categories": [{"name": "Plats", "display_order": 1}],
        "kitchen_orders": [{"id": "k1"}], "combo_menus": [{"id": "m1"}], "pricing_rules": [{"id": "r1"}]})"));
    // The snapshot is valid until this line replaces one key's value with the bad one. The row's
    // text is itself JSON, so "10" with its quotes becomes a string and not a number.
    snapshot[key.toStdString()] = *jr::parseJson(badValue);

    QVERIFY_THROWS_EXCEPTION(RecordParseError, f.store.applySnapshot(snapshot));
    // The time is set before the first step that can fail, so even the earliest bad key leaves a
    // new time behind.
    QVERIFY(f.store.lastSnapshotAt().has_value());
    // The entries follow the order in which the store applies its steps, and their position is
    // what the row's number counts. A step that moves in the store has to move here too, and a
    // value sent for a step that may be skipped must differ from what a new store holds.
    const QList<bool> applied{
        f.store.storeNameField() == QStringLiteral("Chez Lina"),
        f.store.currencySymbol() == QStringLiteral("€"),
        f.store.kdsWarningMinutes() == 12,
        f.store.kdsUrgentMinutes() == 20,
        !f.store.showPaidBadgeOnKds(),
        labels(f.store.products()) == QStringList{"Tajine"},
        names(f.store.categories()) == QStringList{"Plats"},
        ids(f.store.kitchenOrders()) == QStringList{"k1"},
    };
    // Both directions are checked. With 5, stages 0 to 4 must be applied and stages 5 to 7 must
    // not be.
    for (qsizetype stage = 0; stage < applied.size(); ++stage) {
        QVERIFY2(applied.at(stage) == (stage < appliedStages),
                 qPrintable(QStringLiteral("stage %1").arg(stage)));
    }
    // The loop only shows that k1 is not the list. This also rules out an empty or half-filled
    // one.
    if (appliedStages < 8) {
        QCOMPARE(ids(f.store.kitchenOrders()), QStringList{"old"});
    }
}

// A key whose value has the wrong shape is skipped like a missing one, and is no failure.
void TstSnapshot::wrongShapesCountAsAbsent() {
    StoreCase f;
    f.seedCategories(QStringLiteral(R"([{"name": "Desserts"}])"), {});
    // A list of texts that are all blank leaves the names empty, and the products do not fill them.
    f.store.applySnapshot(
        object(R"({"products": [{"label": "Thé", "category": "Boissons"}], "categories": [" "]})"));
    // An empty list of names is needed for the next snapshot, because names are taken from the
    // products only while none are known.
    QVERIFY(f.store.categoryNames().isEmpty());
    f.store.tickets().reset({KitchenOrder::fromMap(object(R"({"id": "k1"})"))});
    // The categories value is a text, so it counts as absent and the names are filled from the
    // product that the first snapshot stored. In the first snapshot a real list was present, and
    // that kept the products from filling them.
    f.store.applySnapshot(object(
        R"({"products": "Tajine", "kitchen_orders": {"id": "k2"}, "categories": "Boissons", "combo_menus": 3,
            "standby_secondary_host_url": null})"));
    QCOMPARE(labels(f.store.products()), QStringList{"Thé"});
    QCOMPARE(ids(f.store.kitchenOrders()), QStringList{"k1"});
    QCOMPARE(names(f.store.categories()), QStringList{"Desserts"});
    QCOMPARE(f.store.categoryNames(), QStringList{"Boissons"}); // filled from the products
}

void TstSnapshot::storeNameCurrencyAndTime() {
    StoreCase f;
    f.store.setStoreName(QStringLiteral("Avant"));
    // An empty snapshot still counts as received: it sets the time and leaves the name alone.
    f.store.applySnapshot({});
    QCOMPARE(f.store.lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
    QCOMPARE(f.store.storeNameField(), QStringLiteral("Avant"));

    *f.clock = f.clock->addSecs(90);
    // A name or symbol made only of blanks is treated as not sent, so it can't wipe the earlier
    // value.
    f.store.applySnapshot(object(R"({"store_name": "  ", "currency_symbol": "\t"})"));
    // The clock has moved on by 90 seconds, so the time left by the first snapshot would not pass
    // here.
    QCOMPARE(f.store.lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
    QCOMPARE(f.store.storeNameField(), QStringLiteral("Avant"));
    QCOMPARE(f.store.currencySymbol(), f.currency.saved);

    f.store.applySnapshot(object(R"({"store_name": " Chez Lina ", "currency_symbol": " € "})"));
    QCOMPARE(f.store.storeNameField(), QStringLiteral("Chez Lina"));
    QCOMPARE(f.store.currencySymbol(), QStringLiteral("€"));
    // The symbol is also reachable without a store, through a static function. A snapshot
    // therefore changes state shared by the whole process, not just this store.
    QCOMPARE(VeltaCurrency::currentSymbol(), QStringLiteral("€"));
}

// An address is reduced to scheme, host and port, with http and 8089 filled in where they are
// missing. The client keeps the standby both on its own and as an entry of the failover list, and
// the rows check that the two change together.
void TstSnapshot::standbyUrl_data() {
    QTest::addColumn<QString>("standbyBefore"); // empty: none
    QTest::addColumn<QStringList>("listBefore");
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QString>("standbyAfter");
    QTest::addColumn<QStringList>("listAfter");

    const QString a = QStringLiteral("http://10.0.0.9:8089");
    const QString other = QStringLiteral("http://10.0.0.5:8089");
    QTest::newRow("first standby is normalised and appended")
        << "" << QStringList{other} << R"({"standby_secondary_host_url": " 10.0.0.9 "})" << a
        << QStringList{other, a};
    // The old standby's entry is removed and the new one goes to the end, behind the other
    // address. An explicit scheme and port are kept, and the path /api is dropped.
    QTest::newRow("a new address replaces the old entry")
        << a << QStringList{a, other} << R"({"standby_secondary_host_url": "https://10.0.0.7:9443/api"})"
        << "https://10.0.0.7:9443" << QStringList{other, "https://10.0.0.7:9443"};
    // A null that is sent differs from a missing key: it removes the standby and its entry, while
    // the other address stays.
    QTest::newRow("null forgets the standby")
        << a << QStringList{other, a} << R"({"standby_secondary_host_url": null})"
        << "" << QStringList{other};
    // Port 0 can't be connected to, so this address is handled like null. The standby was the only
    // entry, and the list ends up empty.
    QTest::newRow("an unusable address forgets it too")
        << a << QStringList{a} << R"({"standby_secondary_host_url": "http://10.0.0.9:0"})"
        << "" << QStringList{};
    QTest::newRow("the same address again is not doubled")
        << a << QStringList{other, a} << R"({"standby_secondary_host_url": "10.0.0.9:8089"})" << a
        << QStringList{other, a};
    // The entry is already in the list, so it only becomes the standby and no second one is added.
    QTest::newRow("already listed without being the standby")
        << "" << QStringList{a} << R"({"standby_secondary_host_url": "http://10.0.0.9"})" << a
        << QStringList{a};
    QTest::newRow("absent key changes nothing")
        << a << QStringList{other, a} << R"({})" << a << QStringList{other, a};
}

void TstSnapshot::standbyUrl() {
    QFETCH(QString, standbyBefore);
    QFETCH(QStringList, listBefore);
    QFETCH(QString, snapshot);
    QFETCH(QString, standbyAfter);
    QFETCH(QStringList, listAfter);

    Fixture f;
    // The peer hands out references to the client's own fields, so the state before the snapshot
    // is written directly instead of being built up by earlier snapshots.
    f.peer.standbyUrl() = standbyBefore.isEmpty() ? std::nullopt : std::optional<QString>(standbyBefore);
    f.peer.failoverUrls() = listBefore;
    f.peer.applySnapshot(object(snapshot));
    QCOMPARE(f.peer.standbyUrl(),
             standbyAfter.isEmpty() ? std::nullopt : std::optional<QString>(standbyAfter));
    QCOMPARE(f.peer.failoverUrls(), listAfter);
}

// Two results are kept apart: the plain names, trimmed and without doubles, and the category
// records, which come only from objects in the list.
void TstSnapshot::categories_data() {
    QTest::addColumn<QStringList>("namesBefore");
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("categories");

    // This is the record that the test body seeds. Rows whose snapshot holds no category object
    // expect it unchanged.
    const QStringList previous{"Ancienne"};
    QTest::newRow("texts and objects, objects by display order")
        << QStringList{"Vieux"} << R"({"categories": ["Boissons", {"name": "Plats", "display_order": 2},
                              {"name": "Boissons", "display_order": 1}]})"
        << QStringList{"Boissons", "Plats"} << QStringList{"Boissons", "Plats"};
    // A list with no objects changes the names but leaves the records alone. The number, the null
    // and the nested list are passed over without failing the snapshot.
    QTest::newRow("texts trimmed, blanks, doubles and other values skipped")
        << QStringList{"Vieux"}
        << R"({"categories": ["  Entrées ", "Entrées", "", 12, null, ["x"], "Plats"]})"
        << QStringList{"Entrées", "Plats"} << previous;
    // An empty list is an answer and clears the names; a missing list would have kept them.
    QTest::newRow("empty list empties the names, keeps the categories")
        << QStringList{"Vieux"} << R"({"categories": []})" << QStringList{} << previous;
    // The records are ordered 0, 1, 1, 3, and the two with order 1 must stay in the order sent, so
    // the sort has to be stable. The records keep blank, untrimmed and repeated names; the list of
    // names does not.
    QTest::newRow("equal orders keep their order, blank names are not listed")
        << QStringList{}
        << R"({"categories": [{"name": "Desserts", "display_order": 3}, {"name": " Plats ", "display_order": 1},
                              {"name": "", "display_order": 1}, {"name": "Desserts", "display_order": 0}]})"
        << QStringList{"Desserts", "Plats"} << QStringList{"Desserts", " Plats ", "", "Desserts"};
    // Boissons is trimmed and listed once although two products carry it. Pain has no category and
    // is listed under Général.
    QTest::newRow("no list: names from the products, once")
        << QStringList{} << R"({"products": [{"label": "Thé", "category": " Boissons "}, {"label": "Pain"},
                            {"label": "Café", "category": "Boissons"}, {"label": "Eau", "category": "  "}]})"
        << QStringList{"Boissons", "Général"} << previous;
    QTest::newRow("no list and names known: kept")
        << QStringList{"Vieux"} << R"({"products": [{"label": "Thé", "category": "Boissons"}]})"
        << QStringList{"Vieux"} << previous;
}

void TstSnapshot::categories() {
    QFETCH(QStringList, namesBefore);
    QFETCH(QString, snapshot);
    QFETCH(QStringList, names);
    QFETCH(QStringList, categories);

    StoreCase f;
    f.seedCategories(QStringLiteral(R"([{"name": "Ancienne", "display_order": 4}])"), namesBefore);
    f.store.applySnapshot(object(snapshot));
    QCOMPARE(f.store.categoryNames(), names);
    // The fetched column is a local variable called names and hides the helper function of that
    // name, so the call needs the leading colons.
    QCOMPARE(::names(f.store.categories()), categories);
}

void TstSnapshot::kitchenOrdersReplaceTheListAndPruneReadyTables() {
    StoreCase f;
    f.store.tickets().reset(
        {KitchenOrder::fromMap(object(R"({"id": "gone", "status": "ready", "table_id": "T4"})"))});
    // The waiters' alert marks a table without touching a ticket.
    for (const char* table : {"T1", "T2", "T3", "T4", "T5"}) {
        // Five tables are marked ready without any ticket behind the marks, except T4, whose ready
        // ticket the next snapshot removes.
        f.store.tickets().applyWaiterTableReadyAlert(bj::object{{"table_id", table}});
    }
    // Of the marks, T1 stays because of its ready ticket, and T3 because "pret" counts as ready
    // and its table is trimmed. T2 is only being prepared, and T4 and T5 have no ticket in the new
    // list. T6 has a ready ticket but no mark and gets none. The entries that are not objects are
    // skipped.
    f.store.applySnapshot(object(R"({"kitchen_orders": [
        {"id": "k1", "status": "ready", "table_id": "T1"}, "k0", 7,
        {"id": "k2", "status": "preparing", "table_id": "T2"},
        {"id": "k3", "status": "pret", "table_id": " T3 "},
        {"id": "k4", "status": "ready"},
        {"id": "k5", "status": "ready", "table_id": "T6"}]})"));
    QCOMPARE(ids(f.store.kitchenOrders()), (QStringList{"k1", "k2", "k3", "k4", "k5"}));
    QCOMPARE(sorted(f.store.readyTableIds()), (QStringList{"T1", "T3"})); // pruned, never added
    // A ticket without its own time is timed at the snapshot.
    QCOMPARE(f.store.kitchenOrders().at(0).createdAt, *f.clock);

    // An empty list is a valid list and clears the tickets, and with them the last ready marks. A
    // missing or misshapen key would have kept both.
    f.store.applySnapshot(object(R"({"kitchen_orders": []})"));
    QVERIFY(f.store.kitchenOrders().isEmpty());
    QVERIFY(f.store.readyTableIds().isEmpty());
}

namespace {

// A client pointed at a canned master register on loopback, holding a lease, with its live channel open.
struct RefreshFixture : Fixture {
    // Callers must check the result before refreshing. Both ways of asking, HTTP and the live
    // channel, are open afterwards, so a test can tell which one the client chose.
    bool start() {
        if (!server.listen() || !channel.connect(peer)) {
            return false;
        }
        peer.masterIp() = QStringLiteral("127.0.0.1");
        // The port is read after listen() has succeeded, so the client is pointed at the running
        // server.
        peer.masterPort() = server.port();
        // The lease is a distinctive text so that tests can look for it in the request header and
        // make sure it is absent from the log.
        peer.leaseToken() = QStringLiteral("bail-secret-4242");
        // A refresh that applies no name leaves this one in place, which is how the tests
        // recognise that nothing was taken over.
        peer.setStoreName(QStringLiteral("Avant"));
        return true;
    }
    // Waiting runs the event loop, so the canned server and the channel in this same process can
    // do their part before the call returns.
    void refresh() { QCoro::waitFor(client.refreshSnapshot()); }
    // The channel is asynchronous: give a request sent just now the time to arrive.
    QStringList channelRequests() {
        // The wait has a fixed length instead of ending at the first message, because some callers
        // check that nothing arrives.
        QTest::qWait(30);
        return channel.received;
    }

    CannedHttpServer server;
    LoopbackChannel channel;
};

} // namespace

// Applied and stamped are separate columns because a snapshot can fail after its time was set.
// Applied also decides whether listeners are notified and whether the channel is asked.
void TstSnapshot::refreshOverHttp_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("failureLogged");
    QTest::addColumn<bool>("stamped");

    const QByteArray json = "application/json";
    // The outer store name must lose: once there is an inner object, only that is read.
    QTest::newRow("inner snapshot only")
        << 200 << json << QByteArray(R"({"success": true, "store_name": "Dehors",
                                                          "snapshot": {"store_name": "Café Brûlé"}})")
        << "Café Brûlé" << true << false << true;
    QTest::newRow("whole object when there is no inner one")
        << 200 << json << QByteArray(R"({"store_name": "Chez Lina"})") << "Chez Lina" << true << false
        << true;
    QTest::newRow("whole object when the inner one is not an object")
        << 200 << json << QByteArray(R"({"store_name": "Chez Lina", "snapshot": [1]})") << "Chez Lina" << true
        << false << true;
    // Status 200 is enough for success. A body that isn't JSON counts as an empty snapshot, so the
    // time is set and listeners are notified, but the name stays.
    QTest::newRow("not JSON applies an empty snapshot")
        << 200 << QByteArray("text/html") << QByteArray("<html>oups</html>") << "Avant" << true << false
        << true;
    // The byte E9 is é in ISO-8859-1 and would not be valid UTF-8 at this place, so the row passes
    // only if the named charset is used.
    QTest::newRow("named charset") << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                   << QByteArray("{\"store_name\": \"Caf\xe9\"}") << "Café" << true << false
                                   << true;
    QTest::newRow("quoted UTF-8 charset")
        << 200 << QByteArray("application/json; charset=\"UTF-8\"") << QByteArray(R"({"store_name": "Café"})")
        << "Café" << true << false << true;
    QTest::newRow("JSON without charset is UTF-8")
        << 200 << json << QByteArray(R"({"store_name": "Café"})") << "Café" << true << false << true;
    // In UTF-8, é is the two bytes C3 A9. Read as Latin-1 they become the two characters Ã and ©,
    // which is the name expected here.
    QTest::newRow("other types without charset are Latin-1")
        << 200 << QByteArray("text/plain") << QByteArray(R"({"store_name": "Café"})") << "CafÃ©" << true
        << false << true;
    // Only application/json itself defaults to UTF-8, not every type that mentions JSON.
    QTest::newRow("text/json without charset is Latin-1")
        << 200 << QByteArray("text/json") << QByteArray(R"({"store_name": "Café"})") << "CafÃ©" << true
        << false << true;
    QTest::newRow("problem+json without charset is Latin-1")
        << 200 << QByteArray("application/problem+json") << QByteArray(R"({"store_name": "Café"})") << "CafÃ©"
        << true << false << true;
    // The type is compared without regard to case, and the blank before the semicolon doesn't
    // count as part of it.
    QTest::newRow("JSON with another parameter is UTF-8")
        << 200 << QByteArray("Application/JSON ; foo=1") << QByteArray(R"({"store_name": "Café"})") << "Café"
        << true << false << true;
    // A charset that is named but unknown leads to Latin-1 even for application/json; the UTF-8
    // default holds only when no charset is named.
    QTest::newRow("unknown charset is Latin-1")
        << 200 << QByteArray("application/json; charset=klingon") << QByteArray(R"({"store_name": "Café"})")
        << "CafÃ©" << true << false << true;
    QTest::newRow("byte-order mark before UTF-8 JSON")
        << 200 << json << QByteArray("\xEF\xBB\xBF{\"store_name\": \"Caf\xC3\xA9\"}") << "Café" << true
        << false << true;
    // A no-break space, a vertical tab and a form feed are not whitespace in JSON, so they have to
    // be trimmed before parsing or the body would count as not JSON.
    QTest::newRow("text blanks around the JSON are trimmed")
        << 200 << json << QByteArray("\xC2\xA0\v{\"store_name\": \"Chez Lina\"}\f\n") << "Chez Lina" << true
        << false << true;
    QTest::newRow("not JSON in a JSON answer applies an empty snapshot")
        << 200 << json << QByteArray("oups") << "Avant" << true << false << true;
    // Unlike text that doesn't parse, bytes that can't be decoded are a failure: it is logged, no
    // time is set and the channel is asked.
    QTest::newRow("bytes that are not UTF-8 fail")
        << 200 << json << QByteArray("{\"store_name\": \"Caf\xe9\"}") << "Avant" << false << true << false;
    // The name and the time are already set when the warning threshold throws. Listeners are not
    // notified, and the channel is asked for a new snapshot.
    QTest::newRow("failing step keeps the earlier ones, no notification")
        << 200 << json << QByteArray(R"({"store_name": "Chez Lina", "kds_warning_minutes": "dix"})")
        << "Chez Lina" << false << true << true;
    // For a status like 500 or 404 the body is ignored, even a usable one. No failure line is
    // logged, but the channel is still asked.
    QTest::newRow("server error") << 500 << json << QByteArray(R"({"store_name": "Chez Lina"})") << "Avant"
                                  << false << false << false;
    QTest::newRow("not found") << 404 << json << QByteArray("{}") << "Avant" << false << false << false;
}

// 200 applies and notifies; anything that does not end in an applied snapshot asks on the live channel.
void TstSnapshot::refreshOverHttp() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, storeName);
    QFETCH(bool, applied);
    QFETCH(bool, failureLogged);
    QFETCH(bool, stamped);

    RefreshFixture f;
    QVERIFY(f.start());
    f.server.handler = [&](const CannedRequest&) { return CannedReply{status, contentType, body}; };
    f.refresh();

    QCOMPARE(f.client.storeName(), storeName);
    QCOMPARE(f.changed.count(), applied ? 1 : 0);
    QCOMPARE(f.log.linesStartingWith(kRefreshFailed).size(), failureLogged ? 1 : 0);
    const QStringList asked = f.channelRequests();
    // The channel is a replacement and not an addition: a refresh that was applied must not ask a
    // second time.
    QCOMPARE(asked.size(), applied ? 0 : 1);
    if (!applied) {
        QCOMPARE(jr::parseJson(asked.first())->as_object().at("event"), bj::value("SNAPSHOT_SYNC"));
    }
    QCOMPARE(f.client.lastSnapshotAt().has_value(), stamped); // a failing step comes after the stamp
    // One refresh makes one HTTP request; a failure leads to the channel, not to another attempt.
    QCOMPARE(f.server.requests.size(), 1);
}

void TstSnapshot::refreshSendsTheAuthenticationHeaders() {
    RefreshFixture f;
    QVERIFY(f.start());
    f.server.handler = [](const CannedRequest&) { return CannedReply{200, "application/json", "{}"}; };
    f.refresh();

    QCOMPARE(f.server.requests.size(), 1);
    const CannedRequest& request = f.server.requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/api/snapshot"));
    QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
    QCOMPARE(request.header("X-Velta-Device-Id"), std::optional<QByteArray>(f.client.deviceId().toUtf8()));
    QCOMPARE(request.header("X-Velta-App-Type"), std::optional<QByteArray>("kds"));
    QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer bail-secret-4242"));
    // The lease has just been sent as the bearer token, and it must not show up in the log.
    QVERIFY(!f.log.contains(QStringLiteral("bail-secret-4242")));
}

void TstSnapshot::rejectionGoesToTheRejectionHandling_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("errorCode");

    QTest::newRow("401 revoked") << 401 << QByteArray(R"({"error_code": "DEVICE_REVOKED"})")
                                 << int(SatelliteConnectionState::revoked) << "DEVICE_REVOKED";
    // The code arrives in lower case and is reported in upper case.
    QTest::newRow("403 pairing") << 403
                                 << QByteArray(R"({"error_code": "pairing_required", "message": "Code ?"})")
                                 << int(SatelliteConnectionState::pairingRequired) << "PAIRING_REQUIRED";
    // Without a body the error code is built from the status, giving HTTP_403, and the client ends
    // up merely disconnected, neither revoked nor asked to pair.
    QTest::newRow("403 without a body")
        << 403 << QByteArray() << int(SatelliteConnectionState::disconnected) << "HTTP_403";
}

// A rejected lease is the rejection handling's business: no snapshot applied, nothing asked on the
// channel.
void TstSnapshot::rejectionGoesToTheRejectionHandling() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, state);
    QFETCH(QString, errorCode);

    RefreshFixture f;
    QVERIFY(f.start());
    // Starting from connected makes each expected state a real change, including disconnected in
    // the last row.
    f.peer.connectionStateField() = SatelliteConnectionState::connected;
    f.server.handler = [&](const CannedRequest&) { return CannedReply{status, "application/json", body}; };
    f.refresh();

    QCOMPARE(int(f.client.connectionState()), state);
    QCOMPARE(f.client.lastErrorCode(), std::optional<QString>(errorCode));
    QVERIFY(!f.client.lastSnapshotAt().has_value());
    QVERIFY(f.log.linesStartingWith(kRefreshFailed).isEmpty());
    // This is the difference from a 500 or 404, after which the channel is asked.
    QVERIFY(f.channelRequests().isEmpty());
}

void TstSnapshot::unreachableMasterFallsBackToTheChannel_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("time limit") << false;
    QTest::newRow("connection refused") << true;
}

// The fallback request names this display and carries the local time with milliseconds, no zone.
void TstSnapshot::unreachableMasterFallsBackToTheChannel() {
    QFETCH(bool, refused);

    RefreshFixture f;
    QVERIFY(f.start());
    VeltaSatelliteClient::Timings timings;
    // The short limit must be set before the refresh starts, so that the row whose server stays
    // silent ends quickly.
    timings.requestTimeout = 150ms;
    f.client.setTimings(timings);
    f.server.handler = [](const CannedRequest&) { return std::optional<CannedReply>(); }; // never answers
    // This row fails at connecting, so the handler is not reached and the time limit plays no
    // part.
    if (refused) {
        f.peer.masterPort() = CannedHttpServer::closedPort();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    f.refresh();
    // The bound is far above the 150 ms limit, so a slow machine passes while a refresh that
    // ignores the limit does not.
    QVERIFY(elapsed.elapsed() < 5000);

    QCOMPARE(f.log.linesStartingWith(kRefreshFailed).size(), 1);
    QVERIFY(!f.log.contains(QStringLiteral("bail-secret-4242")));
    QCOMPARE(f.changed.count(), 0);
    const QStringList asked = f.channelRequests();
    QCOMPARE(asked.size(), 1);
    const bj::object request = jr::parseJson(asked.first())->as_object();
    // Boost.JSON compares objects without regard to the order of their keys, so this checks the
    // content only; the key order is checked separately below.
    QCOMPARE(request, (bj::object{{"event", "SNAPSHOT_SYNC"},
                                  {"device_id", jr::toJsonValue(f.client.deviceId())},
                                  {"timestamp", "2024-05-01T19:30:05.250"}}));
    QStringList keys;
    for (const auto& entry : request) {
        keys.append(jr::toQString(std::string_view(entry.key())));
    }
    QCOMPARE(keys, (QStringList{"event", "device_id", "timestamp"}));
}

void TstSnapshot::withoutAddressOrChannel() {
    {
        // No master register address: straight to the channel.
        Fixture f;
        // Declared after the fixture, the channel is destroyed before the client it is connected
        // to.
        LoopbackChannel channel;
        QVERIFY(channel.connect(f.peer));
        QCoro::waitFor(f.client.refreshSnapshot());
        QTRY_COMPARE(channel.received.size(), 1);
        QVERIFY(f.log.lines().isEmpty());
    }
    // Neither an address that answers nor a channel: nothing at all, and nothing shown.
    RefreshFixture f;
    // start() would also open the channel, so the server and the address are set up by hand here.
    QVERIFY(f.server.listen());
    f.peer.masterIp() = QStringLiteral("127.0.0.1");
    f.peer.masterPort() = f.server.port();
    f.server.handler = [](const CannedRequest&) { return CannedReply{503, "application/json", "{}"}; };
    f.refresh();
    // This shows that the HTTP attempt was made. Its 503 would normally lead to the channel; with
    // none open the refresh just ends, without a notification or a time.
    QCOMPARE(f.server.requests.size(), 1);
    QCOMPARE(f.changed.count(), 0);
    QVERIFY(!f.client.lastSnapshotAt().has_value());
}

void TstSnapshot::demoModeOnlyStampsTheTime() {
    RefreshFixture f;
    QVERIFY(f.start());
    // The server and the channel are both ready, so the empty request lists below show that demo
    // mode used neither, not that neither was available.
    f.peer.isDemoMode() = true;
    f.refresh();
    QCOMPARE(f.client.lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
    QCOMPARE(f.changed.count(), 1);
    QVERIFY(f.server.requests.isEmpty());
    QVERIFY(f.channelRequests().isEmpty());
}

// The answer that is still on its way when the client goes is dropped with the aborted request, and
// the refresh ends instead of waiting forever.
void TstSnapshot::disposedDuringTheRequestChangesNothing() {
    RefreshFixture f;
    QVERIFY(f.start());
    f.server.handler = [](const CannedRequest&) { return std::optional<CannedReply>(); };
    bool finished = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // variable that lives until the coroutine has finished. Calling a temporary lambda would leave
    // them dangling after the first suspension.
    auto refresh = [&]() -> QCoro::Task<void> {
        co_await f.client.refreshSnapshot();
        finished = true;
    };
    QCoro::Task<void> running = refresh();
    // The client may go only once the server holds the request; disposing earlier would not test
    // an answer that is still on its way.
    QTRY_COMPARE(f.server.heldCount(), 1);
    f.client.dispose();
    QTRY_VERIFY(finished);
    f.server.releaseHeld({200, "application/json", R"({"store_name": "Trop tard"})"});
    // The short wait gives the late answer the chance to be applied wrongly before the checks run.
    QTest::qWait(20);
    QCOMPARE(f.client.storeName(), QStringLiteral("Avant"));
    QVERIFY(!f.client.lastSnapshotAt().has_value());
    // A request ended by disposing the client is not reported as a failed refresh.
    QVERIFY(f.log.linesStartingWith(kRefreshFailed).isEmpty());
}

// The tests get an application object with an event loop, which the sockets and timers need, but
// no graphical one, so they run without a display.
QTEST_GUILESS_MAIN(TstSnapshot)
#include "tst_snapshot.moc"

// Catalogue, stock and order-calling events: out-of-stock marks, stock and price changes, modifier
// groups, the waiters' "table ready" alert and the order-calling update, applied by the store; and,
// through the whole client, the refresh a stock event asks for, the client's announcement of a
// stand-alone ready ticket and how the dispatch routes and announces every event of the store.

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "mesh_client/velta_satellite_client.h"
#include "store_fixture.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_json.h"
#include "support_live_servers.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velta;
using velta::testing::FakePlatform;
using velta::testing::ids;
using velta::testing::json;
using velta::testing::LogCapture;
using velta::testing::object;
using velta::testing::sorted;
using velta::testing::live::ScriptedMaster;
using velta::testing::live::ScriptedReply;
using velta::testing::live::ScriptedRequest;

namespace {

namespace bj = boost::json;
namespace jr = json_readers;

// Start of the log line written when a message cannot be parsed; the last test looks for it to
// prove that no payload made a handler fail.
const QString kFailedLine = QStringLiteral("[VeltaSatelliteClient] Failed parsing WS message: ");

// The catalogue of most cases: product 12 twice (the register may list an article twice), 13 with a
// reference, 14 without one.
const char* const kCatalogue = R"({"products": [
    {"id": 12, "ref": "BRG-01", "label": "Smash", "price_ttc": 85, "price_ht": 77.27, "stock_reel": 10},
    {"id": 13, "ref": "BRG-02", "label": "Entrecôte", "price_ttc": 145, "price_ht": 131.82, "stock_reel": 5},
    {"id": 14, "label": "Sans référence", "price_ttc": 20, "stock_reel": 1},
    {"id": 12, "ref": "BRG-01B", "label": "Smash bis", "price_ttc": 85, "stock_reel": 10}]})";

// The store alone, for the events that are the store's.
struct StoreCase : velta::testing::StoreFixture {
    // QVERIFY leaves only this helper when it fails: the test is marked failed, but the calling
    // test function still runs on.
    void seedCatalogue() { QVERIFY(snapshot(QString::fromUtf8(kCatalogue))); }

    // The list is put in place without an event, so k2 being ready at T5 does not make T5 a ready
    // table. A test that needs T5 in that set has to send an alert for it first.
    void seedTickets() {
        store.tickets().reset({
            KitchenOrder::fromMap(object(R"({"id": "k1", "order_number": "#12", "status": "preparing",
                "table_id": "T4", "items": [{"id": "k1-a", "status": "preparing"}]})")),
            KitchenOrder::fromMap(object(R"({"id": "k2", "status": "ready", "table_id": "T5"})")),
        });
    }
};

// The whole client, for what goes beyond the store: the dispatch's routing and the refresh it fetches.
struct Fixture : velta::testing::ClientFixture {
    // The clock is pinned to one instant, to the millisecond, so creation times can be compared
    // exactly. The spy is attached here, before any test step, and so misses no announcement.
    Fixture()
        : ClientFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5, 250)))
        , ready(&client, &VeltaSatelliteClient::orderReady) {}

    // Writes the list straight into the client through the peer. Nothing is announced by this, so
    // a test can count changes from zero after seeding.
    void seedCatalogue() {
        const bj::object catalogue = object(QString::fromUtf8(kCatalogue));
        QList<Product> products;
        for (const bj::value& product : catalogue.at("products").as_array()) {
            products.append(Product::fromMap(product.as_object()));
        }
        peer.products() = products;
    }

    // The same two tickets as in StoreCase, placed directly in the client's list: k1 is being
    // prepared at T4, k2 is ready at T5.
    void seedTickets() {
        peer.kitchenOrders() = {
            KitchenOrder::fromMap(object(R"({"id": "k1", "order_number": "#12", "status": "preparing",
                "table_id": "T4", "items": [{"id": "k1-a", "status": "preparing"}]})")),
            KitchenOrder::fromMap(object(R"({"id": "k2", "status": "ready", "table_id": "T5"})")),
        };
    }

    // One entry per orderReady emission, with the announced ticket as its first argument.
    QSignalSpy ready;
};

// The index must be below the spy's count, so callers check or wait for the count first.
KitchenOrder readyAt(const QSignalSpy& spy, qsizetype index) {
    return spy.at(index).at(0).value<KitchenOrder>();
}

} // namespace

// Qt Test runs each test once per row of the _data function with the same name. Every test
// function builds its own fixture, so no row sees the state left by another. The class sits in a
// .cpp file with Q_OBJECT, which is why the moc output is included at the end.
class TstCatalogueEvents : public QObject {
    Q_OBJECT

private slots:
    void product86_data();
    void product86();
    void stockUpdated_data();
    void stockUpdated();
    void stockRefreshAsksForASnapshot_data();
    void stockRefreshAsksForASnapshot();
    void modifierGroups();
    void modifierGroupFailureFailsTheList_data();
    void modifierGroupFailureFailsTheList();
    void tableReadyAlert_data();
    void tableReadyAlert();
    void standaloneReadyTicketInFull();
    void orderCallingUpdate_data();
    void orderCallingUpdate();
    void storeEventsNotifyAfterTheirHandler_data();
    void storeEventsNotifyAfterTheirHandler();
};

void TstCatalogueEvents::product86_data() {
    QTest::addColumn<QString>("payload");
    // Starting flag of all four entries. Rows that should clear a flag, or prove that it is not
    // cleared, start from true; the others start from false.
    QTest::addColumn<bool>("allOut86Before");
    // The order is that of kCatalogue: 12, 13, 14, 12. A change to product 12 therefore shows at
    // the first and the last position.
    QTest::addColumn<QList<bool>>("flags"); // is86 of the four catalogue entries afterwards

    const QList<bool> none{false, false, false, false};
    const QList<bool> all{true, true, true, true};
    const QList<bool> both12{true, false, false, true};
    QTest::newRow("camel-case keys, id as text, flag 1")
        << R"({"productId": "12", "is86": 1})" << false << both12;
    QTest::newRow("snake-case keys, flag true") << R"({"product_id": 12, "is_86": true})" << false << both12;
    QTest::newRow("snake-case id wins over camel-case")
        << R"({"product_id": 13, "productId": 12, "is_86": true})" << false
        << QList<bool>{false, true, false, false};
    // A null counts as absent, so the second key is read and product 13 is marked.
    QTest::newRow("null id falls back to the other key")
        << R"({"product_id": null, "productId": 13, "is86": true})" << false
        << QList<bool>{false, true, false, false};
    // Text that is no number is still a present value: it is chosen over productId, yields no
    // usable id, and product 12 stays available.
    QTest::newRow("unreadable id does not fall back")
        << R"({"product_id": "douze", "productId": 12, "is_86": true})" << false << none;
    // Starts with everything marked out, because a flag of false could not be seen to change
    // anything otherwise.
    QTest::newRow("id 0 changes nothing") << R"({"product_id": 0, "is_86": false})" << true << all;
    // The sign must not be lost: -12 read as 12 would mark two entries.
    QTest::newRow("negative id changes nothing") << R"({"product_id": -12, "is_86": true})" << false << none;
    QTest::newRow("unknown id changes nothing") << R"({"product_id": 99, "is_86": true})" << false << none;
    // Unlike the id, the flag is not read from text. "true" counts as not out, so both entries of
    // 12 go from true to false while 13 and 14 stay marked.
    QTest::newRow("flag as the text true makes it available again")
        << R"({"product_id": 12, "is_86": "true"})" << true << QList<bool>{false, true, true, false};
    QTest::newRow("flag 1.0 counts as 1") << R"({"product_id": 12, "is_86": 1.0})" << false << both12;
    // The keys are not ranked as the id keys are: a false in is_86 does not hide a true in is86.
    QTest::newRow("either flag key") << R"({"product_id": 12, "is_86": false, "is86": true})" << false
                                     << both12;
}

void TstCatalogueEvents::product86() {
    QFETCH(QString, payload);
    QFETCH(bool, allOut86Before);
    QFETCH(QList<bool>, flags);

    StoreCase f;
    f.seedCatalogue();
    // Three events are enough for four entries, since the one for 12 reaches both of its entries.
    for (const int id : {12, 13, 14}) {
        QVERIFY(f.dispatch(u"PRODUCT_86_UPDATED",
                           bj::value(bj::object{{"product_id", id}, {"is_86", allOut86Before}})));
    }
    // A copy of the list, which with Qt's implicit sharing may still share its data with the
    // store's list. A handler that changed the shared entries in place would alter this copy as
    // well.
    const QList<Product> before = f.store.products();

    // Calls the handler itself, while the starting state above went through the dispatch.
    f.store.applyProduct86Updated(object(payload));
    QList<bool> after;
    for (const Product& product : f.store.products()) {
        after.append(product.is86);
    }
    QCOMPARE(after, flags);
    // The list handed out before the event is unchanged.
    for (const Product& product : before) {
        QCOMPARE(product.is86, allOut86Before);
    }
}

void TstCatalogueEvents::stockUpdated_data() {
    QTest::addColumn<QString>("payload");
    // "label/priceTtc/priceHt/stock" of products 12, 13 and 14 afterwards.
    QTest::addColumn<QStringList>("expected");

    const QString p12 = QStringLiteral("Smash/85/77.27/10");
    const QString p13 = QStringLiteral("Entrecôte/145/131.82/5");
    // Product 14 has no price_ht in the catalogue, which reads as 0. Whole numbers are printed
    // without decimals, hence 20/0/1.
    const QString p14 = QStringLiteral("Sans référence/20/0/1");

    // The reference is trimmed before it is compared, and the text "4.5" is read as a number. The
    // event carries no price, so 145 and 131.82 remain.
    QTest::newRow("by reference, stock as text, prices kept")
        << R"({"ref": " BRG-02 ", "newStock": "4.5"})" << QStringList{p12, "Entrecôte/145/131.82/4.5", p14};
    // Each field is judged by itself: the price cannot be read and stays 85, yet the stock in the
    // same event goes from 10 to 3.
    QTest::newRow("unreadable price leaves the price")
        << R"({"productId": 12, "priceTtc": "douze", "stockReel": 3})"
        << QStringList{"Smash/85/77.27/3", p13, p14};
    // Id and price are accepted as text here. No stock key is present, so the stock remains 5.
    QTest::newRow("snake-case keys and a new label")
        << R"({"product_id": "13", "price_ttc": 150, "price_ht": "136.36", "label": "Entrecôte 300g"})"
        << QStringList{p12, "Entrecôte 300g/150/136.36/5", p14};
    // The keys are tried in the order stockReel, newStock, stock_reel. The null is passed over, so
    // 7 is taken and 9 is not looked at.
    QTest::newRow("first present stock key wins")
        << R"({"productId": 12, "stockReel": null, "newStock": 7, "stock_reel": 9})"
        << QStringList{"Smash/85/77.27/7", p13, p14};
    // This is the reverse of the out-of-stock event, where product_id is preferred. A stock of 0
    // is a real value and is stored, not treated as missing.
    QTest::newRow("camel-case id wins over snake-case")
        << R"({"productId": 13, "product_id": 12, "newStock": 0})"
        << QStringList{p12, "Entrecôte/145/131.82/0", p14};
    // Id and reference are alternatives, not a combined condition: 12 matches by id, 13 by BRG-02,
    // and both get stock 2.
    QTest::newRow("id and reference of two products change both")
        << R"({"productId": 12, "ref": "BRG-02", "stockReel": 2})"
        << QStringList{"Smash/85/77.27/2", "Entrecôte/145/131.82/2", p14};
    // A refresh needs the boolean true. The number 1 does not count, so the event is applied to
    // product 14 and its stock goes from 1 to 8.
    QTest::newRow("refresh flag 1 is an ordinary stock event")
        << R"({"refresh_catalog": 1, "productId": 14, "stockReel": 8})"
        << QStringList{p12, p13, "Sans référence/20/0/8"};
    // Product 14 has no reference. If a blank reference were compared with it, the two would match
    // and its stock would drop to 0.
    QTest::newRow("a blank reference names no product")
        << R"({"productId": 99, "ref": "  ", "stockReel": 0})" << QStringList{p12, p13, p14};
    // Without a product to look for, neither the stock nor the label may spread to the catalogue.
    QTest::newRow("neither id nor reference")
        << R"({"stockReel": 0, "label": "Tout"})" << QStringList{p12, p13, p14};
    // Reading true as 1 would turn the stock of 10 into 1.
    QTest::newRow("a boolean is no stock")
        << R"({"productId": 12, "stockReel": true})" << QStringList{p12, p13, p14};
    // 1e1 is 10, the stock product 12 already has, so the whole list is expected as it was seeded.
    QTest::newRow("null label keeps the label")
        << R"({"productId": 12, "label": null, "newStock": "1e1"})" << QStringList{p12, p13, p14};
}

void TstCatalogueEvents::stockUpdated() {
    QFETCH(QString, payload);
    QFETCH(QStringList, expected);

    StoreCase f;
    f.seedCatalogue();
    f.store.applyStockUpdated(object(payload));
    // No row may ask for a refresh, including the one whose refresh flag is 1.
    QCOMPARE(f.refreshes, 0);

    QStringList after;
    // The first three entries are 12, 13 and 14; the second entry of product 12 comes fourth and
    // is not part of the comparison.
    for (const Product& product : f.store.products().mid(0, 3)) {
        after.append(QStringLiteral("%1/%2/%3/%4")
                         .arg(product.label)
                         .arg(product.priceTtc)
                         .arg(product.priceHt)
                         .arg(product.stockReel));
    }
    QCOMPARE(after, expected);
}

// Both spellings of the flag are covered. Each event also names product 12, by id or by reference,
// with stock 0, so applying it by mistake would be visible.
void TstCatalogueEvents::stockRefreshAsksForASnapshot_data() {
    QTest::addColumn<QString>("payload");
    QTest::newRow("refresh_catalog") << R"({"refresh_catalog": true, "productId": 12, "stockReel": 0})";
    QTest::newRow("refreshCatalog") << R"({"refreshCatalog": true, "ref": "BRG-01", "stockReel": 0})";
}

// A catalogue refresh ignores the product named in the same event and brings the whole catalogue.
void TstCatalogueEvents::stockRefreshAsksForASnapshot() {
    QFETCH(QString, payload);

    // Declared before the client fixture and so destroyed after it: the client does not outlive
    // the server it talks to.
    ScriptedMaster master;
    master.handler = [](const ScriptedRequest& request) {
        if (request.path == QStringLiteral("/api/snapshot")) {
            // One product instead of four, with stock 42 instead of 10: the size tells when the
            // answer has been applied, the stock tells where the value came from.
            return ScriptedReply::json(200,
                                       R"({"products": [{"id": 12, "label": "Smash", "stock_reel": 42}]})");
        }
        return ScriptedReply::json(404, "{}");
    };
    QVERIFY(master.start());

    Fixture f;
    f.seedCatalogue();
    // The client fetches from this address and port, so both must be set before the event arrives.
    // The port is known once the server has started.
    f.peer.masterIp() = QStringLiteral("127.0.0.1");
    f.peer.masterPort() = master.port();

    f.peer.handleWsMessage(
        jr::toJsonText(bj::object{{"event", "STOCK_UPDATED"}, {"payload", object(payload)}}));
    // The event loop has not run since the message, so the answer cannot have been applied yet and
    // the seeded list is still in place.
    QCOMPARE(f.client.products().first().stockReel, 10.0); // the event's own stock is not applied
    // The stock event is announced at once, without waiting for the fetch; the second change,
    // checked below, comes with the snapshot.
    QCOMPARE(f.changed.count(), 1);
    // Runs the event loop until the snapshot has replaced the list, for at most five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.client.products().size(), 1, 5000);
    QCOMPARE(f.client.products().first().stockReel, 42.0);
    QCOMPARE(master.requestsTo(QStringLiteral("/api/snapshot")).size(), 1);
    QCOMPARE(f.changed.count(), 2);
}

void TstCatalogueEvents::modifierGroups() {
    // Four entries of which one is plain text, to show what is tolerated: product_ids as a JSON
    // list inside a text, flags as 0 or 1, a modifier that is no object, and a modifiers value
    // that is no list.
    const bj::array groups = json(R"([
        {"id": "g1", "name": "Cuisson", "is_required": true, "product_ids": "[12, 13]",
         "modifiers": [{"id": "m1", "name": "Saignant", "is_default": false},
                       {"id": "m2", "name": "À point", "is_default": true, "price_delta": 0},
                       "pas un modificateur"]},
        "pas un groupe",
        {"id": "g2", "name": "Suppléments", "is_required": false, "modifiers": "aucun"},
        {"id": "g3", "is_required": 0, "modifiers": [{"id": "m3", "is_default": 1}]}
    ])")
                                 .get_array();
    const QList<ModifierGroup> parsed = MenuCatalogue::parseModifierGroups(groups);
    // The text entry is skipped without failing the list, so g3 moves up to index 2.
    QCOMPARE(parsed.size(), 3);
    QCOMPARE(parsed.at(0).name, QStringLiteral("Cuisson"));
    QVERIFY(parsed.at(0).isRequired);
    QCOMPARE(parsed.at(0).productIds, (QList<qint64>{12, 13}));
    // The third modifier is plain text and is dropped; the two objects around it are kept in
    // order.
    QCOMPARE(parsed.at(0).modifiers.size(), 2);
    QVERIFY(!parsed.at(0).modifiers.at(0).isDefault);
    QVERIFY(parsed.at(0).modifiers.at(1).isDefault);
    QVERIFY(!parsed.at(1).isRequired);
    // A modifiers value that is not an array gives an empty list, and the group itself is kept.
    QVERIFY(parsed.at(1).modifiers.isEmpty());
    QVERIFY(!parsed.at(2).isRequired);
    QVERIFY(parsed.at(2).modifiers.at(0).isDefault);

    // Only booleans of the listed keys change; everything else is copied as it is.
    const bj::object normalized = RestaurantStore::normalizeBoolInts(
        object(R"({"a": true, "b": false, "c": "true", "d": null, "e": 1, "f": true})"),
        {"a", "b", "c", "d", "e"});
    // Comparing the text also fixes the key order and shows that the flags become the integers 1
    // and 0. The key f holds true but is not listed, so it stays a boolean.
    QCOMPARE(jr::toJsonText(normalized),
             QStringLiteral(R"({"a":1,"b":0,"c":"true","d":null,"e":1,"f":true})"));
}

void TstCatalogueEvents::modifierGroupFailureFailsTheList_data() {
    QTest::addColumn<QString>("payload");
    // True where the payload must be rejected as a whole; the same value then decides the result,
    // the failure count and the announcement.
    QTest::addColumn<bool>("logged");

    // The first group is valid and the fault lies in a modifier of the second, yet the whole event
    // fails: a text price is not converted, unlike the prices of a stock event.
    QTest::newRow("array with a text price")
        << R"([{"id": "g1"}, {"id": "g2", "modifiers": [{"price_delta": "2"}]}])" << true;
    QTest::newRow("object with a text required flag")
        << R"({"modifier_groups": [{"is_required": "oui"}]})" << true;
    QTest::newRow("array of valid groups") << R"([{"id": "g1", "is_required": true}])" << false;
    // The bad flag sits under a key that is not read, so nothing is parsed and nothing can fail.
    QTest::newRow("object without groups") << R"({"groups": [{"is_required": "oui"}]})" << false;
    // The payload is a JSON text that itself contains a list with a bad flag. It is not unpacked,
    // so the flag goes unnoticed and the event counts as handled.
    QTest::newRow("neither array nor object") << R"("[{\"is_required\": \"oui\"}]")" << false;
}

void TstCatalogueEvents::modifierGroupFailureFailsTheList() {
    QFETCH(QString, payload);
    QFETCH(bool, logged);

    StoreCase f;
    // The three results go together: a failed event returns false, reports one failure and is not
    // announced; a handled one returns true, reports none and is announced once.
    QCOMPARE(f.dispatch(u"MODIFIERS_UPDATED", payload), !logged);
    QCOMPARE(f.failures.size(), logged ? 1 : 0);
    QCOMPARE(f.notified, logged ? 0 : 1);
}

void TstCatalogueEvents::tableReadyAlert_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("publishedId");
    QTest::addColumn<QString>("publishedNumber");
    QTest::addColumn<QString>("publishedServer");
    QTest::addColumn<QStringList>("readyTables");
    QTest::addColumn<QStringList>("storedIds");
    QTest::addColumn<QString>("k1Status");

    // A ticket without an id of its own gets one made from the store's clock in milliseconds. This
    // works out as a fixed text because the fixture's clock stands still at the same instant.
    const QString alertId = QStringLiteral("alert_%1")
                                .arg(QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5, 250)).toMSecsSinceEpoch());
    const QStringList stored{"k1", "k2"};

    // The table id is trimmed, so " T9 " is stored as T9. The number #PRETS and the server Cuisine
    // are the defaults of a ticket made by the alert.
    QTest::newRow("nothing named: a stand-alone ticket")
        << R"({"table_id": " T9 "})" << alertId << "#PRETS"
        << "Cuisine" << QStringList{"T9"} << stored << "preparing";
    // The id is trimmed before the search, and the stored ticket is changed and announced with its
    // own number #12.
    QTest::newRow("known ticket becomes ready") << R"({"order_id": " k1 ", "table_id": "T4"})"
                                                << "k1"
                                                << "#12"
                                                << "Serveur" << QStringList{"T4"} << stored << "ready";
    // A ticket that is not in the list is announced but not added to it. The number 42 becomes
    // text, and a table name without a table id marks no table as ready.
    QTest::newRow("unknown ticket: its id, number and waiter")
        << R"({"order_id": "k7", "order_number": 42, "waiter_name": "Sami", "table_name": "Terrasse 2"})"
        << "k7"
        << "42"
        << "Sami" << QStringList{} << stored << "preparing";
    // Blank text is trimmed to an empty id and kept. Presence of the key decides, so no alert_ id
    // is generated.
    QTest::newRow("empty ticket id is still the id") << R"({"order_id": "  "})"
                                                     << ""
                                                     << "#PRETS"
                                                     << "Cuisine" << QStringList{} << stored << "preparing";
    // The enclosed ticket takes precedence over order_id, so k1 stays in preparation. k2 was ready
    // before, but the alert announces it again with its new number.
    QTest::newRow("full ticket replaces and is announced even when already ready")
        << R"({"order": {"id": "k2", "order_number": "#20", "status": "ready"}, "order_id": "k1"})"
        << "k2"
        << "#20"
        << "Serveur" << QStringList{} << stored << "preparing";
    // The new ticket goes to the end of the list. It names no number and is given #01.
    QTest::newRow("full unknown ticket is added")
        << R"({"order": {"id": "k3", "status": "ready", "table_id": "T6"}, "table_id": "T6"})"
        << "k3"
        << "#01"
        << "Serveur" << QStringList{"T6"} << QStringList{"k1", "k2", "k3"} << "preparing";
}

void TstCatalogueEvents::tableReadyAlert() {
    QFETCH(QString, payload);
    QFETCH(QString, publishedId);
    QFETCH(QString, publishedNumber);
    QFETCH(QString, publishedServer);
    QFETCH(QStringList, readyTables);
    QFETCH(QStringList, storedIds);
    QFETCH(QString, k1Status);

    StoreCase f;
    f.seedTickets();
    QVERIFY(f.dispatch(u"WAITER_TABLE_READY_ALERT", payload));
    QCOMPARE(f.notified, 1);
    // Sorted so that the comparison does not depend on the order in which the store returns its
    // ready tables.
    QCOMPARE(sorted(f.store.readyTableIds()), readyTables);
    QCOMPARE(ids(f.store.kitchenOrders()), storedIds);
    // The first ticket is k1 in every row, since replacing keeps the position and adding appends.
    QCOMPARE(name(f.store.kitchenOrders().first().status), k1Status);

    QCOMPARE(f.ready.size(), 1);
    const KitchenOrder published = f.ready.at(0);
    QCOMPARE(published.id, publishedId);
    QCOMPARE(published.orderNumber, publishedNumber);
    QCOMPARE(published.serverName, publishedServer);
    QCOMPARE(published.status, KitchenStatus::ready);
}

// The stand-alone ticket in full: what the alert does not name is empty, and it never reaches the
// board's list.
void TstCatalogueEvents::standaloneReadyTicketInFull() {
    Fixture f;
    f.seedTickets();
    f.peer.applyWaiterTableReadyAlert(object(R"({"table_id": " T9 ", "table_name": "Terrasse 2"})"));
    // Waits with the event loop running, as the announcement need not have arrived when the call
    // returns.
    QTRY_COMPARE(f.ready.count(), 1);
    const KitchenOrder alert = readyAt(f.ready, 0);
    QVERIFY(alert.id.startsWith(QStringLiteral("alert_")));
    QCOMPARE(alert.orderType, QStringLiteral("dineIn"));
    QCOMPARE(alert.tableId, std::optional<QString>(QStringLiteral("T9")));
    QCOMPARE(alert.tableName, std::optional<QString>(QStringLiteral("Terrasse 2")));
    // The creation time comes from the fixture's clock and not from the system time, otherwise
    // this could not be an exact match.
    QCOMPARE(alert.createdAt, *f.clock);
    QVERIFY(alert.items.isEmpty());
    QCOMPARE(alert.guestCount, 0);
    QVERIFY(!alert.isPaid && !alert.isVoidNotice && !alert.showOnTv);
    QVERIFY(!alert.floorName && !alert.tentNumber && !alert.station && !alert.saleId &&
            !alert.dailyCallNumber);
    QCOMPARE(ids(f.client.kitchenOrders()), (QStringList{"k1", "k2"}));

    // Without a table id the ticket has none either.
    f.peer.applyWaiterTableReadyAlert(object(R"({"order_number": "#33"})"));
    QTRY_COMPARE(f.ready.count(), 2);
    QVERIFY(!readyAt(f.ready, 1).tableId.has_value());
    QCOMPARE(readyAt(f.ready, 1).orderNumber, QStringLiteral("#33"));

    // A disposed client announces nothing.
    f.client.dispose();
    f.peer.applyWaiterTableReadyAlert(object(R"({"table_id": "T1"})"));
    // Gives an announcement still waiting in the event queue the chance to arrive; without this,
    // an unchanged count would prove little.
    QCoreApplication::processEvents();
    QCOMPARE(f.ready.count(), 2);
}

void TstCatalogueEvents::orderCallingUpdate_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("storedIds");
    QTest::addColumn<QString>("k1Status");
    // Number of ready announcements caused by the update alone; the one from preparing the case is
    // cleared beforehand.
    QTest::addColumn<int>("published");
    QTest::addColumn<QStringList>("readyTables");

    // The list takes precedence over the single ticket, so k5 does not appear. The entry 3 is
    // skipped, k2 is gone, and k9 arrives ready without being announced. T5 stays ready although
    // its ticket has left the list.
    QTest::newRow("whole list replaced, ready tables untouched")
        << R"({"kitchen_orders": [{"id": "k9", "status": "ready"}, 3, {"id": "k1", "status": "served"}],
              "order": {"id": "k5"}})"
        << QStringList{"k9", "k1"} << "served" << 0 << QStringList{"T5"};
    QTest::newRow("one ticket replaced") << R"({"order": {"id": "k1", "status": "ready"}})"
                                         << QStringList{"k1", "k2"} << "ready" << 1 << QStringList{"T5"};
    // The event's own fields are used as a status change: k1 goes from preparing to ready and is
    // announced once. Its table T4 is not added to the ready tables; that is left to the alert.
    QTest::newRow("neither list nor ticket: a bump")
        << R"({"order_id": "k1", "status": "ready"})" << QStringList{"k1", "k2"} << "ready" << 1
        << QStringList{"T5"};
    // k2 belongs to T5, so serving it removes T5 from the ready tables. Served is no reason for an
    // announcement.
    QTest::newRow("a bump to served frees its table")
        << R"({"order_id": "k2", "status": "served"})" << QStringList{"k1", "k2"} << "preparing" << 0
        << QStringList{};
    // The payload changes nothing, but the event still counts as handled and is announced like the
    // others.
    QTest::newRow("not an object") << R"([{"id": "k9"}])" << QStringList{"k1", "k2"} << "preparing" << 0
                                   << QStringList{"T5"};
}

void TstCatalogueEvents::orderCallingUpdate() {
    QFETCH(QString, payload);
    QFETCH(QStringList, storedIds);
    QFETCH(QString, k1Status);
    QFETCH(int, published);
    QFETCH(QStringList, readyTables);

    StoreCase f;
    f.seedTickets();
    // Table T5 waits for its food (the alert names no ticket, so none changes).
    QVERIFY(f.dispatch(u"WAITER_TABLE_READY_ALERT", QStringLiteral(R"({"table_id": "T5"})")));
    // The alert has itself announced a ticket and notified once; both records are reset so that
    // the checks below count the update alone.
    f.ready.clear();
    f.notified = 0;
    QVERIFY(f.dispatch(u"ORDER_CALLING_UPDATE", payload));
    QCOMPARE(f.notified, 1);
    QCOMPARE(ids(f.store.kitchenOrders()), storedIds);
    // Searched by id because the row with the whole list puts k1 in second place.
    const auto k1 = std::find_if(f.store.kitchenOrders().cbegin(), f.store.kitchenOrders().cend(),
                                 [](const KitchenOrder& o) { return o.id == QStringLiteral("k1"); });
    QVERIFY(k1 != f.store.kitchenOrders().cend());
    QCOMPARE(name(k1->status), k1Status);
    QCOMPARE(sorted(f.store.readyTableIds()), readyTables);
    QCOMPARE(f.ready.size(), published);
}

void TstCatalogueEvents::storeEventsNotifyAfterTheirHandler_data() {
    QTest::addColumn<QString>("event");
    // True for events whose handler takes nothing but an object; for these, any other payload must
    // end before the announcement.
    QTest::addColumn<bool>("objectOnly");

    QTest::newRow("TABLE_UPDATED") << "TABLE_UPDATED" << false;
    QTest::newRow("OPEN_TAB_UPDATED") << "OPEN_TAB_UPDATED" << true;
    QTest::newRow("OPEN_TAB_DELETED") << "OPEN_TAB_DELETED" << true;
    QTest::newRow("MODIFIERS_UPDATED") << "MODIFIERS_UPDATED" << false;
    QTest::newRow("ORDER_CALLING_UPDATE") << "ORDER_CALLING_UPDATE" << false;
    QTest::newRow("STOCK_UPDATED") << "STOCK_UPDATED" << true;
    QTest::newRow("PRODUCT_86_UPDATED") << "PRODUCT_86_UPDATED" << true;
    QTest::newRow("VISUAL_IDENTITY_UPDATED") << "VISUAL_IDENTITY_UPDATED" << true;
    QTest::newRow("BILLIARD_UPDATED") << "BILLIARD_UPDATED" << false;
    QTest::newRow("WAITER_TABLE_READY_ALERT") << "WAITER_TABLE_READY_ALERT" << true;
}

// Each event reaches its handler and is announced once; an object-only event with another payload is
// dropped without a word, while the others hand any payload over and announce it.
void TstCatalogueEvents::storeEventsNotifyAfterTheirHandler() {
    QFETCH(QString, event);
    QFETCH(bool, objectOnly);

    Fixture f;
    // An array, a number, a null and a text: one of each JSON kind that is neither an object nor a
    // boolean.
    for (const char* payload : {"[1, 2]", "12", "null", R"("texte")"}) {
        // The blanks around the event name show that it is trimmed before it is matched.
        f.peer.handleWsMessage(
            QStringLiteral(R"({"event": " %1 ", "payload": %2})").arg(event, QString::fromLatin1(payload)));
    }
    QCOMPARE(f.changed.count(), objectOnly ? 0 : 4);
    // A missing payload is treated like one of the wrong kind: dropped for object-only events,
    // otherwise the fifth announcement.
    f.peer.handleWsMessage(QStringLiteral(R"({"event": "%1"})").arg(event)); // no payload at all
    QCOMPARE(f.changed.count(), objectOnly ? 0 : 5);
    f.changed.clear();
    // An empty object is accepted by every event in the table, even though it names nothing to
    // change, and is announced exactly once.
    f.peer.handleWsMessage(QStringLiteral(R"({"event": "%1", "payload": {}})").arg(event));
    QCOMPARE(f.changed.count(), 1);
    // Covers all six messages of the row: a dropped payload must not be logged as a parse failure,
    // nor may a handler fail on one it was given.
    QVERIFY(f.log.linesStartingWith(kFailedLine).isEmpty());
}

// Creates a QCoreApplication without a GUI, which supplies the event loop that the waiting checks
// and the network request depend on.
QTEST_GUILESS_MAIN(TstCatalogueEvents)
#include "tst_catalogue_events.moc"

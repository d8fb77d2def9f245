// The dining room on its own: what it tells its owner about a table an event frees or a tab it closes
// (the owner stops waiting for that table's food), and tab lines sold from the menu it is given.

#include "mesh_client/store/dining_room.h"
#include "mesh_client/store/menu_catalogue.h"
#include "support/log_capture.h"
#include "support_json.h"

#include <QTest>

using namespace velta;
using velta::testing::object;

namespace {

// "id:status" of each table, in order.
QStringList tablesText(const QList<RestaurantTable>& tables) {
    // The status goes through name(), so a failed comparison prints readable text instead of
    // numbers.
    QStringList result;
    for (const RestaurantTable& table : tables) {
        result.append(table.id + QLatin1Char(':') + name(table.status));
    }
    return result;
}

} // namespace

class TstDiningRoom : public QObject {
    Q_OBJECT

private slots:
    void tableUpdateReportsAFreedTable_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("freed");
        QTest::addColumn<QStringList>("tables");

        // Before each row: t1 occupied.
        QTest::newRow("known table freed") << R"({"id": "t1", "status": "free"})"
                                           << "t1" << QStringList{"t1:free"};
        // Two rules in one row: the table may be nested under "table", and a missing status means
        // free. A table seen for the first time is reported as freed too, although it was not
        // occupied before.
        QTest::newRow("new table, free by default") << R"({"table": {"id": "t2"}})"
                                                    << "t2" << QStringList{"t1:occupied", "t2:free"};
        QTest::newRow("table still in use") << R"({"id": "t1", "status": "billRequested"})"
                                            << "" << QStringList{"t1:billRequested"};
        // Without an id there is no table to apply the status to, so t1 stays occupied and the
        // answer is empty.
        QTest::newRow("no id: nothing stored, nothing freed") << R"({"table": {"status": "free"}})"
                                                              << "" << QStringList{"t1:occupied"};
    }

    void tableUpdateReportsAFreedTable() {
        QFETCH(QString, payload);
        QFETCH(QString, freed);
        QFETCH(QStringList, tables);

        DiningRoom room;
        // Sets up t1 and checks the other half of the rule at once: an update to a status other
        // than free reports nothing.
        QVERIFY(room.applyTableUpdated(object(R"({"id": "t1", "status": "occupied"})")).isEmpty());
        QCOMPARE(room.applyTableUpdated(object(payload)), freed);
        QCOMPARE(tablesText(room.tables()), tables);
    }

    void deletedTabReportsItsKey_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QStringList>("remaining");

        QTest::newRow("by table id") << R"({"table_id": "T3"})"
                                     << "T3" << QStringList{"A1"};
        // "x" is the id in the header of the tab on A1. The answer is the key of the tab, "A1",
        // not the id that the event named.
        QTest::newRow("by the id in a tab's header") << R"({"id": "x"})"
                                                     << "A1" << QStringList{"T3"};
        QTest::newRow("names no tab") << R"({"id": "B7"})"
                                      << "" << QStringList{"A1", "T3"};
    }

    void deletedTabReportsItsKey() {
        QFETCH(QString, payload);
        QFETCH(QString, closed);
        QFETCH(QStringList, remaining);

        DiningRoom room;
        // The tabs below have no lines, so an empty menu is enough.
        const MenuCatalogue menu;
        // Just this tab has an id of its own; the one on T3 can be found by its table alone.
        room.upsertOpenTab(object(R"({"table_id": "A1", "id": "x", "tab_version": 2})"), menu);
        room.upsertOpenTab(object(R"({"table_id": "T3", "tab_version": 3})"), menu);
        QCOMPARE(room.deleteOpenTab(object(payload)), closed);
        QCOMPARE(room.openTabs().keys(), remaining);
        // The versions are kept beside the tabs and must lose the same key, or a closed table
        // would still be listed with a version.
        QCOMPARE(room.openTableVersions().keys(), remaining);
    }

    // The lines of a snapshot's tabs are sold from the menu the room is given, through one index.
    void snapshotTabsAreSoldFromTheGivenMenu() {
        MenuCatalogue menu;
        menu.applySnapshotProducts(
            object(R"({"products": [{"id": 7, "label": "Tajine", "price_ttc": 60}]})"));
        DiningRoom room;
        // Capturing starts before the snapshot is applied, because the skipped line is logged
        // while it is read.
        testing::LogCapture log;
        room.applySnapshotOpenTabs(object(R"({"open_order_tabs": [
            {"table_id": "t1", "items": [{"product_id": 7, "quantity": 2}, {"product_id": 8}]},
            {"table_id": "t2", "items": [{"product_id": 7, "discount_percent": "dix"}]}]})"),
                                   menu);
        const QList<CartItem> lines = room.openTabItems().value(QStringLiteral("t1"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).product.label, QStringLiteral("Tajine"));
        QCOMPARE(lines.at(1).product.label, QStringLiteral("Article")); // not on the menu
        QVERIFY(room.openTabItems().value(QStringLiteral("t2")).isEmpty());
        // Exactly one line is skipped, the one whose discount is the text "dix" and not a number.
        // The unknown product does not count as a parse failure.
        QCOMPARE(
            log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] CartItem parse skipped: ")).size(),
            1);
    }
};

// A core application is enough, as the room is driven by direct calls and shows nothing.
QTEST_GUILESS_MAIN(TstDiningRoom)
#include "tst_dining_room.moc"

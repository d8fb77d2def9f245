// The menu on its own: a stock event that asks for a fresh catalogue is reported to the owner, which
// fetches one, and changes nothing itself; only the boolean asks.

#include "mesh_client/store/menu_catalogue.h"
#include "support_json.h"

#include <QTest>

using namespace velta;
using velta::testing::object;

class TstMenuCatalogue : public QObject {
    Q_OBJECT

private slots:
    void stockRefreshIsReportedNotApplied_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<double>("stock");

        QTest::newRow("snake-case flag")
            << R"({"refresh_catalog": true, "productId": 12, "stockReel": 0})" << true << 10.0;
        QTest::newRow("camel-case flag")
            << R"({"refreshCatalog": true, "ref": "BRG-01", "stockReel": 0})" << true << 10.0;
        QTest::newRow("flag 1 is an ordinary event")
            << R"({"refresh_catalog": 1, "productId": 12, "stockReel": 3})" << false << 3.0;
        QTest::newRow("flag false") << R"({"refreshCatalog": false, "productId": 12, "stockReel": 4})"
                                    << false << 4.0;
    }

    void stockRefreshIsReportedNotApplied() {
        QFETCH(QString, payload);
        QFETCH(bool, refresh);
        QFETCH(double, stock);

        MenuCatalogue menu;
        menu.applySnapshotProducts(
            object(R"({"products": [{"id": 12, "ref": "BRG-01", "stock_reel": 10}]})"));
        QCOMPARE(menu.applyStockUpdated(object(payload)), refresh);
        QCOMPARE(menu.products().first().stockReel, stock);
    }
};

QTEST_GUILESS_MAIN(TstMenuCatalogue)
#include "tst_menu_catalogue.moc"

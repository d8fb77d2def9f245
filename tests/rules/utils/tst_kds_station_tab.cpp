// The station tabs in display order, their labels, icons and codes.

#include "kds_ticket_builders.h"
#include "rules/kds_station_tab.h"

#include <QtTest>

using namespace velta;
using namespace Qt::StringLiterals;

class TestKdsStationTab : public QObject {
    Q_OBJECT

private slots:
    void tabsInDisplayOrder() {
        using S = KitchenStation;
        const QList<KdsStationTab> expected{
            {S::all, u"Tous"_s, u"grid_view"_s},
            {S::hotKitchen, u"Cuisine Chaude"_s, u"soup_kitchen"_s},
            {S::grill, u"Grill"_s, u"outdoor_grill"_s},
            {S::pizza, u"Four / Pizza"_s, u"local_pizza"_s},
            {S::bar, u"Bar / Boissons"_s, u"local_bar"_s},
            {S::coldKitchen, u"Froid"_s, u"kitchen"_s},
            {S::dessert, u"Desserts"_s, u"icecream"_s},
        };
        QCOMPARE(KdsStationTab::tabs(), expected);
    }

    void perStation_data() {
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QString>("shortLabel");
        QTest::addColumn<QString>("code");

        QTest::newRow("all") << KitchenStation::all << u"Tous"_s << u"all"_s;
        QTest::newRow("hotKitchen") << KitchenStation::hotKitchen << u"Cuisine Chaude"_s << u"chaud"_s;
        QTest::newRow("coldKitchen") << KitchenStation::coldKitchen << u"Froid"_s << u"froid"_s;
        QTest::newRow("bar") << KitchenStation::bar << u"Bar / Boissons"_s << u"bar"_s;
        QTest::newRow("pizza") << KitchenStation::pizza << u"Four / Pizza"_s << u"pizza"_s;
        QTest::newRow("grill") << KitchenStation::grill << u"Grill"_s << u"grill"_s;
        QTest::newRow("dessert") << KitchenStation::dessert << u"Desserts"_s << u"dessert"_s;
    }

    void perStation() {
        QFETCH(KitchenStation, station);
        QFETCH(QString, shortLabel);
        QFETCH(QString, code);
        QCOMPARE(KdsStationTab::shortLabelFor(station), shortLabel);
        QCOMPARE(KdsStationTab::codeFor(station), code);
        // The code is what the client stores as its station filter: reading it back must give the
        // same station, or the display would come back on another station after a restart.
        QCOMPARE(kitchenStationFromDefaultSetting(code), station);
    }
};

QTEST_APPLESS_MAIN(TestKdsStationTab)
#include "tst_kds_station_tab.moc"

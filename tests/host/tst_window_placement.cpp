// Where the window opens: full screen on request, else the remembered place kept on a visible screen.

#include "host/window_placement.h"

#include <QTest>

using namespace velta::host;

namespace {

// Differs from every stored rectangle in the tables, so a result equal to it shows that the
// fallback was taken.
const QRect kDefault(10, 10, 1280, 720);
const QRect kLaptop(0, 0, 1920, 1040); // primary, a task bar below
// Touches the laptop screen without overlap: that one covers x 0 to 1919, this one starts at 1920.
const QRect kRightMonitor(1920, 0, 1280, 1024);

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void fullScreenFromTheFlagOrTheSetting_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("nothing") << QStringList() << QString() << false;
        QTest::newRow("flag") << QStringList{"--fullscreen"} << QString() << true;
        QTest::newRow("flag among others") << QStringList{"--verbose", "--fullscreen"} << QString() << true;
        // The setting arrives as text, so "true" and "1" both have to be understood.
        QTest::newRow("setting true, as an ini reads it") << QStringList() << "true" << true;
        QTest::newRow("setting 1") << QStringList() << "1" << true;
        QTest::newRow("setting false") << QStringList() << "false" << false;
        QTest::newRow("setting garbage") << QStringList() << "yes please" << false;
        // The flag has to match the whole argument, not just its beginning.
        QTest::newRow("a look-alike flag") << QStringList{"--fullscreen=no"} << QString() << false;
    }

    void fullScreenFromTheFlagOrTheSetting() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(bool, fullScreen);
        PlacementFacts facts;
        for (const QString& argument : arguments) {
            facts.arguments.push_back(argument.toStdString());
        }
        facts.fullScreenSetting = setting;
        facts.availableScreens = {kLaptop};
        facts.defaultGeometry = kDefault;
        QCOMPARE(choosePlacement(facts).fullScreen, fullScreen);
    }

    // A stored text is "x,y,width,height". A window outside its screen is moved, not resized, if
    // it fits: 5000,3000 with size 1000 x 700 ends at x 1920 - 1000 = 920 and y 1040 - 700 = 340.
    void rememberedPlaceIsRestoredOnAVisibleScreen_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("nothing stored") << QString() << kDefault;
        QTest::newRow("unreadable") << "left,top" << kDefault;
        // A width of 0 makes the whole text unusable, so the position is not kept either.
        QTest::newRow("zero size") << "10,10,0,720" << kDefault;
        QTest::newRow("fits") << "100,50,1400,900" << QRect(100, 50, 1400, 900);
        QTest::newRow("on the second monitor") << "2000,100,1000,700" << QRect(2000, 100, 1000, 700);
        // A monitor unplugged since: the window comes back onto the primary screen.
        QTest::newRow("monitor gone") << "5000,3000,1000,700" << QRect(920, 340, 1000, 700);
        QTest::newRow("hanging off the top-left") << "-300,-200,1280,720" << QRect(0, 0, 1280, 720);
        // Shrunk to the second monitor's 1280 x 1024 first; at that size its corner fits only at
        // 1920,0.
        QTest::newRow("larger than its screen") << "1950,0,3000,2000" << QRect(1920, 0, 1280, 1024);
        // Grown to the minimum of 640 x 360 while the position stays.
        QTest::newRow("too small to use") << "100,100,20,10" << QRect(100, 100, 640, 360);
        // Of the 1000 columns, 120 lie on the laptop and 880 on the second monitor. The larger
        // share picks the screen, and the window is then moved fully onto it.
        QTest::newRow("mostly on the second") << "1800,100,1000,700" << QRect(1920, 100, 1000, 700);
    }

    void rememberedPlaceIsRestoredOnAVisibleScreen() {
        QFETCH(QString, stored);
        QFETCH(QRect, expected);
        PlacementFacts facts;
        facts.geometrySetting = stored;
        // The laptop comes first, and a window that touches neither screen is expected there.
        facts.availableScreens = {kLaptop, kRightMonitor};
        facts.defaultGeometry = kDefault;
        QCOMPARE(choosePlacement(facts).geometry, expected);
    }

    void geometryTextRoundTrips() {
        // The negative x checks that the sign survives the text form.
        const QRect rect(-20, 35, 1366, 768);
        QCOMPARE(parseGeometry(formatGeometry(rect)), std::optional<QRect>(rect));
        QCOMPARE(parseGeometry(QStringLiteral(" 1, 2 , 3,4 ")), std::optional<QRect>(QRect(1, 2, 3, 4)));
        // A fifth number makes the text invalid; it is not cut off after four.
        QVERIFY(!parseGeometry(QStringLiteral("1,2,3,4,5")).has_value());
    }

    void withoutScreensTheRectStays() {
        // With no screen to measure against, even the 10 x 10 size is left below the usual
        // minimum.
        QCOMPARE(clampToScreens(QRect(5000, 5000, 10, 10), {}), QRect(5000, 5000, 10, 10));
    }
};

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"

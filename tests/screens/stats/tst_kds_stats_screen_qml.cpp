// The stats screen's real QML, offscreen: loaded from the Velta.Stats module by URI, its controls found
// by key and wired to the controller, the median line drawn over the bars, and screenshots of a demo
// day (dark, light, 1080p) under <build>/screenshots/stats for review. Any QML warning fails a test.
#include "screens/stats/kds_stats_screen.h"
#include "screens/stats/stats_qml_module.h"
#include "stats_demo_day.h"
#include "support/fake_platform.h"
#include "support/qml/qml_test_host.h"
#include "ui/kds_live_palette.h"
#include "ui/ui_qml_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// Shows the stats screen with demo data in a test window, clicks its controls and checks both what
// the controller reports and what is visible. Each test builds its own StatsScene, which gives the
// controller its rows, creates the QML around controller and palette, and waits for a first frame.
// Tests then look items up by key, and state travels from click to controller and back to the
// items. A scene whose QML fails to load keeps a null screen.
const QDate kToday(2026, 12, 21);

// Member order matters: members are initialised in the order declared, and palette and controller
// need the host's engine, while the controller also takes the folders.
struct StatsScene {
    QmlTestHost host;
    std::shared_ptr<FakeAppFolders> folders = std::make_shared<FakeAppFolders>();
    KdsLivePalette* palette;
    KdsStatsScreen* controller;
    QQuickItem* screen = nullptr;

    // The clock handed to the controller is fixed at 23:10 on kToday, so "today" always covers the
    // same demo rows, whatever day the test runs.
    explicit StatsScene(bool light, QSize size)
        : palette(new KdsLivePalette(light, &host.engine()))
        , controller(new KdsStatsScreen(
              nullptr, nullptr, folders, [] { return QDateTime(kToday, QTime(23, 10)); }, &host.engine())) {
        controller->setRows(demoServiceWeek(kToday));
        QQmlComponent component(&host.engine());
        component.setData("import Velta.Stats\nStatsScreen {}", QUrl(QStringLiteral("qrc:/tst/Scene.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << "stats screen:" << component.status() << component.errorString();
            return;
        }
        // Initial properties are set before the object's creation completes. Assigning them after
        // a plain create() would let bindings run once without a controller or theme.
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(controller)},
             {QStringLiteral("theme"), QVariant::fromValue(palette)}});
        if (object == nullptr) {
            qWarning().noquote() << component.errorString();
            return;
        }
        screen = qobject_cast<QQuickItem*>(object);
        host.adopt(screen);
        host.resize(size);
        host.show();
        // Clicks and geometry checks need laid-out items, so the scene is ready only after a frame
        // at the requested size.
        waitForFrame(&host.window());
    }

    QQuickItem* find(const QString& key) const { return findItem(screen, key); }
};

} // namespace

class TestKdsStatsScreenQml : public WarningFreeTestCase {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepareQmlTestEnvironment([] {
            useUiQmlModule();
            useStatsQmlModule();
        });
    }

    void controlsAreWired() {
        StatsScene scene(false, QSize(1280, 720));
        QVERIFY(scene.screen);
        QCOMPARE(scene.controller->period(), KdsStatsScreen::Period::today);
        clickCentre(scene.find(QStringLiteral("kds_stats_period_1")));
        // QTRY_COMPARE keeps processing events until the value arrives or a timeout passes, so the
        // click need not take effect at once.
        QTRY_COMPARE(scene.controller->period(), KdsStatsScreen::Period::lastSevenDays);
        clickCentre(scene.find(QStringLiteral("kds_stats_station_grill")));
        QTRY_COMPARE(scene.controller->station(), QStringLiteral("grill"));

        // The spy must exist before the click, because it records only signals emitted after it
        // connects.
        QSignalSpy closing(scene.controller, &KdsStatsScreen::closeRequested);
        clickCentre(scene.find(QStringLiteral("kds_stats_close_btn")));
        QTRY_COMPARE(closing.size(), 1);

        clickCentre(scene.find(QStringLiteral("kds_stats_export_btn")));
        QQuickItem* message = scene.find(QStringLiteral("kds_stats_export_message"));
        QTRY_VERIFY(isItemShown(message));
        // The message must name the folder of the fake platform, which ties the text on screen to
        // the folders object given to the controller.
        QVERIFY(message->property("text").toString().contains(scene.folders->documentsDir()));
    }

    void figuresAndChartAreOnScreen() {
        StatsScene scene(false, QSize(1280, 720));
        for (const QString& key : {QStringLiteral("kds_stats_done"), QStringLiteral("kds_stats_to_ready"),
                                   QStringLiteral("kds_stats_to_served"), QStringLiteral("kds_stats_late")}) {
            QQuickItem* card = scene.find(key);
            QVERIFY2(card && isItemShown(card), qPrintable(key));
            // Checks the card's bottom right corner in screen coordinates: a 200x80 card at (20,
            // 30) ends at (220, 110). A card can count as shown and still run off the edge.
            QVERIFY(scene.screen->contains(
                card->mapToItem(scene.screen, QPointF(card->width(), card->height()))));
        }
        QCOMPARE(findItems(scene.screen, QStringLiteral("kds_stats_slow_")).size(), 5);
        QQuickItem* plot = scene.find(QStringLiteral("kds_stats_chart_plot"));
        QVERIFY(plot->height() > 100);
        // Uses the plot's real size, so a layout that collapses the plot cannot hide behind
        // made-up dimensions.
        QVERIFY(!scene.controller->medianLine(plot->width(), plot->height()).isEmpty());
        QVERIFY(!isItemShown(scene.find(QStringLiteral("kds_stats_status"))));
    }

    void screenshots_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<QSize>("size");
        // An index for selectPeriod(): 0 is the period the screen starts with, 1 the seven days.
        QTest::addColumn<int>("period");
        QTest::newRow("stats-dark-1280x720") << false << QSize(1280, 720) << 0;
        QTest::newRow("stats-light-1280x720") << true << QSize(1280, 720) << 0;
        QTest::newRow("stats-dark-1920x1080") << false << QSize(1920, 1080) << 0;
        QTest::newRow("stats-light-1920x1080-week") << true << QSize(1920, 1080) << 1;
        QTest::newRow("stats-dark-1024x768-grill") << false << QSize(1024, 768) << 0;
    }
    void screenshots() {
        QFETCH(bool, light);
        QFETCH(QSize, size);
        QFETCH(int, period);
        StatsScene scene(light, size);
        QVERIFY(scene.screen);
        scene.controller->selectPeriod(period);
        // The row's tag is both the screenshot's name and the switch for the station filter, so
        // renaming the grill row also changes what is drawn.
        if (QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("grill"))) {
            scene.controller->selectStation(QStringLiteral("grill"));
        }
        // Period and station change after the first frame, so the window has to settle again or
        // the picture could show the earlier state.
        settleWindow(&scene.host.window());
        const QString path = saveScreenshotTo(scene.host.render(), QStringLiteral(VELTA_STATS_SCREENSHOT_DIR),
                                              QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestKdsStatsScreenQml)
#include "tst_kds_stats_screen_qml.moc"

// The offline band as drawn: tall enough to read from across the kitchen, in the error colour, with its
// texts; hidden while connected. Rendered dark, light and right to left for review.

#include "mesh_client/velta_satellite_client.h"
#include "screens/board/views/kds_offline_band_view_model.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "views_qml_harness.h"

#include <QQuickItem>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// A null item gives "<missing>" instead of a crash, so a failed lookup shows up in QCOMPARE as a
// readable text mismatch. It is not empty, so an emptiness check alone would let a missing item
// through.
QString textOf(QQuickItem* item) {
    return item != nullptr ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

// Each test drives a real client and view model through a connection loss on a hand-set clock,
// then loads the QML band on top and checks the resulting items. Every data row builds its own
// objects, so no state passes from one row to the next.
class TstKdsOfflineBandQml : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the environment is ready before any
    // harness exists.
    void initTestCase() { prepareViewsTestEnvironment(); }

    void band_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("dark") << false << false;
        QTest::newRow("light") << true << false;
        QTest::newRow("dark, right to left") << false << true;
    }
    void band() {
        QFETCH(bool, light);
        QFETCH(bool, mirrored);
        FakePlatform fake = makeFakePlatformServices();
        // Client and view model both read this variable by reference, so moving it advances their
        // clocks together without waiting. It is declared before them because it must outlive both
        // lambdas.
        QDateTime now(QDate(2024, 3, 14), QTime(12, 31, 5));
        VeltaSatelliteClient client(fake.services, {}, [&] { return now; });
        VeltaSatelliteClientTestPeer peer(client);
        for (const char* key : {"a", "b", "c"}) {
            // Waits for each write to finish before the next, so all three are done before the
            // band is built; they give the 3 in the pending text.
            QCoro::waitFor(peer.enqueueOfflineWrite(boost::json::object{{"order_id", "KO-1"}},
                                                    QString::fromLatin1(key), QStringLiteral("/p")));
        }
        KdsOfflineBandViewModel band(&client, nullptr, {}, [&] { return now; });
        // The connection drops before the clock moves, so the loss is dated 12:31:05. The 80
        // seconds that follow read as 1 min 20 s, and the refresh makes the texts use the new
        // time.
        client.setConnectionState(SatelliteConnectionState::disconnected);
        now = now.addSecs(80);
        band.refresh();

        // Declared after the band so that it is destroyed first: the loaded QML holds a pointer to
        // the view model.
        ViewsHarness harness(light);
        QQuickItem* root = harness.load(QStringLiteral("KdsOfflineBand"), vmProperty(&band), 1280);
        QVERIFY(root != nullptr);
        if (mirrored) {
            harness.mirror();
        }
        QVERIFY(root->isVisible());
        QVERIFY2(root->height() >= 56, qPrintable(QString::number(root->height())));
        QCOMPARE(root->property("color").value<QColor>(), KdsLivePalette::danger());
        QCOMPARE(textOf(harness.find(QStringLiteral("kds_offline_band_lost"))),
                 QStringLiteral("Liaison perdue depuis 1 min 20 s"));
        QCOMPARE(textOf(harness.find(QStringLiteral("kds_offline_band_pending"))),
                 QStringLiteral("3 actions en attente d'envoi"));
        // The data age moved to the header, which has room for it.
        QVERIFY(harness.find(QStringLiteral("kds_offline_band_data_age")) == nullptr);
        saveScreenshot(harness.render(), QStringLiteral("offline_band_%1%2")
                                             .arg(light ? QStringLiteral("light") : QStringLiteral("dark"),
                                                  mirrored ? QStringLiteral("_rtl") : QString()));

        // No refresh here: the state change alone must hide the item already loaded. The implicit
        // height must drop to zero as well, so that a layout sized from it keeps no empty strip.
        client.setConnectionState(SatelliteConnectionState::connected);
        QVERIFY(!root->isVisible());
        QCOMPARE(root->implicitHeight(), 0.0);
    }

    // At board width every text stays whole inside the band, on one line.
    void textsStayWholeAtBoardWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("1280") << 1280 << false;
        QTest::newRow("1280, right to left") << 1280 << true;
        QTest::newRow("1920") << 1920 << false;
    }
    void textsStayWholeAtBoardWidth() {
        QFETCH(int, width);
        QFETCH(bool, mirrored);
        FakePlatform fake = makeFakePlatformServices();
        QDateTime now(QDate(2024, 3, 14), QTime(12, 31, 5));
        VeltaSatelliteClient client(fake.services, {}, [&] { return now; });
        // The widest texts the band has without lost actions: over an hour, no attempt scheduled, none
        // waiting ("Aucune action…" is the longest count).
        KdsOfflineBandViewModel band(&client, nullptr, {}, [&] { return now; });
        client.setConnectionState(SatelliteConnectionState::disconnected);
        // 3725 s is 1 h 2 min 5 s; past the hour the seconds are dropped, giving "1 h 2 min".
        // Checking the text before loading proves that the layout is measured with the intended
        // wording.
        now = now.addSecs(3725);
        band.refresh();
        QCOMPARE(band.lostText(), QStringLiteral("Liaison perdue depuis 1 h 2 min"));

        ViewsHarness harness(false);
        QQuickItem* root = harness.load(QStringLiteral("KdsOfflineBand"), vmProperty(&band), width);
        QVERIFY(root != nullptr);
        if (mirrored) {
            harness.mirror();
        }
        // Band and texts are compared in scene coordinates, since a text's own x and y are
        // relative to its parent. Taken after mirroring, so the rectangles describe the final
        // layout.
        const QRectF bandRect = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        // The upper bound catches a band that grows to fit a second line.
        QVERIFY2(root->height() <= 64, qPrintable(QString::number(root->height())));
        for (const char* key :
             {"kds_offline_band_lost", "kds_offline_band_reconnect", "kds_offline_band_pending"}) {
            QQuickItem* text = harness.find(QString::fromLatin1(key));
            // The null test comes first and a failed QVERIFY2 leaves the function, so the lines
            // below can dereference the item.
            QVERIFY2(text != nullptr && text->isVisible(), key);
            QVERIFY2(!textOf(text).isEmpty(), key);
            QVERIFY2(!text->property("truncated").toBool(), key);
            const QRectF rect = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(bandRect.contains(rect), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the band")
                                                             .arg(QString::fromLatin1(key))
                                                             .arg(rect.x())
                                                             .arg(rect.y())
                                                             .arg(rect.width())
                                                             .arg(rect.height())));
            // The implicit width is what the text needs on one line, so a narrower item would wrap
            // or spill even when it is not reported as truncated. The half pixel absorbs rounding:
            // a text needing 300.4 passes at 300 but fails at 299.
            QVERIFY2(rect.width() >= text->implicitWidth() - 0.5, key);
        }
        saveScreenshot(harness.render(), QStringLiteral("offline_band_%1%2")
                                             .arg(width)
                                             .arg(mirrored ? QStringLiteral("_rtl") : QString()));
    }
};

QTEST_MAIN(TstKdsOfflineBandQml)
#include "tst_kds_offline_band_qml.moc"

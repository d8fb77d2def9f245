// The board as the keys show it, rendered offscreen to PNG for review: the tile numbers, the focus
// ring on a card and one of its lines in the dark and the light palette, and the key overlay.

#include "keys_live_board.h"
#include "support/warning_guard.h"

#include "app/app_startup.h"
#include "ui/kds_preferences_controller.h"

#include <QDir>
#include <QImage>
#include <QTest>

using velta::KitchenOrder;
using velta::testing::KeysLiveBoard;
using velta::testing::keysTicket;

namespace {

// Each test starts a live board with the same seven tickets, waits for the card of ticket 7,
// brings it to the wanted state with key presses and hands it to save(). The checks prove that
// this state was reached and that a picture was written; the picture itself is compared with
// nothing.
QList<KitchenOrder> service() {
    QList<KitchenOrder> orders;
    for (int i = 1; i <= 7; ++i) {
        orders.append(keysTicket(QString::number(i), i));
    }
    return orders;
}

// A failed QVERIFY in here returns from save() only: the test is marked as failed, but its caller
// carries on.
void save(const KeysLiveBoard& board, const QString& name) {
    velta::testing::BoardClientRig::settleBoard(board.app->board());
    QTest::qWait(50); // let the last frame land: pictures only, nothing is asserted on timing
    const QImage image = board.view->grabWindow();
    QVERIFY(!image.isNull());
    QDir().mkpath(QStringLiteral(VELTA_KEYS_SCREENSHOT_DIR));
    QVERIFY(image.save(QStringLiteral(VELTA_KEYS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

} // namespace

class TestKdsBoardKeysScreenshots : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    void initTestCase() { velta::prepareVeltaApplication(); }

    void focusRingAndTileNumbers_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("dark") << false << false;
        QTest::newRow("light") << true << false;
        QTest::newRow("Arabic") << false << true;
    }

    void focusRingAndTileNumbers() {
        QFETCH(bool, light);
        QFETCH(bool, arabic);
        KeysLiveBoard board;
        // Preferences are set before startLive(), so the board comes up with them.
        board.fake.preferences->setValue(velta::KdsPreferencesController::lightModeKey, light);
        if (arabic) {
            board.fake.preferences->setValue(QStringLiteral("pos_app_locale"), QStringLiteral("ar_MA"));
        }
        QVERIFY(board.startLive(service(), {1280, 720}));
        QTRY_VERIFY(board.hasCard(QStringLiteral("7")));
        // Taken before any key press, and in the dark row only, since every row would write the
        // same file name.
        if (!light && !arabic) {
            save(board, QStringLiteral("tile_numbers"));
        }
        // 2 picks the second tile, which holds ticket 2, and each Tab then moves on by one line.
        board.press(Qt::Key_2);
        board.press(Qt::Key_Tab);
        board.press(Qt::Key_Tab);
        QTRY_VERIFY(board.ringShownOn(QStringLiteral("2")));
        save(board, arabic  ? QStringLiteral("focus_ring_arabic")
                    : light ? QStringLiteral("focus_ring_light")
                            : QStringLiteral("focus_ring_dark"));
    }

    void keyOverlay() {
        KeysLiveBoard board;
        // This map names bump alone, so F1 keeps its default and still opens the overlay.
        QVERIFY(board.startLive(service(), {1280, 720}, QStringLiteral(R"({"bump": ["Return", "F9"]})")));
        QTRY_VERIFY(board.hasCard(QStringLiteral("7")));
        board.press(Qt::Key_F1);
        QTRY_VERIFY(board.shows("kds_key_map_overlay"));
        save(board, QStringLiteral("key_overlay"));
    }
};

QTEST_MAIN(TestKdsBoardKeysScreenshots)
#include "tst_kds_board_keys_screenshots.moc"

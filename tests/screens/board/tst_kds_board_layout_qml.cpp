// The board standing still under the cook's finger and telling what lies out of sight, in the real
// root and QML offscreen, its client linked live to the master register simulator: a bumped ticket
// stays as a ghost in its place while its slot first ignores taps, then the board reflows; the ghost's
// undo brings the ticket back; a new ticket arriving below the fold raises the pill, whose tap
// scrolls to it and ends it, beside the count of the cards below. Any QML warning fails the test.

#include "keys_live_board.h"
#include "support/warning_guard.h"

#include "app/app_startup.h"
#include "screens/board/kds_ticket_card_list_model.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using velta::KdsBoardScreen;
using velta::KdsTicketCardListModel;
using velta::KitchenOrder;
using velta::KitchenStatus;
using velta::testing::KeysLiveBoard;
using velta::testing::keysTicket;

namespace {

QList<KitchenOrder> tickets(int count, KitchenStatus status = KitchenStatus::pending) {
    QList<KitchenOrder> orders;
    for (int i = 1; i <= count; ++i) {
        orders.append(keysTicket(QString::number(i), i, status));
    }
    return orders;
}

qreal slotY(const KeysLiveBoard& live, const QString& id) {
    QQuickItem* slot = live.item(QStringLiteral("kds_ticket_slot_") + id);
    return slot != nullptr ? slot->y() : -1;
}

} // namespace

class TestKdsBoardLayoutQml : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        velta::prepareVeltaApplication();
        _warnings.emplace();
    }
    void cleanupTestCase() { _warnings.reset(); }
    void init() { _warnings->clear(); }
    void cleanup() {
        if (!_warnings->warnings().isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("warnings printed:\n") +
                             _warnings->warnings().join(QLatin1Char('\n'))));
        }
    }

    // Serving ticket 1 (top of the first column, ticket 5 below it): its card stays as a ghost with
    // its new state, a second tap on its bump button lands on nothing, the slot takes taps again
    // while the ghost still stands, and only then does ticket 5 move up into the gap.
    void bumpedCardStaysAsAGhostThenTheBoardReflows() {
        KeysLiveBoard live;
        QVERIFY(live.startLive(tickets(8, KitchenStatus::ready)));
        KdsBoardScreen* board = live.app->board();
        QQuickItem* bump = nullptr;
        QTRY_VERIFY((bump = live.item("kds_bump_btn_1")) != nullptr && bump->isVisible());
        const qreal fiveBefore = slotY(live, QStringLiteral("5"));
        QVERIFY(fiveBefore > slotY(live, QStringLiteral("1")));

        // Whether the ghost was ever seen with its slot taking taps again, before it went.
        bool ghostOutlivedGuard = false;
        KdsTicketCardListModel* cards = board->cards();
        auto watch = connect(cards, &QAbstractItemModel::dataChanged, this, [&] {
            const int row = cards->rowOf(QStringLiteral("1"));
            if (row >= 0 && cards->slotMarksAt(row).ghost && !cards->slotMarksAt(row).tapGuarded) {
                ghostOutlivedGuard = true;
            }
        });

        live.tap(bump);
        QVERIFY(board->isTapGuarded(QStringLiteral("1")));
        live.tap(bump); // the bounce
        QTRY_VERIFY(board->isGhost(QStringLiteral("1")));
        QQuickItem* ghost = live.item("kds_ghost_1");
        QVERIFY(ghost != nullptr && ghost->isVisible());
        QCOMPARE(velta::testing::findVisualItem(ghost, QStringLiteral("kds_ghost_text"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Ticket #1 servi."));
        QCOMPARE(slotY(live, QStringLiteral("5")), fiveBefore); // nothing moved yet
        if (board->isTapGuarded(QStringLiteral("1"))) {
            live.tap(ghost);
        }

        QTRY_VERIFY(!board->isTapGuarded(QStringLiteral("1")));
        QTRY_VERIFY(live.item("kds_ticket_slot_1") == nullptr);
        QVERIFY(ghostOutlivedGuard);
        QTRY_VERIFY(slotY(live, QStringLiteral("5")) < fiveBefore);
        disconnect(watch);
        QCOMPARE(live.writes(QStringLiteral("1"), QStringLiteral("bump")), 1);
        QCOMPARE(live.writes(QStringLiteral("1"), QStringLiteral("recall")), 0);
    }

    // Once its slot takes taps again, the ghost's undo recalls the served ticket, which comes back.
    void ghostUndoBringsTheTicketBack() {
        KeysLiveBoard live;
        QVERIFY(live.startLive(tickets(3, KitchenStatus::ready)));
        KdsBoardScreen* board = live.app->board();
        QQuickItem* bump = nullptr;
        QTRY_VERIFY((bump = live.item("kds_bump_btn_2")) != nullptr && bump->isVisible());
        live.tap(bump);
        QTRY_VERIFY(board->isGhost(QStringLiteral("2")));
        QTRY_VERIFY(!board->isTapGuarded(QStringLiteral("2")));
        QQuickItem* undo = live.item("kds_ghost_undo_2");
        QVERIFY(undo != nullptr && undo->isVisible());
        live.tap(undo);
        QTRY_COMPARE(live.writes(QStringLiteral("2"), QStringLiteral("recall")), 1);
        QTRY_VERIFY(!board->isGhost(QStringLiteral("2")) && live.hasCard(QStringLiteral("2")));
    }

    // A 20-ticket board at the top: a new ticket dealt below the fold raises the pill with its count
    // beside the count of the cards below; a tap on the pill scrolls to it, and once it is seen the
    // pill goes and its highlight's time starts running.
    void newTicketBelowTheFoldRaisesThePill() {
        KeysLiveBoard live;
        QVERIFY(live.startLive(tickets(20), {1280, 800}));
        KdsBoardScreen* board = live.app->board();
        KdsTicketCardListModel* cards = board->cards();
        QQuickItem* masonry = nullptr;
        QTRY_VERIFY((masonry = live.item("kds_masonry_board_4_cols")) != nullptr);
        QTRY_VERIFY(cards->belowFoldCount() > 0);
        QQuickItem* sign = live.item("kds_below_fold_sign");
        QVERIFY(sign != nullptr && sign->isVisible());
        QCOMPARE(velta::testing::findVisualItem(sign, QStringLiteral("kds_below_fold_text"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("+%1 tickets ↓").arg(cards->belowFoldCount()));
        QQuickItem* pill = live.item("kds_new_tickets_pill");
        QVERIFY(pill != nullptr && !pill->isVisible());

        const QString id = live.master->addKitchenOrder(keysTicket(QStringLiteral("21"), 25).toMap());
        QTRY_VERIFY(pill->isVisible());
        QCOMPARE(cards->unseenNewCount(), 1);
        QCOMPARE(velta::testing::findVisualItem(pill, QStringLiteral("kds_new_tickets_pill_text"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("↓ 1 nouveau ticket"));
        QVERIFY(board->newlyArrivedOrderIds().contains(id));
        QVERIFY(!board->highlightRunning(id)); // out of sight, its highlight waits
        QCOMPARE(masonry->property("contentY").toReal(), 0.0);

        live.tap(pill);
        QTRY_VERIFY(masonry->property("contentY").toReal() > 0);
        QTRY_VERIFY(!pill->isVisible());
        QVERIFY(cards->isOnScreen(id));
        QVERIFY(board->highlightRunning(id));
    }

    // Scrolled down, a new ticket that sorts first lands above the viewport: the pill points up and
    // its tap scrolls up to it. For review, the board with that pill goes to the screenshots too.
    void newTicketAboveTheFoldPointsUp() {
        KeysLiveBoard live;
        QVERIFY(live.startLive(tickets(20), {1280, 800}));
        KdsTicketCardListModel* cards = live.app->board()->cards();
        QQuickItem* masonry = nullptr;
        QTRY_VERIFY((masonry = live.item("kds_masonry_board_4_cols")) != nullptr);
        QTRY_VERIFY(cards->belowFoldCount() > 0);
        const qreal bottom = masonry->property("contentHeight").toReal() - masonry->height();
        masonry->setProperty("contentY", bottom);
        QTRY_VERIFY(!cards->isOnScreen(QStringLiteral("1")));
        QQuickItem* pill = live.item("kds_new_tickets_pill");
        QVERIFY(pill != nullptr && !pill->isVisible());

        const QString id = live.master->addKitchenOrder(keysTicket(QStringLiteral("0"), 0).toMap());
        QTRY_VERIFY(pill->isVisible());
        QCOMPARE(cards->rowOf(id), 0);
        QCOMPARE(velta::testing::findVisualItem(pill, QStringLiteral("kds_new_tickets_pill_text"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("↑ 1 nouveau ticket"));
        const QImage image = live.view->grabWindow();
        QDir().mkpath(QStringLiteral(VELTA_BOARD_LAYOUT_SCREENSHOT_DIR));
        QVERIFY(image.save(
            QStringLiteral(VELTA_BOARD_LAYOUT_SCREENSHOT_DIR "/board-new-ticket-above-1280x800.png")));

        live.tap(pill);
        QTRY_COMPARE(masonry->property("contentY").toReal(), 0.0);
        QTRY_VERIFY(!pill->isVisible());
        QVERIFY(cards->isOnScreen(id));
    }

    // For review: a 20-ticket board that has just received a ticket below the fold, with the header
    // at each width, to <build>/screenshots/board_layout.
    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1080x1920") << QSize(1080, 1920);
    }

    void screenshots() {
        QFETCH(QSize, size);
        KeysLiveBoard live;
        QList<KitchenOrder> orders = tickets(20);
        for (int i = 0; i < orders.size(); i += 3) {
            orders[i].items.append(orders.at(i).items); // some taller cards
        }
        QVERIFY(live.startLive(orders, size));
        KdsTicketCardListModel* cards = live.app->board()->cards();
        QTRY_VERIFY(cards->belowFoldCount() > 0);
        live.master->addKitchenOrder(keysTicket(QStringLiteral("21"), 25).toMap());
        QTRY_COMPARE(cards->unseenNewCount(), 1);
        QTRY_VERIFY(live.item("kds_ticket_slot_21") != nullptr);
        const QImage image = live.view->grabWindow();
        QVERIFY(!image.isNull());
        QDir().mkpath(QStringLiteral(VELTA_BOARD_LAYOUT_SCREENSHOT_DIR));
        QVERIFY(image.save(QStringLiteral(VELTA_BOARD_LAYOUT_SCREENSHOT_DIR "/board-new-ticket-%1x%2.png")
                               .arg(size.width())
                               .arg(size.height())));
    }

    // For review: the ghost of a served ticket standing in its place, with its undo.
    void ghostScreenshot() {
        KeysLiveBoard live;
        QVERIFY(live.startLive(tickets(8, KitchenStatus::ready), {1280, 800}));
        QQuickItem* bump = nullptr;
        QTRY_VERIFY((bump = live.item("kds_bump_btn_2")) != nullptr && bump->isVisible());
        live.tap(bump);
        QTRY_VERIFY(live.app->board()->isGhost(QStringLiteral("2")));
        const QImage image = live.view->grabWindow();
        QDir().mkpath(QStringLiteral(VELTA_BOARD_LAYOUT_SCREENSHOT_DIR));
        QVERIFY(image.save(QStringLiteral(VELTA_BOARD_LAYOUT_SCREENSHOT_DIR "/board-ghost-1280x800.png")));
    }

private:
    std::optional<velta::testing::WarningGuard> _warnings;
};

QTEST_MAIN(TestKdsBoardLayoutQml)
#include "tst_kds_board_layout_qml.moc"

// The board in the real root and its QML, rendered offscreen: the screen swap and the bottom message
// above it, the empty state and its show-all button, the masonry's columns, cards that keep their
// delegate and the board its scroll across ticks and column moves, and a tap on a card's bump button.
// Any QML warning fails the test.

#include "board_fixture.h"
#include "support/app_shell.h"
#include "support/warning_guard.h"

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "screens/board/kds_ticket_card_list_model.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using velta::KdsBoardScreen;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::SatelliteConnectionState;
using velta::VeltaKdsApp;
using velta::VeltaSatelliteClientTestPeer;
using velta::testing::boardTicket;
using velta::testing::boardTime;
using velta::testing::boardVoidNotice;

namespace {

KitchenOrder dish(const QString& id, KitchenStation station = KitchenStation::grill,
                  QDateTime createdAt = boardTime(12, 0)) {
    return boardTicket(
        id,
        {{.id = id + QStringLiteral("-a"), .label = QStringLiteral("Entrecôte"), .station = station},
         {.id = id + QStringLiteral("-b"), .label = QStringLiteral("Frites"), .station = station}},
        KitchenStatus::pending, std::move(createdAt));
}

QList<KitchenOrder> dishes(int count) {
    QList<KitchenOrder> orders;
    for (int i = 1; i <= count; ++i) {
        orders.append(dish(QString::number(i), KitchenStation::grill, boardTime(12, 0).addSecs(i * 60)));
    }
    return orders;
}

// The real root in an offscreen window over in-memory platform layers, its client's clock fixed.
struct Shell : velta::testing::AppShell {
    Shell()
        : AppShell(Lookup::visualTree, boardTime(12, 20)) {}

    VeltaSatelliteClientTestPeer peer() const { return VeltaSatelliteClientTestPeer(*app->client()); }

    void setOrders(const QList<KitchenOrder>& orders) {
        peer().kitchenOrders() = orders;
        peer().notify();
        velta::testing::BoardClientRig::settleBoard(app->board());
    }

    bool showBoard() {
        app->client()->setConnectionState(SatelliteConnectionState::connected);
        return QTest::qWaitFor([&] { return shows("kds_board_scaffold"); });
    }

    // The place of a ticket's card on the board (its slot, in the board's own coordinates).
    QQuickItem* slot(const QString& id) const { return item(QStringLiteral("kds_ticket_slot_") + id); }
    qreal cardX(const QString& id) const {
        QQuickItem* found = slot(id);
        return found != nullptr ? found->x() : -1;
    }
    void tap(QQuickItem* target) const {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
};

} // namespace

class TestKdsBoardQml : public QObject {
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

    // The void notice's pulse follows the platform's motion setting, read again on every tick: it runs
    // only while animations are allowed and stops on the plain red base once reduced motion is asked.
    void voidPulseFollowsThePlatformMotionSetting_data() {
        QTest::addColumn<bool>("allowedAtStart");
        QTest::newRow("animations allowed, then reduced") << true;
        QTest::newRow("reduced motion, then allowed") << false;
    }

    void voidPulseFollowsThePlatformMotionSetting() {
        QFETCH(bool, allowedAtStart);
        Shell shell;
        shell.fake.motion->allowed = allowedAtStart;
        VeltaKdsApp::Timings timings;
        timings.board.clockInterval = 50ms;
        QVERIFY(shell.start({1280, 720}, timings));
        shell.setOrders({boardVoidNotice(QStringLiteral("v")), dish(QStringLiteral("1"))});
        QVERIFY(shell.showBoard());
        const auto pulseRunning = [&] {
            QQuickItem* stripes = shell.item("kds_hazard_stripes");
            QObject* pulse =
                stripes != nullptr ? stripes->findChild<QObject*>(QStringLiteral("kds_void_pulse")) : nullptr;
            return pulse != nullptr && pulse->property("running").toBool();
        };
        const auto stripesPulse = [&] {
            QQuickItem* stripes = shell.item("kds_hazard_stripes");
            return stripes != nullptr ? stripes->property("pulse").toReal() : -1.0;
        };
        QTRY_VERIFY(shell.item("kds_hazard_stripes") != nullptr);
        QTRY_COMPARE(pulseRunning(), allowedAtStart);
        if (!allowedAtStart) {
            QTest::qWait(300); // several ticks: still no pulse
            QVERIFY(!pulseRunning());
            QCOMPARE(stripesPulse(), 0.0);
        }

        shell.fake.motion->allowed = !allowedAtStart;
        QTRY_COMPARE(pulseRunning(), !allowedAtStart);
        if (allowedAtStart) {
            QCOMPARE(stripesPulse(), 0.0);
        } else {
            QTRY_VERIFY(stripesPulse() > 0.05);
        }
        QVERIFY(shell.fake.motion->reads > 0);
    }

    // The revocation reaches the board before the root swaps it out, and its message, in the root above
    // the swap, stays over the pairing screen.
    void revocationMessageStaysOverThePairingScreen_data() {
        QTest::addColumn<bool>("throughDispatch");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank event") << false
                                     << QStringLiteral("Session cuisine révoquée par la caisse principale.");
        QTest::newRow("SESSION_REVOKED from the master") << true << QStringLiteral("Retiré du service.");
    }

    void revocationMessageStaysOverThePairingScreen() {
        QFETCH(bool, throughDispatch);
        QFETCH(QString, message);
        Shell shell;
        QVERIFY(shell.start());
        shell.setOrders(dishes(2));
        QVERIFY(shell.showBoard());
        QPointer<KdsBoardScreen> board = shell.app->board();
        QVERIFY(board != nullptr && board->isShown());

        // What the message host held at the moment the root swapped the screens.
        bool messageShownAtSwap = false;
        connect(shell.app, &VeltaKdsApp::changed, this, [&] {
            if (!shell.app->showBoard()) {
                messageShownAtSwap = shell.app->messages()->shown();
            }
        });
        if (throughDispatch) {
            shell.peer().handleWsMessage(QStringLiteral(
                R"({"event":"SESSION_REVOKED","payload":{"device_id":"","reason":"  Retiré du service.  "}})"));
        } else {
            // What the client does on a revocation: publish the message, then notify.
            shell.peer().publishSessionRevoked(QStringLiteral("   "));
            shell.app->client()->setConnectionState(SatelliteConnectionState::revoked);
        }

        QTRY_VERIFY(shell.shows("velta_pairing_screen"));
        QVERIFY(messageShownAtSwap);
        QVERIFY(shell.item("kds_board_scaffold") == nullptr);
        QVERIFY(!board->isShown());
        QVERIFY(shell.shows("kds_bottom_message"));
        QCOMPARE(shell.text("kds_bottom_message_text"), message);
        QCOMPARE(shell.item("kds_bottom_message")->property("color").value<QColor>(),
                 velta::KdsBottomMessageHost::errorBackground());
        // Drawn above the pairing screen.
        QVERIFY(shell.item("kds_bottom_message")->z() > shell.item("velta_screen_host")->z());
    }

    void emptyStateAndShowAll() {
        Shell shell;
        QVERIFY(shell.start());
        QVERIFY(shell.showBoard());
        QVERIFY(shell.shows("kds_empty_state"));
        QCOMPARE(shell.text("kds_empty_state_title"), QStringLiteral("Passe cuisine dégagé"));
        QVERIFY(!shell.shows("kds_show_all_stations_btn"));

        shell.peer().stationFilter() = QStringLiteral("grill");
        shell.setOrders({dish(QStringLiteral("1"), KitchenStation::bar),
                         dish(QStringLiteral("2"), KitchenStation::bar),
                         dish(QStringLiteral("3"), KitchenStation::pizza)});
        // Tickets new to the board show on the next loop turn, with their arrival highlights.
        QTRY_COMPARE(shell.text("kds_empty_state_title"), QStringLiteral("Aucun ticket sur « Grill »"));
        QCOMPARE(shell.text("kds_empty_state_text"),
                 QStringLiteral("Aucune commande active n'est routée vers ce poste pour le moment."));
        QVERIFY(shell.shows("kds_show_all_stations_btn"));
        QCOMPARE(shell.text("kds_show_all_stations_btn"), QStringLiteral("Voir tous les postes (3)"));

        shell.tap(shell.item("kds_show_all_stations_btn"));
        QTRY_VERIFY(!shell.app->client()->stationFilter().has_value());
        QTRY_VERIFY(shell.item("kds_empty_state") == nullptr);
        QVERIFY(shell.shows("kds_masonry_board_4_cols"));
        QVERIFY(shell.shows("kds_ticket_card_3"));
    }

    void masonryColumns_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("French") << false;
        QTest::newRow("Arabic, mirrored") << true;
    }

    // Nine tickets on a board 1000 pixels wide: three columns holding 1 4 7, 2 5 8 and 3 6 9.
    void masonryColumns() {
        QFETCH(bool, rightToLeft);
        Shell shell;
        if (rightToLeft) {
            shell.fake.preferences->values.insert(QStringLiteral("pos_app_locale"), QStringLiteral("ar"));
        }
        QVERIFY(shell.start({1000, 900}));
        shell.setOrders(dishes(9));
        QVERIFY(shell.showBoard());
        QTRY_VERIFY(shell.shows("kds_masonry_board_3_cols"));
        // Cards measure themselves when first polished, then the board places them.
        QTRY_VERIFY(shell.item("kds_ticket_card_9") != nullptr &&
                    shell.item("kds_ticket_card_9")->height() > 0);
        QTest::qWait(50);

        const QList<QStringList> columns = {{"1", "4", "7"}, {"2", "5", "8"}, {"3", "6", "9"}};
        QList<qreal> columnX;
        for (const QStringList& column : columns) {
            const qreal x = shell.cardX(column.first());
            QVERIFY(x >= 0);
            qreal previousBottom = -1;
            for (const QString& id : column) {
                QQuickItem* card = shell.slot(id);
                QVERIFY(card != nullptr);
                // The card drawn in the slot fills it.
                QQuickItem* drawn = shell.item(QStringLiteral("kds_ticket_card_") + id);
                QVERIFY(drawn != nullptr);
                QCOMPARE(drawn->height(), card->height());
                QCOMPARE(drawn->width(), card->width());
                QCOMPARE(card->x(), x);
                QVERIFY(card->height() > 0);
                // Stacked from the top, one 10-pixel gap apart.
                if (previousBottom >= 0) {
                    QCOMPARE(card->y(), previousBottom + 10);
                } else {
                    QCOMPARE(card->y(), 12.0);
                }
                previousBottom = card->y() + card->height();
            }
            columnX.append(x);
        }
        const qreal width = shell.slot(QStringLiteral("1"))->width();
        QCOMPARE(width, (1000 - 24 - 20) / 3.0);
        const QList<qreal> expected = rightToLeft
                                          ? QList<qreal>{1000 - 12 - width, 1000 - 12 - 2 * width - 10, 12}
                                          : QList<qreal>{12, 12 + width + 10, 12 + 2 * (width + 10)};
        for (int c = 0; c < 3; ++c) {
            QVERIFY2(qAbs(columnX.at(c) - expected.at(c)) < 0.01, qPrintable(QString::number(columnX.at(c))));
        }
    }

    // Ticks, a ticket arriving on top of the first column and a narrower board (which deals every card
    // again, so cards change columns) keep each card's delegate and the board's scroll position.
    void cardsKeepTheirDelegateAndTheBoardItsScroll() {
        Shell shell;
        VeltaKdsApp::Timings timings;
        timings.board.clockInterval = 40ms;
        QVERIFY(shell.start({1280, 720}, timings));
        shell.setOrders(dishes(16));
        QVERIFY(shell.showBoard());
        QTRY_VERIFY(shell.shows("kds_masonry_board_4_cols"));
        auto* board = qobject_cast<QQuickItem*>(shell.item("kds_masonry_board_4_cols"));
        QTRY_VERIFY(board->property("contentHeight").toReal() > board->height() + 150);
        board->setProperty("contentY", 150);

        QHash<QString, QQuickItem*> delegates;
        for (int i = 1; i <= 16; ++i) {
            delegates.insert(QString::number(i), shell.slot(QString::number(i)));
        }
        // Drawn cards keep their instance too.
        QQuickItem* drawnFirst = shell.item("kds_ticket_card_1");
        QVERIFY(drawnFirst != nullptr);
        QVERIFY(drawnFirst->isVisible());
        const qreal firstX = shell.cardX(QStringLiteral("1"));
        shell.now = boardTime(12, 20, 30);
        QTRY_COMPARE(shell.app->board()->now(), shell.now);
        QList<KitchenOrder> withNotice = dishes(16);
        withNotice.prepend(boardVoidNotice(QStringLiteral("v"), boardTime(12, 19)));
        shell.setOrders(withNotice);
        QTest::qWait(120); // a few ticks

        QVERIFY(shell.shows("kds_ticket_card_v"));
        QCOMPARE(shell.cardX(QStringLiteral("v")), firstX);
        for (auto it = delegates.cbegin(); it != delegates.cend(); ++it) {
            QCOMPARE(shell.slot(it.key()), it.value());
        }
        QCOMPARE(shell.item("kds_ticket_card_1"), drawnFirst);
        // The notice went on top of the first column: ticket 1 stays in it, one card lower.
        QCOMPARE(shell.cardX(QStringLiteral("1")), firstX);
        QCOMPARE(board->property("contentY").toReal(), 150.0);

        shell.view->resize(1000, 720);
        QTRY_VERIFY(shell.shows("kds_masonry_board_3_cols"));
        // Ticket 1 moved from the first column to the second.
        QTRY_VERIFY(shell.cardX(QStringLiteral("1")) > firstX);
        for (auto it = delegates.cbegin(); it != delegates.cend(); ++it) {
            QCOMPARE(shell.slot(it.key()), it.value());
        }
        QCOMPARE(shell.item("kds_ticket_card_1"), drawnFirst);
        QCOMPARE(board->property("contentY").toReal(), 150.0);
    }

    // Only the cards near the visible part are drawn; scrolling draws the others.
    void drawsOnlyTheCardsNearTheViewport() {
        Shell shell;
        QVERIFY(shell.start({1280, 720}));
        shell.setOrders(dishes(80));
        QVERIFY(shell.showBoard());
        QTRY_VERIFY(shell.shows("kds_masonry_board_4_cols"));
        QTRY_VERIFY(shell.item("kds_ticket_card_1") != nullptr);
        QVERIFY(shell.slot(QStringLiteral("80")) != nullptr);
        QVERIFY(shell.item("kds_ticket_card_80") == nullptr);

        auto* board = shell.item("kds_masonry_board_4_cols");
        QTRY_VERIFY(board->property("contentHeight").toReal() > 3000);
        board->setProperty("contentY", board->property("contentHeight").toReal() - board->height());
        QTRY_VERIFY(shell.item("kds_ticket_card_80") != nullptr);
        QTRY_VERIFY(shell.item("kds_ticket_card_1") == nullptr);
        // Cards drawn late take their own height: the last row ends at the bottom of the board.
        QTRY_VERIFY(board->property("contentY").toReal() + board->height() <=
                    board->property("contentHeight").toReal() + 0.5);
    }

    // A tap on a card's bump button is one write, whatever the cook's second tap does meanwhile.
    void bumpButtonTapIsOneWrite() {
        Shell shell;
        QVERIFY(shell.start({1280, 720}));
        velta::sim::MasterSimConfig config;
        config.port = 0;
        config.announce = false;
        velta::sim::VeltaMasterSimulator master(config);
        QVERIFY(master.start());
        const QList<KitchenOrder> orders = {dish(QStringLiteral("12"))};
        boost::json::object snapshot = master.snapshot();
        snapshot["kitchen_orders"] = boost::json::array{orders.constFirst().toMap()};
        master.replaceSnapshot(std::move(snapshot));
        shell.peer().deviceIdField() = QStringLiteral("kds-qml");
        shell.peer().leaseToken() = master.issueLease(QStringLiteral("kds-qml")).token;
        shell.peer().masterIp() = QStringLiteral("127.0.0.1");
        shell.peer().masterPort() = master.port();
        // The answer waits until both taps are in, however long they take.
        master.holdResponses(QStringLiteral("/api/kds/"));
        shell.setOrders(orders);
        QVERIFY(shell.showBoard());

        QQuickItem* bump = nullptr;
        QTRY_VERIFY((bump = shell.item("kds_bump_btn_12")) != nullptr && bump->isVisible());
        shell.tap(bump);
        shell.tap(bump);
        QTRY_COMPARE(master.heldResponseCount(), 1);
        master.releaseHeldResponses();
        QTRY_VERIFY(shell.shows("kds_bottom_message"));
        QCOMPARE(shell.text("kds_bottom_message_text"), QStringLiteral("Ticket #12 prêt au passe."));
        QCOMPARE(master.requestsTo(QStringLiteral("/api/kds/orders/12/bump")).size(), 1);
    }

private:
    // Every warning or error printed while a test runs (QML binding and type errors among them).
    std::optional<velta::testing::WarningGuard> _warnings;
};

QTEST_MAIN(TestKdsBoardQml)
#include "tst_kds_board_qml.moc"

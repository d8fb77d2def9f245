// The board a cook sees when the register goes away, driven end to end: the real root and QML over a
// simulated register on loopback. The board stays with the offline band over it, a write made meanwhile
// marks its card until the replay delivers it, a long outage's writes all reach the register in order,
// and a restart while the register is down shows the tickets kept from the last run.

#include "app/app_startup.h"
#include "link_offline_rig.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_offline_band_view_model.h"
#include "support/fake_platform.h"
#include "support/warning_guard.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace velta;
using velta::testing::AppShell;
using velta::testing::LinkOfflineRig;

namespace {

constexpr int kSlowWaitMs = 20000;

} // namespace

class TstLinkOfflineBoard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepareVeltaApplication();
        // Only the QML's: the client says in its log what each failed attempt met.
        _warnings.emplace(testing::WarningScope::qmlOnly);
    }
    void cleanupTestCase() { _warnings.reset(); }
    void init() { _warnings->clear(); }
    void cleanup() {
        if (!_warnings->warnings().isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("warnings printed:\n") +
                             _warnings->warnings().join(QLatin1Char('\n'))));
        }
    }

    // However the link goes, the tickets stay on screen under the band, and the band goes once the
    // register is reachable again.
    void boardStaysThroughALostLink_data() {
        QTest::addColumn<bool>("registerStops");
        QTest::newRow("register stops listening") << true;
        QTest::newRow("live sockets dropped, register up") << false;
    }
    void boardStaysThroughALostLink() {
        QFETCH(bool, registerStops);
        LinkOfflineRig rig;
        QVERIFY(rig.startPaired());
        const QString shownTicket = rig.openTicketLine().value_or(std::make_pair(QString(), QString())).first;
        QVERIFY(!shownTicket.isEmpty());
        QTRY_VERIFY(rig.card(shownTicket) != nullptr);
        QVERIFY(!rig.shell.shows("kds_offline_band"));
        // The pairing screen must not flash up at any moment of the outage.
        bool pairingShown = false;
        QObject::connect(rig.shell.app, &VeltaKdsApp::changed, rig.shell.app,
                         [&] { pairingShown = pairingShown || !rig.shell.app->showBoard(); });

        if (registerStops) {
            rig.master->stopListening();
        } else {
            rig.master->setRejectWebSockets(true);
            rig.master->dropAllWebSockets();
        }
        QTRY_VERIFY(rig.shell.shows("kds_offline_band"));
        QVERIFY(rig.shell.text("kds_offline_band_lost").startsWith(QStringLiteral("Liaison perdue depuis ")));
        QVERIFY(rig.shell.text("kds_offline_band_reconnect").startsWith(QStringLiteral("Reconnexion ")));
        QCOMPARE(rig.shell.text("kds_offline_band_pending"),
                 QStringLiteral("Aucune action en attente d'envoi"));
        QVERIFY(rig.shell.text("kds_header_data_age").startsWith(QStringLiteral("Données de ")));
        QVERIFY(rig.shell.shows("kds_header_data_age"));
        // The band counts the time up while reconnection attempts go by; the board and its card stay.
        const QString lostAtFirst = rig.shell.text("kds_offline_band_lost");
        QTRY_VERIFY(rig.shell.text("kds_offline_band_lost") != lostAtFirst);
        QVERIFY(rig.shell.shows("kds_board_scaffold"));
        QVERIFY(rig.card(shownTicket) != nullptr);

        if (registerStops) {
            QVERIFY(rig.master->startListening());
        } else {
            rig.master->setRejectWebSockets(false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.client()->connectionState() == SatelliteConnectionState::connected,
                                 kSlowWaitMs);
        QTRY_VERIFY(!rig.shell.shows("kds_offline_band"));
        QVERIFY(!rig.shell.shows("kds_header_data_age"));
        QVERIFY(rig.card(shownTicket) != nullptr);
        QVERIFY(!pairingShown);
    }

    // A line ticked while the register is away waits in the outbox: its card says so, the band counts
    // it, and both clear once the replay has delivered it.
    void writeMadeOfflineMarksItsCardUntilDelivered() {
        LinkOfflineRig rig;
        QVERIFY(rig.startPaired());
        const auto target = rig.openTicketLine();
        QVERIFY(target.has_value());
        const auto& [orderId, itemId] = *target;
        QTRY_VERIFY(rig.card(orderId) != nullptr);
        QVERIFY(!rig.cardMarked(orderId));

        rig.master->stopListening();
        QTRY_VERIFY(rig.shell.shows("kds_offline_band"));
        rig.master->clearRequests();
        rig.board()->toggleItem(orderId, itemId);
        QTRY_VERIFY(rig.cardMarked(orderId));
        QTRY_COMPARE(rig.shell.text("kds_offline_band_pending"),
                     QStringLiteral("1 action en attente d'envoi"));
        // Only the marked ticket is marked.
        for (const KitchenOrder& other : rig.client()->activeKitchenOrders()) {
            if (other.id != orderId) {
                QVERIFY2(!rig.cardMarked(other.id), qPrintable(other.id));
            }
        }

        QVERIFY(rig.master->startListening());
        const QString togglePath = QStringLiteral("/api/kds/orders/%1/items/%2/toggle").arg(orderId, itemId);
        QTRY_VERIFY_WITH_TIMEOUT(rig.writesReceived().contains(togglePath), kSlowWaitMs);
        QTRY_VERIFY(!rig.cardMarked(orderId));
        QTRY_VERIFY(!rig.shell.shows("kds_offline_band"));
        QCOMPARE(rig.client()->pendingWriteCount(), 0);
        QCOMPARE(rig.writesReceived().count(togglePath), 1);
        QCOMPARE(rig.master->appliedIdempotencyKeys().size(), 1);
    }

    // A long outage at a rush's pace: a thousand writes queue (far past the old 200-record cap) and every
    // one reaches the register once, in the order they were made.
    void thousandWritesQueuedDuringAnOutageAllReachTheRegister() {
        LinkOfflineRig rig;
        QVERIFY(rig.startPaired());
        const auto target = rig.openTicketLine();
        QVERIFY(target.has_value());
        const auto& [orderId, itemId] = *target;
        rig.master->stopListening();
        QTRY_VERIFY(rig.shell.shows("kds_offline_band"));
        rig.master->clearRequests();

        constexpr int kWrites = 1000;
        QStringList expected;
        for (int i = 0; i < kWrites; ++i) {
            // Alternating, so that no write repeats the one waiting before it.
            const KitchenStatus status = i % 2 == 0 ? KitchenStatus::ready : KitchenStatus::preparing;
            auto toggling = rig.client()->toggleKitchenItem(orderId, itemId, status);
            // Not accepted yet: it answers "queued", and the record is on disk.
            QVERIFY(!QCoro::waitFor(std::move(toggling)));
            QCOMPARE(rig.client()->pendingWriteCount(), i + 1);
            expected.append(QStringLiteral("/api/kds/orders/%1/items/%2/toggle").arg(orderId, itemId));
        }
        QCOMPARE(rig.client()->pendingWriteCount(), kWrites);
        QCOMPARE(rig.client()->lostWriteCount(), 0);
        QTRY_COMPARE(rig.shell.text("kds_offline_band_pending"),
                     QStringLiteral("%1 actions en attente d'envoi").arg(kWrites));
        QVERIFY(!rig.shell.shows("kds_offline_band_lost_writes"));
        const QStringList keys = [&] {
            QStringList all;
            for (const OfflineOutboxRecord& record : rig.client()->offlineOutbox()) {
                all.append(record.idempotencyKey);
            }
            return all;
        }();

        QVERIFY(rig.master->startListening());
        QTRY_VERIFY_WITH_TIMEOUT(rig.client()->pendingWriteCount() == 0, 120000);
        QCOMPARE(rig.master->appliedIdempotencyKeys(), keys);
        QCOMPARE(rig.writesReceived(), expected);
        QCOMPARE(rig.master->idempotentReplayCount(), 0);
        QTRY_VERIFY(!rig.shell.shows("kds_offline_band"));
    }

    // A restart while the register is down: the tickets of the last run come back on the board, stale
    // (band and data age), instead of the pairing screen; the register's answer replaces them.
    void restartWithTheRegisterDownShowsTheKeptTickets() {
        LinkOfflineRig first;
        QVERIFY(first.startPaired());
        QStringList shown;
        for (const KitchenOrder& order : first.client()->activeKitchenOrders()) {
            shown.append(order.id);
        }
        QVERIFY(!shown.isEmpty());
        // Kept on disk while connected, at most once per interval.
        QTRY_VERIFY(QFile::exists(QDir(first.shell.fake.folders->applicationSupportDir())
                                      .filePath(QStringLiteral("kds_tickets_cache.json"))));
        std::unique_ptr<sim::VeltaMasterSimulator> master = std::move(first.master);
        // The first run ends as a power cut would end it: nothing more reaches the register.
        master->stopListening();
        testing::FakePlatform kept = first.shell.fake;
        first.shell.app->dispose();
        first.shell.app = nullptr;
        first.shell.view.reset();

        // The stored session's answers wait until the scaled timings are in place.
        auto holding = std::make_shared<testing::HoldingCredentialStore>();
        holding->secrets = kept.credentials->secrets;
        holding->hold = true;
        AppShell second(AppShell::Lookup::visualTree);
        second.fake = kept;
        second.fake.services.credentials = holding;
        QVERIFY(second.start());
        second.app->client()->setTimings(testing::quickLinkTimings());
        holding->release();

        QTRY_VERIFY_WITH_TIMEOUT(second.shows("kds_board_scaffold"), kSlowWaitMs);
        QVERIFY(second.app->client()->restoredDataAt().has_value());
        QVERIFY(second.shows("kds_offline_band"));
        QVERIFY(second.text("kds_header_data_age").startsWith(QStringLiteral("Données de ")));
        for (const QString& id : shown) {
            QTRY_VERIFY2(testing::findVisualItem(second.view->rootObject(),
                                                 QStringLiteral("kds_ticket_card_") + id) != nullptr,
                         qPrintable(id));
        }

        QVERIFY(master->startListening());
        QTRY_VERIFY_WITH_TIMEOUT(
            second.app->client()->connectionState() == SatelliteConnectionState::connected, kSlowWaitMs);
        QVERIFY(!second.app->client()->restoredDataAt().has_value());
        QTRY_VERIFY(!second.shows("kds_offline_band"));
        QVERIFY(second.shows("kds_board_scaffold"));
        second.app->dispose();
        second.app = nullptr;
    }

private:
    std::optional<testing::WarningGuard> _warnings;
};

QTEST_MAIN(TstLinkOfflineBoard)
#include "tst_link_offline_board.moc"

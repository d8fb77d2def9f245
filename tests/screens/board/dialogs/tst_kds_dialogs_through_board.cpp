// The dialogs wired to the real board handlers, a real client and the master register simulator on
// loopback: a recalled ticket leaves the list while the dialog stays open and the board says so; a
// refused recall keeps the row and shows the board's error; two quick taps send one write; the 86
// change goes through the board's handler with its message; the resync refreshes once and reports.

#include "dialog_fixture.h"
#include "screens/board/dialogs/kds_network_dialog.h"
#include "screens/board/dialogs/kds_recall_dialog.h"
#include "screens/board/dialogs/kds_stock86_dialog.h"

#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// The id goes into the path as it is, so recallPath("12") gives /api/kds/orders/12/recall, the
// string used to count how often the simulator was asked for that one ticket.
QString recallPath(const QString& id) {
    return QStringLiteral("/api/kds/orders/") + id + QStringLiteral("/recall");
}

// The lambda keeps a bare pointer, so the board has to outlive the dialog using this action. It
// returns the handler's own task, which is how the dialog learns when the board has finished and
// can take its mark off the row.
KdsRecallAction recallThrough(KdsBoardScreen* board) {
    return [board](KitchenOrder order) { return board->_handleRecallOrder(std::move(order)); };
}

} // namespace

class TestKdsDialogsThroughBoard : public QObject {
    Q_OBJECT

private slots:
    // Two taps on one ticket must give one write, one click and one message. Both taps run before
    // the event loop turns, so the second meets the mark left by the first.
    void recalledTicketLeavesTheListWhileTheDialogStaysOpen() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({finishedTicket(QStringLiteral("12"), serviceAt(20, 5), {{QStringLiteral("Entrecôte")}}),
                     finishedTicket(QStringLiteral("13"), serviceAt(20, 6), {{QStringLiteral("Salade")}})});
        KdsBoardScreen* board = f.showBoard();
        // The answer is held back so that the recall is still in flight when the mark is checked
        // below; the delay applies to paths under the given prefix.
        f.master->setResponseDelay(150ms, QStringLiteral("/api/kds/"));
        KdsRecallDialogModel dialog(f.client.get(), recallThrough(board));
        QCOMPARE(dialog.title(), QStringLiteral("RAPPEL DE TICKETS SERVIS (2)"));
        // Taken as a baseline, so that the last check measures the clicks of the recall alone.
        const int clicksBefore = f.fake.sound->clicks;

        dialog.recall(QStringLiteral("12"));
        dialog.recall(QStringLiteral("12"));
        QVERIFY(dialog.recallingIds().contains(QStringLiteral("12")));

        // QTRY_VERIFY runs the event loop until the mark goes, which the network answer needs in
        // order to arrive. The checks after it rely on the recall being over.
        QTRY_VERIFY(dialog.recallingIds().isEmpty());
        QCOMPARE(f.requestCount(recallPath(QStringLiteral("12"))), 1);
        QCOMPARE(dialog.rows()->indexOf(QStringLiteral("12")), -1);
        QCOMPARE(dialog.title(), QStringLiteral("RAPPEL DE TICKETS SERVIS (1)"));
        QVERIFY(dialog.isOpen());
        QCOMPARE(f.messages->text(), QStringLiteral("Ticket #12 rappelé en cuisine."));
        QVERIFY(!f.messages->isError());
        QCOMPARE(f.fake.sound->clicks, clicksBefore + 1); // the board's click, once
    }

    // With writes answered by 503 the ticket stays finished in the client, so its row keeps index
    // 0 and the count stays at 1. The mark still has to go, or the cook could not try again.
    void refusedRecallKeepsTheRowAndTheBoardSaysSo() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({finishedTicket(QStringLiteral("12"), serviceAt(20, 5))});
        KdsBoardScreen* board = f.showBoard();
        f.master->setWriteFailure(503);
        KdsRecallDialogModel dialog(f.client.get(), recallThrough(board));

        dialog.recall(QStringLiteral("12"));
        QTRY_VERIFY(dialog.recallingIds().isEmpty());
        QCOMPARE(dialog.rows()->indexOf(QStringLiteral("12")), 0);
        QCOMPARE(dialog.completedCount(), 1);
        QCOMPARE(f.messages->text(), QStringLiteral("Impossible de rappeler le ticket #12."));
        QVERIFY(f.messages->isError());
    }

    void stockChangeGoesThroughTheBoardWithItsMessage() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        f.setProducts(
            {menuProduct(7, QStringLiteral("Burger Maison")), menuProduct(8, QStringLiteral("Frites"))});
        KdsBoardScreen* board = f.showBoard();
        f.master->setResponseDelay(150ms, QStringLiteral("/api/menu/"));
        // The dialog hands over a whole product but the board's handler takes only its id, so the
        // label quoted in the messages below is found on the board's side.
        KdsStock86DialogModel dialog(f.client.get(), [board](Product product, bool is86) {
            return board->_handleToggle86(product.id, is86);
        });

        dialog.toggle(qint64(7));
        dialog.toggle(qint64(7));
        QVERIFY(dialog.busyProductIds().contains(7));
        QTRY_VERIFY(dialog.busyProductIds().isEmpty());
        QCOMPARE(f.requestCount(QStringLiteral("/api/menu/86")), 1);
        QCOMPARE(f.messages->text(), QStringLiteral("« Burger Maison » marqué ÉPUISÉ (86)."));

        // Set only after the first change has succeeded, so one dialog shows both outcomes: the
        // success for product 7 does not hide the error for product 8.
        f.master->setWriteFailure(503);
        dialog.toggle(qint64(8));
        QTRY_VERIFY(dialog.busyProductIds().isEmpty());
        QCOMPARE(f.messages->text(), QStringLiteral("Impossible de mettre à jour « Frites »."));
        QVERIFY(f.messages->isError());
    }

    // The second press comes while the delayed snapshot is still pending, so the refreshing state
    // must swallow it and the simulator sees a single request.
    void resyncPressedTwiceRefreshesOnce() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        KdsBoardScreen* board = f.showBoard();
        f.master->setResponseDelay(150ms, QStringLiteral("/api/snapshot"));
        KdsNetworkDialogModel dialog(f.client.get(), {}, [board] { return board->_handleResync(); });

        dialog.refresh();
        dialog.refresh();
        QVERIFY(dialog.refreshing());
        QTRY_VERIFY(!dialog.refreshing());
        QCOMPARE(f.requestCount(QStringLiteral("/api/snapshot")), 1);
        QCOMPARE(f.messages->text(), QStringLiteral("Tableau cuisine synchronisé."));
        // The snapshot came in: the last synchronisation is its time now.
        QCOMPARE(dialog.rowValue(QStringLiteral("kds_network_row_last_sync")),
                 KdsNetworkDialogModel::lastSyncText(f.client->lastSnapshotAt()));
        QVERIFY(f.client->lastSnapshotAt().has_value());
    }

    void confirmedDisconnectionForgetsTheMasterRegister() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        f.showBoard();
        VeltaSatelliteClient* client = f.client.get();
        // The action captures the client and not the dialog, because the disconnection goes on
        // after the dialog is deleted. The dialog is on the heap so that the test can choose that
        // moment.
        auto* dialog = new KdsNetworkDialogModel(client, [client] { return client->disconnect(); }, {});
        dialog->confirmAndDisconnect();
        dialog->answerDisconnect(true);
        QVERIFY(!dialog->isOpen());
        delete dialog;
        // Reached with the dialog already gone: the link must still end and the address be
        // forgotten, so the running disconnection cannot depend on the model.
        QTRY_COMPARE(f.client->connectionState(), SatelliteConnectionState::disconnected);
        QVERIFY(!f.client->masterIp().has_value());
    }
};

// QTEST_MAIN creates the application object that suits the linked Qt modules, whereas the model
// tests use the guiless form with a plain QCoreApplication.
QTEST_MAIN(TestKdsDialogsThroughBoard)
#include "tst_kds_dialogs_through_board.moc"

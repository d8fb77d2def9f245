// The recall dialog's model over a real client: its size classes, the title count, one row per finished
// ticket newest first (with the cancellation chip and summary of a void notice), the list following the
// store while open, and the recall guard: one recall per row at a time, the mark removed when the
// recall ends or fails (the failure passed on), nothing changed once the dialog has closed.

#include "dialog_fixture.h"
#include "screens/board/dialogs/kds_recall_dialog.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// Returns an empty map when the ticket has no row, so get() is not called with -1. Values read
// from that map come back as false or empty text, so a test that cares whether the row exists has
// to check the index or the count.
QVariantMap rowFor(const KdsRecallDialogModel& model, const QString& orderId) {
    const int at = model.rows()->indexOf(orderId);
    return at >= 0 ? model.rows()->get(at) : QVariantMap();
}

// Awaits the recall and records whether it passed an error on; runs detached.
QCoro::Task<void> recallCatching(KdsRecallDialogModel* model, KitchenOrder order, bool* raised) {
    try {
        // Awaits the handler itself and not recall(), since an error can only be caught where the
        // task is awaited. The order is a by-value parameter, kept in the coroutine's frame while
        // it is suspended; the model and the flag are pointers and must live until the recall
        // ends.
        co_await model->_handleRecall(std::move(order));
    } catch (const std::runtime_error&) {
        *raised = true;
    }
}

} // namespace

// Recalls run against gates in place of a network, so the tests decide when one ends and can check
// the state right after it. Gates and fixtures are declared before a model on the stack, which is
// therefore destroyed first.
class TestKdsRecallDialogModel : public QObject {
    Q_OBJECT

private slots:
    // The three classes are independent. Narrow and stacked both follow the width but have
    // different limits: at 499 and 480 the dialog is narrow without being stacked, and at 470 it
    // is both.
    void sizeClasses_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<qreal>("marginH");
        QTest::addColumn<qreal>("marginV");
        QTest::addColumn<qreal>("titleSize");
        QTest::addColumn<qreal>("emptyIcon");

        QTest::newRow("kitchen screen")
            << 1280.0 << 720.0 << false << false << false << 28.0 << 24.0 << 18.0 << 44.0;
        QTest::newRow("500 wide is not narrow")
            << 500.0 << 720.0 << false << false << false << 28.0 << 24.0 << 18.0 << 44.0;
        QTest::newRow("499 wide: narrow, not stacked")
            << 499.0 << 720.0 << true << false << false << 14.0 << 14.0 << 15.0 << 44.0;
        QTest::newRow("480 wide is not stacked")
            << 480.0 << 720.0 << true << false << false << 14.0 << 14.0 << 15.0 << 44.0;
        QTest::newRow("470 wide: stacked")
            << 470.0 << 720.0 << true << true << false << 14.0 << 14.0 << 15.0 << 44.0;
        // Being short reduces the margins and the icon of the empty list, 44 down to 36, but
        // leaves the title at 18, which only a narrow width brings down to 15.
        QTest::newRow("short wide screen")
            << 1280.0 << 499.0 << false << false << true << 14.0 << 14.0 << 18.0 << 36.0;
        QTest::newRow("500 high is not short")
            << 1280.0 << 500.0 << false << false << false << 28.0 << 24.0 << 18.0 << 44.0;
    }

    void sizeClasses() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        const KdsRecallDialogLayout l = KdsRecallDialogModel::layout(width, height);
        QTEST(l.narrow, "narrow");
        QTEST(l.stacked, "stacked");
        QTEST(l.isShort, "isShort");
        QTEST(l.edgeMarginH, "marginH");
        QTEST(l.edgeMarginV, "marginV");
        QTEST(l.titleFontSize, "titleSize");
        QTEST(l.emptyIconSize, "emptyIcon");
        // These values have no column of their own because they derive from narrow alone: the
        // close button becomes an icon and the row title goes from 18 to 16.5. The maximum size is
        // the same in each class.
        QCOMPARE(l.iconClose, l.narrow);
        QCOMPARE(l.rowTitleFontSize, l.narrow ? 16.5 : 18.0);
        QCOMPARE(l.maxWidth, 740.0);
        QCOMPARE(l.maxHeight, 620.0);
    }

    // An active ticket is in the store, so the zero shows that the title counts finished tickets
    // and not the orders held. The recall action is left empty because nothing is tapped.
    void withoutFinishedTicketsTheTitleCountsZero() {
        DialogFixture f;
        f.setOrders({activeTicket(QStringLiteral("1"), serviceAt(20, 0))});
        KdsRecallDialogModel model(f.client.get(), {});
        QVERIFY(model.isEmpty());
        QCOMPARE(model.title(), QStringLiteral("RAPPEL DE TICKETS SERVIS (0)"));
        QCOMPARE(model.emptyTitle(), QStringLiteral("Aucun ticket terminé à rappeler"));
        QCOMPARE(model.emptyText(),
                 QStringLiteral("Les commandes marquées « Servi » apparaissent ici pour un rappel "
                                "instantané sur le tableau cuisine."));
    }

    void rowsAreTheFinishedTicketsNewestFirst() {
        DialogFixture f;
        KitchenOrder dinner =
            finishedTicket(QStringLiteral("12"), serviceAt(20, 5),
                           {{QStringLiteral("Entrecôte"), 2}, {QStringLiteral("Tiramisu")}});
        // The table name and the order type are set because the row takes its title and its chip
        // from them; takeaway becomes the chip text « À Emporter ».
        dinner.tableName = QStringLiteral("T4");
        dinner.orderType = QStringLiteral("takeaway");
        // A cancelled ticket counts as finished and can be recalled too. This one has no lines and
        // no reason, which is the case where the summary needs its fixed text.
        KitchenOrder cancelled =
            finishedTicket(QStringLiteral("13"), serviceAt(20, 10), {}, KitchenStatus::cancelled);
        cancelled.isVoidNotice = true;
        // Starts as a copy, so it differs from the other notice only in the identity, the time and
        // the reason set below. The spaces around the reason check that it is trimmed.
        KitchenOrder bareVoid = cancelled;
        bareVoid.id = QStringLiteral("14");
        bareVoid.orderNumber = QStringLiteral("#14");
        bareVoid.createdAt = serviceAt(19, 0);
        bareVoid.voidReason = QStringLiteral("  Client parti ");
        // The orders are handed over unsorted. Ticket 9 is the newest, at 20:20, but is active and
        // must drop out; the others at 20:10, 20:05 and 19:00 then give 13, 12, 14.
        f.setOrders({dinner, activeTicket(QStringLiteral("9"), serviceAt(20, 20)), cancelled, bareVoid});

        KdsRecallDialogModel model(f.client.get(), {});
        QCOMPARE(model.title(), QStringLiteral("RAPPEL DE TICKETS SERVIS (3)"));
        QStringList order;
        for (const QVariantMap& row : model.rows()->rows()) {
            order.append(row.value(QStringLiteral("id")).toString());
        }
        QCOMPARE(order, (QStringList{"13", "12", "14"}));

        const QVariantMap first = rowFor(model, QStringLiteral("12"));
        QCOMPARE(first.value(QStringLiteral("rowKey")).toString(), QStringLiteral("kds_recall_row_12"));
        QCOMPARE(first.value(QStringLiteral("actionKey")).toString(), QStringLiteral("kds_recall_action_12"));
        // Compared with the board's own formatter and not with a fixed text, so that a ticket
        // carries the same title in the dialog as on the board.
        QCOMPARE(first.value(QStringLiteral("title")).toString(),
                 KdsBoardLogic::formatOrderHeaderTitle(dinner));
        QCOMPARE(first.value(QStringLiteral("chipText")).toString(), QStringLiteral("À Emporter"));
        QCOMPARE(first.value(QStringLiteral("isVoid")).toBool(), false);
        QCOMPARE(first.value(QStringLiteral("timeText")).toString(), QStringLiteral("20:05:00"));
        // The second line was built without a quantity and counts as one, hence 1× Tiramisu.
        QCOMPARE(first.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("2× Entrecôte · 1× Tiramisu"));

        const QVariantMap notice = rowFor(model, QStringLiteral("13"));
        QCOMPARE(notice.value(QStringLiteral("chipText")).toString(), QStringLiteral("ANNULATION"));
        QCOMPARE(notice.value(QStringLiteral("isVoid")).toBool(), true);
        // With neither lines nor a reason to show, the summary falls back to this notice; ticket
        // 14 below has a reason and shows that instead.
        QCOMPARE(notice.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("Avis d'annulation cuisine"));
        QCOMPARE(rowFor(model, QStringLiteral("14")).value(QStringLiteral("summary")).toString(),
                 QStringLiteral("Client parti"));
        QCOMPARE(model.voidChipFill(), QColor::fromRgba(0xFFDC2626));
        QCOMPARE(model.actionFill(), QColor::fromRgba(0xFFD97706));
        QCOMPARE(model.actionInk(), QColor::fromRgba(0xFF0F172A));
    }

    // While open, the model rebuilds its rows when the store changes. Once closed it must keep
    // quiet, since the store goes on changing for the rest of the screen.
    void listFollowsTheStoreWhileOpenAndStopsOnceClosed() {
        DialogFixture f;
        const KitchenOrder a = finishedTicket(QStringLiteral("a"), serviceAt(20, 0));
        const KitchenOrder b = finishedTicket(QStringLiteral("b"), serviceAt(20, 1));
        f.setOrders({a, b});
        KdsRecallDialogModel model(f.client.get(), {});
        QCOMPARE(model.completedCount(), 2);

        // Another display recalls "b": the client holds it as active again.
        f.setOrders({a, b.copyWith(KitchenStatus::pending)});
        QCOMPARE(model.completedCount(), 1);
        QCOMPARE(model.title(), QStringLiteral("RAPPEL DE TICKETS SERVIS (1)"));

        // Both spies are created here, after the changes above, so their counts cover only what
        // happens from the closing on.
        QSignalSpy closed(&model, &KdsDialogModel::dialogClosed);
        QSignalSpy changes(&model, &KdsDialogModel::changed);
        model.notifyClosed();
        // Closing can be reported twice; the second report must not emit dialogClosed again.
        model.notifyClosed();
        QCOMPARE(closed.count(), 1);
        f.setOrders({a, b});
        // Ticket b is finished again in the store, which would make the count 2 if the model were
        // still listening. It stays at 1 and no change is announced.
        QCOMPARE(model.completedCount(), 1);
        QCOMPARE(changes.count(), 0);
    }

    // The guard works per ticket id and not for the dialog as a whole: three taps on two rows lead
    // to two recalls.
    void secondTapOnARowWhileItsRecallRunsIsIgnored() {
        DialogFixture f;
        f.setOrders({finishedTicket(QStringLiteral("a"), serviceAt(20, 0)),
                     finishedTicket(QStringLiteral("b"), serviceAt(20, 1))});
        Gate gate;
        QStringList recalled;
        // The ids are recorded at the call, before the gate is awaited, so the list tells which
        // taps got through even while the recalls are still running.
        KdsRecallDialogModel model(f.client.get(), [&](KitchenOrder order) {
            recalled.append(order.id);
            return passThrough(&gate);
        });

        model.recall(QStringLiteral("a"));
        model.recall(QStringLiteral("a"));
        model.recall(QStringLiteral("b")); // another row is not blocked
        QCOMPARE(recalled, (QStringList{"a", "b"}));
        QCOMPARE(model.recallingIds(), (QSet<QString>{"a", "b"}));
        QVERIFY(rowFor(model, QStringLiteral("a")).value(QStringLiteral("recalling")).toBool());

        // Both recalls wait on the same gate, so opening it ends them together and both marks must
        // be gone when open() returns.
        gate.open();
        QVERIFY(model.recallingIds().isEmpty());
        QCOMPARE(rowFor(model, QStringLiteral("a")).value(QStringLiteral("recalling")).toBool(), false);
        // Ticket a was not changed in the store by this fake action, so its row is still there and
        // can be tapped again: the guard lasts only as long as the recall.
        model.recall(QStringLiteral("a"));
        QCOMPARE(recalled.size(), 3);
        gate.open();
    }

    void tapOnATicketNoLongerFinishedIsIgnored() {
        DialogFixture f;
        const KitchenOrder a = finishedTicket(QStringLiteral("a"), serviceAt(20, 0));
        f.setOrders({a});
        int calls = 0;
        KdsRecallDialogModel model(f.client.get(), [&](KitchenOrder) {
            ++calls;
            return passThrough(nullptr);
        });
        // The store changed between the rebuild and the tap: the row is stale.
        f.peer().kitchenOrders() = {a.copyWith(KitchenStatus::preparing)};
        // No notification followed the direct write, so the row is still listed. The tap must
        // therefore be judged by the client's orders at that moment and not by what the row shows.
        // An id that was never listed is ignored in the same way.
        model.recall(QStringLiteral("a"));
        model.recall(QStringLiteral("unknown"));
        QCOMPARE(calls, 0);
    }

    // An error must not leave the row marked, or the ticket could not be tapped again. The mark is
    // removed first and the error then travels on to the awaiting caller, so both can be checked
    // after fail().
    void failedRecallClearsTheMarkAndPassesTheErrorOn() {
        DialogFixture f;
        const KitchenOrder a = finishedTicket(QStringLiteral("a"), serviceAt(20, 0));
        f.setOrders({a});
        Gate gate;
        KdsRecallDialogModel model(f.client.get(), [&](KitchenOrder) { return passThrough(&gate); });
        bool raised = false;
        recallCatching(&model, a, &raised);
        QVERIFY(model.recallingIds().contains(QStringLiteral("a")));
        gate.fail();
        QVERIFY(raised);
        QVERIFY(model.recallingIds().isEmpty());
        QCOMPARE(model.completedCount(), 1); // the row stays
    }

    // Covers the two ways a dialog can be gone before its recall ends: closed but still in memory,
    // then deleted outright. It is on the heap so that the second case can be produced while the
    // gate is still shut.
    void recallEndingAfterTheDialogClosedChangesNothing() {
        DialogFixture f;
        f.setOrders({finishedTicket(QStringLiteral("a"), serviceAt(20, 0))});
        Gate gate;
        auto* model =
            new KdsRecallDialogModel(f.client.get(), [&](KitchenOrder) { return passThrough(&gate); });
        model->recall(QStringLiteral("a"));
        // Created after the tap, because marking the row announces a change of its own that is not
        // to be counted.
        QSignalSpy changes(model, &KdsDialogModel::changed);
        model->notifyClosed();
        model->recall(QStringLiteral("a")); // a closed dialog takes no taps
        gate.open();
        QCOMPARE(changes.count(), 0);
        // The mark is still there on purpose: after the closing the completion leaves the model's
        // state alone, and no view is left to show it.
        QVERIFY(model->recallingIds().contains(QStringLiteral("a")));

        // The dialog released while a recall is in flight: its completion finds nothing to change.
        Gate second;
        f.setOrders({finishedTicket(QStringLiteral("b"), serviceAt(20, 1))});
        delete model;
        model = new KdsRecallDialogModel(f.client.get(), [&](KitchenOrder) { return passThrough(&second); });
        model->recall(QStringLiteral("b"));
        // Deleted without notifyClosed(), so the model's destruction alone has to tell the waiting
        // recall that its dialog is gone.
        delete model;
        // No check follows because there is nothing left to look at: resuming must not touch the
        // deleted model, which would be undefined behaviour.
        second.open();
    }
};

QTEST_GUILESS_MAIN(TestKdsRecallDialogModel)
#include "tst_kds_recall_dialog_model.moc"

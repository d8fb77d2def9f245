// The three dialogs opened from their real QML over a board's screen item, through the board's own
// handlers, a real client and (where a write is involved) the master register simulator on loopback:
// controls found by their keys, taps outside closing, size classes on screen, double taps ignored,
// the recalled ticket leaving the list, the search and its counts, the resync running once, "Annuler"
// keeping the link, the confirmed disconnection, and the right-to-left layout.

#include "dialog_fixture.h"
#include "dialog_qml_host.h"
#include "screens/board/dialogs/kds_dialog_types.h"
#include "screens/board/dialogs/kds_recall_dialog.h"
#include "ui/kds_surface_palette.h"
#include "ui/velta_color_utils.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// Each key is the objectName of its dialog, so it serves both for looking up the object and for
// host.dialog().
const QString kRecall = QStringLiteral("kds_recall_dialog");
const QString kStock = QStringLiteral("kds_stock_86_dialog");
const QString kNetwork = QStringLiteral("kds_network_dialog");
const QString kConfirm = QStringLiteral("kds_disconnect_confirm_dialog");

// A missing item reads as an empty text, so a comparison with the expected wording fails cleanly
// instead of crashing on a null pointer.
QString textOf(QQuickItem* item) {
    return item != nullptr ? item->property("text").toString() : QString();
}

// Three kinds of finished ticket: at a table, to take away, and a cancelled void notice without
// dishes. They are listed oldest first, at 20:05, 20:09 and 20:12, so a dialog that shows the
// newest first has to put 14 above 12.
QList<KitchenOrder> finishedTickets() {
    KitchenOrder dinner = finishedTicket(QStringLiteral("12"), serviceAt(20, 5),
                                         {{QStringLiteral("Entrecôte"), 2}, {QStringLiteral("Tiramisu")}});
    dinner.tableName = QStringLiteral("T4");
    KitchenOrder takeaway =
        finishedTicket(QStringLiteral("13"), serviceAt(20, 9), {{QStringLiteral("Burger")}});
    takeaway.orderType = QStringLiteral("takeaway");
    KitchenOrder notice =
        finishedTicket(QStringLiteral("14"), serviceAt(20, 12), {}, KitchenStatus::cancelled);
    notice.isVoidNotice = true;
    return {dinner, takeaway, notice};
}

// Dishes 1 and 4 are out of stock, 2 and 3 are available; the counts and filters in the tests rest
// on this split. Dishes 3 and 4 give no reference, so menuProduct makes them REF-3 and REF-4.
QList<Product> menu() {
    return {
        menuProduct(1, QStringLiteral("Burger Maison"), QStringLiteral("Plats"), true,
                    QStringLiteral("BRG-01")),
        menuProduct(2, QStringLiteral("Mojito"), QStringLiteral("Cocktails"), false,
                    QStringLiteral("BAR-MOJ")),
        menuProduct(3, QStringLiteral("Burrata"), QStringLiteral("Entrées")),
        menuProduct(4, QStringLiteral("Tiramisu"), QStringLiteral("Desserts"), true),
    };
}

// Gives the keys of the rows shown on screen, leaving out hidden ones. The window is settled first
// because rows appear only after a layout pass. The result is sorted by key, so it tells which
// rows are there but not their order; tests that care about order compare positions.
QStringList rowKeys(QObject* dialog, const QString& prefix) {
    QQuickItem* root = DialogQmlHost::dialogItem(dialog);
    settleWindow(root != nullptr ? root->window() : nullptr);
    QStringList keys;
    for (QQuickItem* item : DialogQmlHost::findAll(dialog, prefix)) {
        if (DialogQmlHost::isShown(item)) {
            keys.append(item->objectName());
        }
    }
    keys.sort();
    return keys;
}

// Runs up to the await as soon as it is called, then carries on by itself when the dialog closes,
// even though the callers drop the returned task. It writes through `done` at that moment, so the
// flag must still exist then.
QCoro::Task<void> recallDialogUntilClosed(VeltaSatelliteClient* client, QQuickItem* screen,
                                          KdsLivePalette* palette, bool* done) {
    co_await showKdsRecallDialog(client, screen, {}, palette);
    *done = true;
}

} // namespace

// Any warning printed during a test fails it.
class TestKdsDialogsQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    // ---- recall ----

    void recallListsTheFinishedTicketsAndClosesOnATapOutside() {
        DialogFixture f;
        // The pending ticket 20 is there to be left out: the title counts 3 and no row carries its
        // key.
        f.setOrders(finishedTickets() +
                    QList<KitchenOrder>{activeTicket(QStringLiteral("20"), serviceAt(20, 20))});
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host;
        QVERIFY(host.isValid());
        KdsDialogs dialogs;
        dialogs.openRecall(host.screen(), board, host.palette());
        dialogs.openRecall(host.screen(), board, host.palette()); // one dialog of a kind at a time
        // Checked before any event runs, so a second dialog could not have closed itself in the
        // meantime.
        QCOMPARE(host.screen()->findChildren<QObject*>(kRecall).size(), 1);

        QObject* dialog = host.openedDialog(kRecall);
        QVERIFY(dialog != nullptr);
        QCOMPARE(textOf(DialogQmlHost::find(dialog, QStringLiteral("kds_dialog_title"))),
                 QStringLiteral("RAPPEL DE TICKETS SERVIS (3)"));
        QCOMPARE(rowKeys(dialog, QStringLiteral("kds_recall_row_")),
                 (QStringList{"kds_recall_row_12", "kds_recall_row_13", "kds_recall_row_14"}));
        // Each row holds a summary with the same objectName, so the search starts from the row,
        // not from the dialog. The notice has no dishes to list and shows a fixed text instead.
        QQuickItem* notice = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_row_14"));
        QCOMPARE(textOf(DialogQmlHost::findIn(notice, QStringLiteral("kds_recall_ticket_summary"))),
                 QStringLiteral("Avis d'annulation cuisine"));
        QVERIFY(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_action_12")) != nullptr);

        // Rows listed newest first, from the top.
        QVERIFY(sceneRect(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_row_14"))).top() <
                sceneRect(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_row_12"))).top());
        // Wide screen: the text close button, the action to the right of the text.
        QQuickItem* close = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_close_btn"));
        QVERIFY(close->width() > 44);
        QVERIFY(close->height() >= 56);
        QQuickItem* row = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_row_12"));
        QQuickItem* action = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_action_12"));
        QQuickItem* summary = DialogQmlHost::findIn(row, QStringLiteral("kds_recall_ticket_summary"));
        // The action starts at least 12 pixels after the summary ends; the half pixel allows for
        // fractional positions in the layout.
        QVERIFY(sceneRect(action).left() >= sceneRect(summary).right() + 12 - 0.5);
        QVERIFY(action->height() >= 56);
        // The background is the dialog's visible frame. It stays within 740 pixels although the
        // window is 1280 wide, which leaves room at the sides for the tap that follows.
        QVERIFY(sceneRect(dialog->property("background").value<QQuickItem*>()).width() <= 740);

        // In the default window of 1280 by 720 this is the point (6, 714), near the lower left
        // corner and clear of the dialog.
        clickAt(&host.window(), QPointF(6, host.window().height() - 6));
        // Two waits, because `opened` turns false as soon as closing begins, while the object
        // under the screen is destroyed later.
        QTRY_VERIFY(host.dialog(kRecall) == nullptr);
        QTRY_VERIFY(host.screen()->findChildren<QObject*>(kRecall).isEmpty());
    }

    // A slow press (gloves, wet hands) on a button that has no tip to show still acts.
    void heldCloseButtonWithoutATipStillCloses() {
        DialogFixture f;
        f.setOrders(finishedTickets());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host;
        // The KdsDialogs object is a temporary, gone at the end of this statement. The dialog does
        // not depend on it: it lives under the screen item.
        KdsDialogs().openRecall(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kRecall);
        QVERIFY(dialog != nullptr);
        QQuickItem* close = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_close_btn"));
        // A precondition of the test: a button with a tip could rightly treat the long press as a
        // request to show it.
        QCOMPARE(close->property("tooltip").toString(), QString()); // the wide, text form
        // Mouse events sent to a window take window coordinates, so the centre is mapped once and
        // used for both the press and the release. clickItem would not do here, as it leaves no
        // time between the two.
        const QPoint centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
        QTest::mousePress(&host.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait(1200); // past the press-and-hold delay
        QTest::mouseRelease(&host.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(host.dialog(kRecall) == nullptr);
    }

    void recalledTicketLeavesTheListAndASecondTapIsIgnored() {
        DialogFixture f;
        // The fixture's version also marks the client as connected, besides starting the server.
        QVERIFY(f.startMaster());
        f.setOrders(finishedTickets());
        KdsBoardScreen* board = f.showBoard();
        // The answer waits until the second tap is done, however long the taps take.
        f.master->holdResponses(QStringLiteral("/api/kds/"));
        DialogQmlHost host;
        KdsDialogs().openRecall(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kRecall);
        QVERIFY(dialog != nullptr);
        QQuickItem* action = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_action_13"));

        clickItem(action);
        // The button must go out of use at once, before the answer, or the second tap would send
        // the recall again.
        QVERIFY(!action->isEnabled());
        QVERIFY(DialogQmlHost::isShown(DialogQmlHost::findIn(action, QStringLiteral("kds_dialog_spinner"))));
        // clickItem does not look at whether the item is enabled, so this really delivers a second
        // tap to the busy button.
        clickItem(action);
        // The request travels over a socket and arrives some time after the taps, so the test
        // waits for it before letting the answer go.
        QTRY_COMPARE(f.master->heldResponseCount(), 1);
        f.master->releaseHeldResponses();

        // The lookup also finds hidden items, so a null result means that the row is gone, not
        // merely out of sight.
        QTRY_VERIFY(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_row_13")) == nullptr);
        // Counted after the answer has been handled, so a second request caused by the other tap
        // would have had time to show up.
        QCOMPARE(f.requestCount(QStringLiteral("/api/kds/orders/13/recall")), 1);
        QCOMPARE(textOf(DialogQmlHost::find(dialog, QStringLiteral("kds_dialog_title"))),
                 QStringLiteral("RAPPEL DE TICKETS SERVIS (2)"));
        QVERIFY(host.dialog(kRecall) != nullptr); // still open
        QTRY_COMPARE(f.messages->text(), QStringLiteral("Ticket #13 rappelé en cuisine."));
        // The remaining rows must be usable again once the recall is over.
        QTRY_VERIFY(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_action_12"))->isEnabled());
    }

    void stackedRowsAt470PixelsAndTheIconCloseButton() {
        DialogFixture f;
        f.setOrders(finishedTickets());
        KdsBoardScreen* board = f.showBoard();
        // Options that are not named keep their defaults, so this is still the dark theme with
        // French texts.
        DialogQmlHost host({.width = 470, .height = 800});
        KdsDialogs().openRecall(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kRecall);
        QVERIFY(dialog != nullptr);

        QQuickItem* row = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_row_12"));
        QQuickItem* action = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_action_12"));
        QQuickItem* summary = DialogQmlHost::findIn(row, QStringLiteral("kds_recall_ticket_summary"));
        QVERIFY(action != nullptr && summary != nullptr);
        // Stacked means that the action begins at or below the lower edge of the summary, where
        // the wide layout puts it to the right.
        QVERIFY(sceneRect(action).top() >= sceneRect(summary).bottom());
        // With 12 pixels on each side, the action takes the row's whole width less 24.
        QCOMPARE(action->width(), row->width() - 2 * 12); // the narrow inner margin on each side
        QQuickItem* close = DialogQmlHost::find(dialog, QStringLiteral("kds_recall_close_btn"));
        QCOMPARE(close->width(), 56.0);
        QCOMPARE(close->height(), 56.0);
        // The icon form has no text of its own, so its tip carries the word.
        QCOMPARE(close->property("tooltip").toString(), QStringLiteral("Fermer"));
        // 14 pixels from the screen's sides.
        QCOMPARE(sceneRect(dialog->property("background").value<QQuickItem*>()).width(), 470.0 - 2 * 14);

        clickItem(close);
        QTRY_VERIFY(host.dialog(kRecall) == nullptr);
    }

    void emptyRecallDialogAndItsCompletion() {
        DialogFixture f;
        f.showBoard();
        // Only the height is reduced; the width stays 1280, so this is a low, wide screen.
        DialogQmlHost host({.height = 480});
        bool done = false;
        recallDialogUntilClosed(f.client.get(), host.screen(), host.palette(), &done);
        QObject* dialog = host.openedDialog(kRecall);
        QVERIFY(dialog != nullptr);
        QCOMPARE(textOf(DialogQmlHost::find(dialog, QStringLiteral("kds_dialog_title"))),
                 QStringLiteral("RAPPEL DE TICKETS SERVIS (0)"));
        QVERIFY(
            DialogQmlHost::isShown(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_empty_title"))));
        QCOMPARE(textOf(DialogQmlHost::find(dialog, QStringLiteral("kds_recall_empty_title"))),
                 QStringLiteral("Aucun ticket terminé à rappeler"));
        // The coroutine must still be waiting while the dialog is open; otherwise the final check
        // would prove nothing about closing.
        QVERIFY(!done);
        // The key goes to the window, so this also shows that the open dialog receives Escape
        // without being tapped first.
        QTest::keyClick(&host.window(), Qt::Key_Escape);
        QTRY_VERIFY(done);
    }

    void dialogGoesAwayWithItsScreen() {
        DialogFixture f;
        f.setOrders(finishedTickets());
        // Declared outside the block, because the coroutine writes the flag while or after the
        // host is destroyed.
        bool done = false;
        {
            DialogQmlHost host;
            recallDialogUntilClosed(f.client.get(), host.screen(), host.palette(), &done);
            // Asked without settling first: the dialog is already open when the coroutine first
            // gives control back.
            QVERIFY(host.dialog(kRecall) != nullptr);
        } // the board is swapped out (a disconnection): the screen and its dialog are destroyed
        // Nobody closed the dialog here. Its destruction alone has to end the wait, or whoever
        // awaits it would hang for good.
        QTRY_VERIFY(done);
        f.setOrders({}); // the client notifies; nothing is left listening
    }

    // ---- stock 86 ----

    void searchNarrowsTheListWhileTheOutChipKeepsTheTotal() {
        DialogFixture f;
        f.setProducts(menu());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host;
        KdsDialogs().openStock86(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kStock);
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog != nullptr);
        // The title counts the dishes that are out, 1 and 4, while the list shows all four.
        QCOMPARE(textOf(DialogQmlHost::find(dialog, QStringLiteral("kds_dialog_title"))),
                 QStringLiteral("RUPTURE CUISINE (86) · 2 ÉPUISÉS"));
        QCOMPARE(rowKeys(dialog, QStringLiteral("kds_86_row_")).size(), 4);

        QQuickItem* search = DialogQmlHost::find(dialog, QStringLiteral("kds_stock_86_search_field"));
        QCOMPARE(search->property("placeholderText").toString(),
                 QStringLiteral("Rechercher un plat, boisson ou catégorie…"));
        // The clear button is present from the start but hidden while the field is empty.
        QVERIFY(!DialogQmlHost::isShown(
            DialogQmlHost::find(dialog, QStringLiteral("kds_stock_86_search_clear_btn"))));
        clickItem(search);
        // A frame between the keys, as between a cook's taps: the list redrawn after each letter must
        // leave the focus in the field.
        for (const char key : {'M', 'O', 'J'}) {
            // The key is sent to the window and reaches whichever item has the focus. If the
            // redrawn list took it after "M", the field would keep that letter alone and the
            // comparison with "MOJ" would fail.
            QTest::keyClick(&host.window(), key);
            host.settle();
        }
        // Mojito has these letters in its reference, BAR-MOJ, and in its name apart from case. No
        // other dish has them in either.
        QCOMPARE(rowKeys(dialog, QStringLiteral("kds_86_row_")), QStringList{"kds_86_row_2"});
        QCOMPARE(textOf(search), QStringLiteral("MOJ"));
        // What the chip says on screen.
        QQuickItem* outChip = DialogQmlHost::find(dialog, QStringLiteral("kds_stock_86_filter_out"));
        // Gathers every non-empty text under the chip. Comparing the whole list also catches a
        // stray or doubled label. The number stays 2 although the search leaves one dish, and that
        // one in stock.
        QStringList chipTexts;
        for (QQuickItem* child : outChip->findChildren<QQuickItem*>()) {
            if (child->metaObject()->indexOfProperty("text") >= 0 && !textOf(child).isEmpty()) {
                chipTexts.append(textOf(child));
            }
        }
        QCOMPARE(chipTexts, QStringList{"Épuisés (86) (2)"});

        // Chip and search apply together: Mojito passes the search but is not out of stock, so
        // nothing is left.
        clickItem(outChip);
        QVERIFY(rowKeys(dialog, QStringLiteral("kds_86_row_")).isEmpty());
        QQuickItem* empty = DialogQmlHost::find(dialog, QStringLiteral("kds_stock_86_empty_text"));
        QVERIFY(DialogQmlHost::isShown(empty));
        QCOMPARE(textOf(empty), QStringLiteral("Aucun article trouvé dans cette vue."));

        // Clearing the text leaves the chip active, so the list shows the two dishes that are out,
        // not all four.
        clickItem(DialogQmlHost::find(dialog, QStringLiteral("kds_stock_86_search_clear_btn")));
        QCOMPARE(textOf(search), QString());
        QCOMPARE(rowKeys(dialog, QStringLiteral("kds_86_row_")),
                 (QStringList{"kds_86_row_1", "kds_86_row_4"}));
        QVERIFY(!DialogQmlHost::isShown(empty));

        clickAt(&host.window(), QPointF(4, 4));
        QTRY_VERIFY(host.dialog(kStock) == nullptr);
    }

    void stateButtonsSendOneChangePerTap() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        f.setProducts(menu());
        KdsBoardScreen* board = f.showBoard();
        // With the answer held back, the second tap is sure to fall while the first change is
        // still under way.
        f.master->holdResponses(QStringLiteral("/api/menu/"));
        DialogQmlHost host;
        KdsDialogs().openStock86(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kStock);
        QVERIFY(dialog != nullptr);
        QQuickItem* toggle = DialogQmlHost::find(dialog, QStringLiteral("kds_86_toggle_2"));
        QVERIFY(toggle != nullptr);
        // The button is labelled with the dish's present state, not with what a tap will do: dish
        // 2 is in stock and dish 1 is out.
        QCOMPARE(toggle->property("label").toString(), QStringLiteral("DISPONIBLE"));
        QCOMPARE(toggle->width(), 176.0);
        QCOMPARE(DialogQmlHost::find(dialog, QStringLiteral("kds_86_toggle_1"))->property("label").toString(),
                 QStringLiteral("ÉPUISÉ (86)"));

        clickItem(toggle);
        QVERIFY(!toggle->isEnabled());
        clickItem(toggle);
        // The request has arrived; releasing the answer then lets the button come back into use.
        QTRY_COMPARE(f.master->heldResponseCount(), 1);
        f.master->releaseHeldResponses();
        QTRY_VERIFY(toggle->isEnabled());
        // Two taps, one request. Had the second one counted, it would also have switched the dish
        // back.
        QCOMPARE(f.requestCount(QStringLiteral("/api/menu/86")), 1);
        QCOMPARE(f.messages->text(), QStringLiteral("« Mojito » marqué ÉPUISÉ (86)."));
    }

    // A tap must not move the dish: the row tapped stays where it was, in the full list and in a
    // filter it no longer passes, so a bounced double tap hits the same dish (a busy one) again.
    void tappedDishKeepsItsRowWhileTheDialogIsOpen_data() {
        QTest::addColumn<QString>("filterKey");
        QTest::addColumn<QString>("toggleKey");
        QTest::addColumn<QString>("labelAfter");
        // Dish 2 starts in stock and becomes out, in the unfiltered list. An empty filter key
        // means that no chip is tapped.
        QTest::newRow("all: marked out, not moved up") << QString() << "kds_86_toggle_2"
                                                       << "ÉPUISÉ (86)";
        // Dish 1 starts out and comes back in stock, so it no longer meets the filter it is listed
        // under and must stay in view all the same.
        QTest::newRow("out filter: back in stock, kept in view") << "kds_stock_86_filter_out"
                                                                 << "kds_86_toggle_1"
                                                                 << "DISPONIBLE";
    }

    void tappedDishKeepsItsRowWhileTheDialogIsOpen() {
        QFETCH(QString, filterKey);
        QFETCH(QString, toggleKey);
        QFETCH(QString, labelAfter);
        DialogFixture f;
        QVERIFY(f.startMaster());
        f.setProducts(menu());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host;
        KdsDialogs().openStock86(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kStock);
        QVERIFY(dialog != nullptr);
        if (!filterKey.isEmpty()) {
            clickItem(DialogQmlHost::find(dialog, filterKey));
        }
        // Read after the filter is applied, so it holds the rows that the tap must leave
        // unchanged.
        const QStringList rowsBefore = rowKeys(dialog, QStringLiteral("kds_86_row_"));
        QQuickItem* toggle = DialogQmlHost::find(dialog, toggleKey);
        QVERIFY(toggle != nullptr);
        // Taken in scene coordinates, so a row that moves or a list that scrolls shows up as a
        // difference, not just a resized button.
        const QRectF before = sceneRect(toggle);

        clickItem(toggle);
        // The new label and the end of the busy state are waited for separately, since nothing
        // here says which comes first. Positions are compared only when both are there and the
        // window has settled.
        QTRY_COMPARE(toggle->property("label").toString(), labelAfter);
        QTRY_VERIFY(toggle->isEnabled());
        settleWindow(toggle->window());
        QCOMPARE(rowKeys(dialog, QStringLiteral("kds_86_row_")), rowsBefore);
        // Looked up again by key, so the position compared is that of the item showing the dish
        // now.
        QCOMPARE(sceneRect(DialogQmlHost::find(dialog, toggleKey)), before);
    }

    // At 390 pixels the labels shrink to "86" and "Dispo" and the buttons to 112 pixels, against
    // 176 in the wide form. The frame keeps 12 pixels on each side: 390 - 24 = 366.
    void narrowStockDialogShortensTheStateButtons() {
        DialogFixture f;
        f.setProducts(menu());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host({.width = 390, .height = 800});
        KdsDialogs().openStock86(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kStock);
        QVERIFY(dialog != nullptr);
        QQuickItem* out = DialogQmlHost::find(dialog, QStringLiteral("kds_86_toggle_1"));
        QQuickItem* available = DialogQmlHost::find(dialog, QStringLiteral("kds_86_toggle_2"));
        QCOMPARE(out->property("label").toString(), QStringLiteral("86"));
        QCOMPARE(available->property("label").toString(), QStringLiteral("Dispo"));
        QCOMPARE(out->width(), 112.0);
        QCOMPARE(DialogQmlHost::find(dialog, QStringLiteral("kds_stock_86_close_btn"))->width(), 56.0);
        QCOMPARE(sceneRect(dialog->property("background").value<QQuickItem*>()).width(), 390.0 - 2 * 12);
    }

    // ---- network ----

    void networkRowsAndTheResyncPressedTwice() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        KdsBoardScreen* board = f.showBoard();
        // Set before the dialog opens, so the answer to the resync is certain to be held.
        f.master->holdResponses(QStringLiteral("/api/snapshot"));
        DialogQmlHost host;
        KdsDialogs().openNetwork(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kNetwork);
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog != nullptr);
        QCOMPARE(textOf(DialogQmlHost::find(dialog, QStringLiteral("kds_dialog_title"))),
                 QStringLiteral("RÉSEAU LAN · CAISSE PRINCIPALE"));
        // Each row names its value item the same way, so the row is found by its key first and the
        // value inside it second.
        const auto value = [&](const QString& key) {
            return textOf(
                DialogQmlHost::findIn(DialogQmlHost::find(dialog, key), QStringLiteral("kds_network_value")));
        };
        // The code in brackets is the first eight characters of the fixture's device id in
        // capitals: 3f2a9c71-5b8e-... becomes 3F2A9C71.
        QCOMPARE(value(QStringLiteral("kds_network_row_terminal")), QStringLiteral("KDS Passe (3F2A9C71)"));
        // The simulator listens on whatever port is free, so the expected text is built from the
        // port it got.
        QCOMPARE(value(QStringLiteral("kds_network_row_address")),
                 QStringLiteral("127.0.0.1:") + QString::number(f.master->port()));
        QCOMPARE(value(QStringLiteral("kds_network_row_last_sync")), QStringLiteral("En direct"));
        QCOMPARE(value(QStringLiteral("kds_network_row_status")), QStringLiteral("Connecté (Temps réel)"));
        // The dot's colour depends on both the link and the theme, so the expected one is asked
        // for with the host's own palette.
        QCOMPARE(DialogQmlHost::find(dialog, QStringLiteral("kds_network_status_dot"))
                     ->property("color")
                     .value<QColor>(),
                 kds_dialog_colors::linkStatusInk(true, host.palette()->isLight()));

        QQuickItem* sync = DialogQmlHost::find(dialog, QStringLiteral("kds_network_sync_btn"));
        QVERIFY(sync->height() >= 56);
        clickItem(sync);
        QVERIFY(!sync->isEnabled());
        clickItem(sync);
        // Waiting for the request to arrive ensures that there is an answer to release.
        QTRY_COMPARE(f.master->heldResponseCount(), 1);
        f.master->releaseHeldResponses();
        QTRY_VERIFY(sync->isEnabled());
        QCOMPARE(f.requestCount(QStringLiteral("/api/snapshot")), 1);
        QCOMPARE(f.messages->text(), QStringLiteral("Tableau cuisine synchronisé."));
        // Just the change is checked: after a resync the row no longer shows the text it had
        // before.
        QVERIFY(value(QStringLiteral("kds_network_row_last_sync")) != QStringLiteral("En direct"));
        QVERIFY(DialogQmlHost::find(dialog, QStringLiteral("kds_network_disconnect_btn"))->height() >= 56);
    }

    void cancelKeepsTheLinkAndATapOutsideAnswersNo() {
        DialogFixture f;
        // The state is set by hand and no server is started, so the client counts as connected
        // without having a master's address.
        f.client->setConnectionState(SatelliteConnectionState::connected);
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host;
        KdsDialogs().openNetwork(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kNetwork);
        QVERIFY(dialog != nullptr);
        // Without an address to show, the row falls back to a general wording.
        QCOMPARE(textOf(DialogQmlHost::findIn(
                     DialogQmlHost::find(dialog, QStringLiteral("kds_network_row_address")),
                     QStringLiteral("kds_network_value"))),
                 QStringLiteral("Réseau local"));

        clickItem(DialogQmlHost::find(dialog, QStringLiteral("kds_network_disconnect_btn")));
        QObject* confirm = host.dialog(kConfirm);
        QVERIFY(confirm == nullptr); // the confirmation belongs to the network dialog, not to the screen
        // The search goes through the network dialog's own children, which is also why closing
        // that dialog takes the confirmation with it.
        confirm = dialog->findChild<QObject*>(kConfirm);
        QVERIFY(confirm != nullptr);
        QTRY_VERIFY(confirm->property("opened").toBool());
        QCOMPARE(textOf(DialogQmlHost::find(confirm, QStringLiteral("kds_disconnect_confirm_title"))),
                 QStringLiteral("Déconnecter cet écran cuisine ?"));
        // The name in brackets is the store name that the fixture gives the client in its
        // constructor.
        QCOMPARE(textOf(DialogQmlHost::find(confirm, QStringLiteral("kds_disconnect_confirm_text"))),
                 QStringLiteral(
                     "L'appareil sera dissocié de la caisse principale (Brasserie du Port) et reviendra "
                     "à l'écran d'appairage LAN."));

        clickItem(DialogQmlHost::find(confirm, QStringLiteral("kds_disconnect_cancel_btn")));
        // `visible` stays true until the exit transition is over, so this waits for the
        // confirmation to be fully gone before the next tap. The object itself is kept and is used
        // again below.
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QVERIFY(host.dialog(kNetwork) != nullptr);
        QCOMPARE(f.client->connectionState(), SatelliteConnectionState::connected);

        // Asked again and dismissed by a tap outside both dialogs: the same no.
        clickItem(DialogQmlHost::find(dialog, QStringLiteral("kds_network_disconnect_btn")));
        QTRY_VERIFY(confirm->property("opened").toBool());
        // The point lies outside both dialogs, yet the tap may close the confirmation alone; the
        // network dialog has to survive it.
        clickAt(&host.window(), QPointF(4, 4));
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QVERIFY(host.dialog(kNetwork) != nullptr);
        QCOMPARE(f.client->connectionState(), SatelliteConnectionState::connected);
    }

    void confirmedDisconnectionClosesTheDialogAndTheLink() {
        DialogFixture f;
        QVERIFY(f.startMaster());
        KdsBoardScreen* board = f.showBoard();
        // A narrow window, so the confirmation is also tried in the small layout.
        DialogQmlHost host({.width = 400, .height = 700});
        KdsDialogs().openNetwork(host.screen(), board, host.palette());
        QObject* dialog = host.openedDialog(kNetwork);
        QVERIFY(dialog != nullptr);
        clickItem(DialogQmlHost::find(dialog, QStringLiteral("kds_network_disconnect_btn")));
        auto* confirm = dialog->findChild<QObject*>(kConfirm);
        QTRY_VERIFY(confirm->property("opened").toBool());
        clickItem(DialogQmlHost::find(confirm, QStringLiteral("kds_disconnect_confirm_btn")));
        QTRY_VERIFY(host.dialog(kNetwork) == nullptr);
        // The dialog closes first and the link is taken down in its own time, so the state is
        // waited for.
        QTRY_COMPARE(f.client->connectionState(), SatelliteConnectionState::disconnected);
        // The address must be forgotten as well, or the display would still know a master it has
        // been separated from.
        QVERIFY(!f.client->masterIp().has_value());
    }

    // ---- all ----

    void boardRequestsOpenEachDialogFromQml() {
        DialogFixture f;
        f.setOrders(finishedTickets());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host;
        // The board screen's wiring: its controller asks, the screen item opens the dialog over itself.
        QQmlComponent component(&host.engine());
        component.setData(R"(
import QtQuick
import Velta.Ui
import Velta.Board
Item {
    id: screen
    required property KdsBoardScreen controller
    required property KdsLivePalette theme
    anchors.fill: parent
    Connections {
        target: screen.controller
        function onRecallDialogRequested() { KdsDialogs.openRecall(screen, screen.controller, screen.theme) }
        function onStock86DialogRequested() { KdsDialogs.openStock86(screen, screen.controller, screen.theme) }
        function onNetworkDialogRequested() { KdsDialogs.openNetwork(screen, screen.controller, screen.theme) }
    }
}
)",
                          QUrl(QStringLiteral("file:///board_wiring.qml")));
        // Both properties are required, so they are given at creation. The item is declared after
        // the host and therefore destroyed before it, while the engine still exists.
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(board))},
             {QStringLiteral("theme"), QVariant::fromValue(static_cast<QObject*>(host.palette()))}},
            host.engine().rootContext()));
        auto* screen = qobject_cast<QQuickItem*>(made.get());
        QVERIFY2(screen != nullptr, qPrintable(component.errorString()));
        // Sets the visual parent only, which `anchors.fill: parent` needs to give the item a size;
        // the unique_ptr remains the owner.
        screen->setParentItem(host.screen());

        // The difference is what counts, so clicks made while the board was set up do not matter.
        const int clicks = f.fake.sound->clicks;
        for (const QString& key : {kRecall, kStock, kNetwork}) {
            if (key == kRecall) {
                board->openRecall();
            } else if (key == kStock) {
                board->openStock86();
            } else {
                board->openNetwork();
            }
            settleWindow(&host.window());
            // The dialogs open over this inner item, not over the host's own screen item, so
            // host.dialog() would not find them.
            auto* dialog = screen->findChild<QObject*>(key, Qt::FindDirectChildrenOnly);
            QVERIFY2(dialog != nullptr && dialog->property("opened").toBool(), qPrintable(key));
            QTest::keyClick(&host.window(), Qt::Key_Escape);
            // Each dialog must be gone before the next is requested, so that the next Escape is
            // meant for the right one.
            QTRY_VERIFY(screen->findChild<QObject*>(key, Qt::FindDirectChildrenOnly) == nullptr);
        }
        // One click for each of the three requests. Closing with Escape adds none.
        QCOMPARE(f.fake.sound->clicks, clicks + 3); // the board's click as each opens, nothing more
    }

    // Every dialog lays the same dark scrim over the board: a corner of the screen is drawn as the
    // scrim over what it showed before, in both themes.
    void everyDialogDimsTheBoardBehindIt_data() {
        // Two themes by three dialogs make six rows, named for example "kds_recall_dialog dark".
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("light");
        for (bool light : {false, true}) {
            for (const QString& key : {kRecall, kStock, kNetwork}) {
                QTest::addRow("%s %s", qPrintable(key), light ? "light" : "dark") << key << light;
            }
        }
    }

    void everyDialogDimsTheBoardBehindIt() {
        QFETCH(QString, key);
        QFETCH(bool, light);
        DialogFixture f;
        f.setOrders(finishedTickets());
        f.setProducts(menu());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host({.light = light});
        host.settle();
        const QPoint corner(6, 6);
        // The colour has to be taken before the dialog opens, as it is what the scrim is then laid
        // over. Settling first ensures that the board has been drawn.
        const QColor before = host.window().grabWindow().pixelColor(corner);
        KdsDialogs dialogs;
        if (key == kRecall) {
            dialogs.openRecall(host.screen(), board, host.palette());
        } else if (key == kStock) {
            dialogs.openStock86(host.screen(), board, host.palette());
        } else {
            dialogs.openNetwork(host.screen(), board, host.palette());
        }
        QVERIFY(host.openedDialog(key) != nullptr);
        host.settle();
        const QColor dimmed = host.window().grabWindow().pixelColor(corner);
        // The scrim is translucent, so the expected colour is computed from what was under it and
        // differs between the themes.
        const QColor expected = VeltaColorUtils::composite(KdsSurfacePalette::scrim(), before);
        // Up to two levels of difference per channel are accepted, since the drawn blend and the
        // computed one can round differently.
        const auto near = [](int a, int b) { return qAbs(a - b) <= 2; };
        QVERIFY2(near(dimmed.red(), expected.red()) && near(dimmed.green(), expected.green()) &&
                     near(dimmed.blue(), expected.blue()),
                 qPrintable(QStringLiteral("%1 over %2 drawn %3, expected %4")
                                .arg(KdsSurfacePalette::scrim().name(QColor::HexArgb), before.name(),
                                     dimmed.name(), expected.name())));
    }

    void arabicLocaleMirrorsTheDialogs() {
        DialogFixture f;
        f.setOrders(finishedTickets());
        f.setProducts(menu());
        KdsBoardScreen* board = f.showBoard();
        DialogQmlHost host({.arabic = true});
        KdsDialogs dialogs;

        dialogs.openRecall(host.screen(), board, host.palette());
        QObject* recall = host.openedDialog(kRecall);
        QVERIFY(recall != nullptr);
        // Mirroring swaps the ends of the header: the close button now lies entirely to the left
        // of the title.
        QVERIFY(sceneRect(DialogQmlHost::find(recall, QStringLiteral("kds_recall_close_btn"))).right() <
                sceneRect(DialogQmlHost::find(recall, QStringLiteral("kds_dialog_title"))).left());
        QQuickItem* row = DialogQmlHost::find(recall, QStringLiteral("kds_recall_row_12"));
        // The same swap within a row, where the action comes to the left of the text; the wide
        // French layout has it on the right.
        QVERIFY(sceneRect(DialogQmlHost::find(recall, QStringLiteral("kds_recall_action_12"))).right() <
                sceneRect(DialogQmlHost::findIn(row, QStringLiteral("kds_recall_ticket_summary"))).left());
        QTest::keyClick(&host.window(), Qt::Key_Escape);
        // The first dialog has to be gone before the second opens, or it could still cover it.
        QTRY_VERIFY(host.dialog(kRecall) == nullptr);

        dialogs.openStock86(host.screen(), board, host.palette());
        QObject* stock = host.openedDialog(kStock);
        QVERIFY(stock != nullptr);
        QQuickItem* stockRow = DialogQmlHost::find(stock, QStringLiteral("kds_86_row_2"));
        QVERIFY(sceneRect(DialogQmlHost::find(stock, QStringLiteral("kds_86_toggle_2"))).right() <
                sceneRect(DialogQmlHost::findIn(stockRow, QStringLiteral("kds_86_label"))).left());

        // The title starts beside its icon, on the right, even when its own text runs left to right (a
        // Latin title), instead of drifting over to the close button.
        QQuickItem* title = DialogQmlHost::find(stock, QStringLiteral("kds_dialog_title"));
        QQuickItem* icon = DialogQmlHost::find(stock, QStringLiteral("kds_dialog_header_icon"));
        QVERIFY(title != nullptr && icon != nullptr);
        // Shows that the translations were loaded and that the count chooses the form: two dishes
        // are out, and the Arabic uses its dual.
        QCOMPARE(title->property("text").toString(), QStringLiteral("نفاد المخزون (86) · صنفان نافدان"));
        // Setting the property from C++ replaces its binding, so the French text stays in place
        // for the checks that follow.
        title->setProperty("text", QStringLiteral("RUPTURE CUISINE (86) · 2 ÉPUISÉS"));
        host.settle();
        // The effective alignment is the one left after mirroring, as the plain property would
        // still give the unmirrored side.
        QCOMPARE(title->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        QVERIFY(sceneRect(icon).left() >= sceneRect(title).right());
    }

    void everyIconIsAGlyphOfTheIconFont() {
        // Creating the host prepares the process, fonts included; without the icon font the names
        // would be drawn as words.
        DialogQmlHost host;
        QQmlComponent component(&host.engine());
        component.setData("import QtQuick\nText { font.family: \"Material Icons\"; font.pixelSize: 24 }",
                          QUrl(QStringLiteral("file:///icon.qml")));
        const QStringList names{"history",  "close",    "undo",   "check_circle_outline",
                                "block",    "check",    "search", "sync",
                                "link_off", "autorenew"};
        for (const QString& name : names) {
            // A fresh item for each name, so nothing carries over from the one before. It is never
            // put in a window, because a text works out its implicit width without being shown.
            std::unique_ptr<QObject> icon(component.create());
            icon->setProperty("text", name);
            // A ligature draws one glyph of about the font size; an unknown name draws the word.
            QVERIFY2(icon->property("implicitWidth").toReal() <= 30, qPrintable(name));
        }
    }
};

// These tests open windows, so they need a main with a GUI application, unlike the row model's.
QTEST_MAIN(TestKdsDialogsQml)
#include "tst_kds_dialogs_qml.moc"

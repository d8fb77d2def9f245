// The real board driven with key presses on its rendered window, over a live link to the master
// register simulator: tile numbers, selecting and bumping by number, arrows across a three-column
// masonry, lines chosen and ticked, the recall dialog and undo by keys, the selection across rebuilds
// and when its ticket leaves, a remapped and an unreadable stored key map, the key overlay, and keys
// left alone while a text field or another dialog has them. Any QML warning fails the test.

#include "keys_live_board.h"
#include "support/warning_guard.h"

#include "app/app_startup.h"
#include "screens/board/dialogs/kds_dialog_types.h"
#include "screens/board/dialogs/kds_recall_dialog.h"
#include "screens/board/kds_ticket_card_list_model.h"

#include <QQuickItem>
#include <QTest>

using namespace std::chrono_literals;
using velta::KitchenOrder;
using velta::KitchenStatus;
using velta::testing::KeysLiveBoard;
using velta::testing::keysTicket;

namespace {

QList<KitchenOrder> tickets(int count) {
    QList<KitchenOrder> orders;
    for (int i = 1; i <= count; ++i) {
        orders.append(keysTicket(QString::number(i), i));
    }
    return orders;
}

QObject* recallDialog(const KeysLiveBoard& board) {
    QQuickItem* screen = board.item("kds_board_scaffold");
    return screen != nullptr
               ? screen->findChild<QObject*>(QStringLiteral("kds_recall_dialog"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

QRectF sceneRectOf(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void collectVisible(QQuickItem* from, const QString& objectName, QList<QQuickItem*>& found) {
    if (from == nullptr || !from->isVisible()) {
        return;
    }
    if (from->objectName() == objectName) {
        found.append(from);
    }
    for (QQuickItem* child : from->childItems()) {
        collectVisible(child, objectName, found);
    }
}

// What the ticket's tile number covers: its waiting time or a fact of its strip; empty when nothing.
QString coveredByTileNumber(const KeysLiveBoard& board, const QString& id) {
    QQuickItem* slot = board.item(QStringLiteral("kds_ticket_slot_") + id);
    QQuickItem* badge = board.item(QStringLiteral("kds_tile_number_") + id);
    QQuickItem* timer = slot != nullptr
                            ? velta::testing::findVisualItem(slot, QStringLiteral("kds_ticket_timer_") + id)
                            : nullptr;
    if (badge == nullptr || timer == nullptr) {
        return QStringLiteral("not drawn yet");
    }
    const QRectF tile = sceneRectOf(badge);
    if (sceneRectOf(timer).intersects(tile)) {
        return QStringLiteral("the waiting time");
    }
    QList<QQuickItem*> facts;
    collectVisible(slot, QStringLiteral("kds_fact_text"), facts);
    if (facts.isEmpty()) {
        return QStringLiteral("no fact drawn yet");
    }
    for (const QQuickItem* fact : facts) {
        if (sceneRectOf(fact).intersects(tile)) {
            return QStringLiteral("the fact ") + fact->property("text").toString();
        }
    }
    return {};
}

velta::KdsRecallDialogModel* recallModel(const KeysLiveBoard& board) {
    QObject* dialog = recallDialog(board);
    auto* model =
        dialog != nullptr
            ? qobject_cast<velta::KdsRecallDialogModel*>(dialog->property("model").value<QObject*>())
            : nullptr;
    return model != nullptr && model->isOpen() ? model : nullptr;
}

} // namespace

class TestKdsBoardKeysQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    void initTestCase() { velta::prepareVeltaApplication(); }

    // Numbers in reading order: the top row first, then the next; they follow the board as tickets
    // leave. A number selects its card; the same number again bumps it, once.
    void numbersSelectAndASecondPressBumps() {
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(5), {1000, 720})); // three columns
        QTRY_VERIFY(board.hasCard(QStringLiteral("5")));
        for (int i = 1; i <= 5; ++i) {
            QTRY_COMPARE(board.tileText(QString::number(i)), QString::number(i));
        }
        QVERIFY(board.selected().isEmpty());

        board.press(Qt::Key_2);
        QCOMPARE(board.selected(), QStringLiteral("2"));
        QTRY_VERIFY(board.ringShownOn(QStringLiteral("2")));
        QVERIFY(!board.ringShownOn(QStringLiteral("1")));
        board.press(Qt::Key_4);
        QCOMPARE(board.selected(), QStringLiteral("4"));
        QCOMPARE(board.writes(QStringLiteral("4"), QStringLiteral("bump")), 0);
        // A number without a card selects nothing.
        board.press(Qt::Key_9);
        QCOMPARE(board.selected(), QStringLiteral("4"));

        // Selected by its number, then the same number: one bump, like a tap on its button.
        board.press(Qt::Key_2);
        board.press(Qt::Key_2);
        QTRY_COMPARE(board.writes(QStringLiteral("2"), QStringLiteral("bump")), 1);
        QTRY_COMPARE(board.text("kds_bottom_message_text"), QStringLiteral("Ticket #2 prêt au passe."));
        // A held key repeats on its own: that never bumps again.
        board.pressRepeated(Qt::Key_2);
        board.pressRepeated(Qt::Key_2);
        QTRY_VERIFY(!board.app->board()->busyOrderIds().contains(QStringLiteral("2")));
        QCOMPARE(board.writes(QStringLiteral("2"), QStringLiteral("bump")), 1);

        // Twice more: served, so the ticket leaves; the card after it takes its place and its number,
        // and the selection.
        board.press(Qt::Key_2);
        board.press(Qt::Key_2);
        QTRY_COMPARE(board.writes(QStringLiteral("2"), QStringLiteral("bump")), 2);
        QTRY_VERIFY(!board.hasCard(QStringLiteral("2")));
        QCOMPARE(board.selected(), QStringLiteral("3"));
        QTRY_COMPARE(board.tileText(QStringLiteral("3")), QStringLiteral("2"));
        QTRY_COMPARE(board.tileText(QStringLiteral("5")), QStringLiteral("4"));
        QTRY_VERIFY(board.ringShownOn(QStringLiteral("3")));
    }

    // "0" then a number reaches cards 10 to 19.
    void zeroThenANumberReachesTheTeens() {
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(12)));
        QTRY_VERIFY(board.hasCard(QStringLiteral("12")));
        board.press(Qt::Key_0);
        board.press(Qt::Key_2);
        QCOMPARE(board.selected(), QStringLiteral("12"));
        QTRY_COMPARE(board.tileText(QStringLiteral("12")), QStringLiteral("12"));
        board.press(Qt::Key_0);
        board.press(Qt::Key_0);
        QCOMPARE(board.selected(), QStringLiteral("10"));
        board.press(Qt::Key_2); // the prefix is spent: card 2
        QCOMPARE(board.selected(), QStringLiteral("2"));
    }

    // Seven cards in three columns: 1 4 7 / 2 5 / 3 6. ←/→ cross columns to the nearest card, ↑/↓ stay
    // in the column, and the edges hold.
    void arrowsAcrossThreeColumns_data() {
        QTest::addColumn<QString>("keys"); // one letter per press: L R U D
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("first arrow selects card 1") << "D" << QStringList{"1"} << false;
        QTest::newRow("right to the edge") << "DRRR" << QStringList{"1", "2", "3", "3"} << false;
        QTest::newRow("down the first column and its edge")
            << "DDDD" << QStringList{"1", "4", "7", "7"} << false;
        QTest::newRow("across from the bottom of a long column")
            << "DDDRUL" << QStringList{"1", "4", "7", "5", "2", "1"} << false;
        QTest::newRow("left edge and up edge") << "DLU" << QStringList{"1", "1", "1"} << false;
        QTest::newRow("down in the last column") << "DRRDD" << QStringList{"1", "2", "3", "6", "6"} << false;
        // Mirrored: card 1 is at the right edge, so ← goes on to card 2.
        QTest::newRow("Arabic: the arrows follow the mirrored board")
            << "DRLLL" << QStringList{"1", "1", "2", "3", "3"} << true;
    }

    void arrowsAcrossThreeColumns() {
        QFETCH(QString, keys);
        QFETCH(QStringList, expected);
        QFETCH(bool, arabic);
        KeysLiveBoard board;
        if (arabic) {
            board.fake.preferences->setValue(QStringLiteral("pos_app_locale"), QStringLiteral("ar_MA"));
        }
        QVERIFY(board.startLive(tickets(7), {1000, 900}));
        QTRY_VERIFY(board.hasCard(QStringLiteral("7")));
        QCOMPARE(board.app->board()->cards()->columnCount(), 3);
        QStringList seen;
        for (const QChar letter : keys) {
            const Qt::Key key = letter == u'L'   ? Qt::Key_Left
                                : letter == u'R' ? Qt::Key_Right
                                : letter == u'U' ? Qt::Key_Up
                                                 : Qt::Key_Down;
            board.press(key);
            seen.append(board.selected());
        }
        QCOMPARE(seen, expected);
    }

    // The tile number sits on the lower edge of its card's header, at the end: whatever the header
    // holds (an urgency word, a void notice's band) it covers neither the waiting time nor a fact of the
    // strip, which keeps room for it, on the mirrored board too.
    void tileNumbersCoverNeitherTheTimeNorAFact_data() {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("left to right") << false;
        QTest::newRow("Arabic, mirrored") << true;
    }

    void tileNumbersCoverNeitherTheTimeNorAFact() {
        QFETCH(bool, arabic);
        KeysLiveBoard board;
        if (arabic) {
            board.fake.preferences->setValue(QStringLiteral("pos_app_locale"), QStringLiteral("ar_MA"));
        }
        QList<KitchenOrder> orders{keysTicket(QStringLiteral("1"), 0), keysTicket(QStringLiteral("2"), 20),
                                   keysTicket(QStringLiteral("3"), 25)};
        orders[1].isVoidNotice = true;
        orders[1].voidReason = QStringLiteral("Client parti avant l'envoi");
        orders[2].tableName = QStringLiteral("Terrasse côté jardin");
        orders[2].floorName = QStringLiteral("Mezzanine");
        orders[2].serverName = QStringLiteral("Marie-Christine");
        orders[2].tentNumber = QStringLiteral("12");
        QVERIFY(board.startLive(orders, {1000, 900}));
        QTRY_VERIFY(board.hasCard(QStringLiteral("2")));
        QTRY_VERIFY(velta::testing::findVisualItem(board.item(QStringLiteral("kds_ticket_slot_2")),
                                                   QStringLiteral("kds_hazard_stripes")) != nullptr);
        for (const char* id : {"1", "2", "3"}) {
            QTRY_COMPARE(coveredByTileNumber(board, QString::fromLatin1(id)), QString());
        }
    }

    // Tab walks the selected card's lines (Shift+Tab back, both wrapping); T ticks the line through
    // the board's toggle, and its ring is drawn around that line.
    void linesChosenAndTicked() {
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(2)));
        QTRY_VERIFY(board.hasCard(QStringLiteral("2")));
        board.press(Qt::Key_T); // no line chosen: nothing
        board.press(Qt::Key_1);
        board.press(Qt::Key_Tab);
        QCOMPARE(board.keys()->selectedLineId(), QStringLiteral("1-a"));
        board.press(Qt::Key_Tab);
        QCOMPARE(board.keys()->selectedLineId(), QStringLiteral("1-b"));
        board.press(Qt::Key_Tab);
        QCOMPARE(board.keys()->selectedLineId(), QStringLiteral("1-a"));
        board.press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(board.keys()->selectedLineId(), QStringLiteral("1-b"));
        QQuickItem* ring = board.item("kds_line_focus_ring");
        QTRY_VERIFY(ring != nullptr && ring->isVisible());
        QQuickItem* row = board.item("kds_dish_row_1_1-b");
        QVERIFY(row != nullptr);
        const QRectF rowArea(row->mapToScene(QPointF(0, 0)), row->size());
        const QRectF ringArea(ring->mapToScene(QPointF(0, 0)), ring->size());
        QVERIFY2(ringArea.contains(rowArea), "the ring surrounds the chosen line");

        QCOMPARE(board.writes(QStringLiteral("1"), QStringLiteral("items/1-b/toggle")), 0);
        board.press(Qt::Key_T);
        QTRY_COMPARE(board.writes(QStringLiteral("1"), QStringLiteral("items/1-b/toggle")), 1);
        QCOMPARE(board.writes(QStringLiteral("1"), QStringLiteral("items/1-a/toggle")), 0);
        // A new card clears the line; P reprints the selected ticket, as its print button does.
        board.press(Qt::Key_2);
        QVERIFY(board.keys()->selectedLineId().isEmpty());
        board.press(Qt::Key_P);
        QTRY_COMPARE(board.writes(QStringLiteral("2"), QStringLiteral("reprint")), 1);
        QCOMPARE(board.writes(QStringLiteral("1"), QStringLiteral("reprint")), 0);
        QTRY_COMPARE(board.text("kds_bottom_message_text"),
                     QStringLiteral("Ticket #2 envoyé à l'imprimante cuisine."));
    }

    // R opens the recall dialog; in it the arrows choose a served ticket, Enter recalls it and Esc
    // closes. Meanwhile the board's own keys do nothing. U recalls the last served ticket.
    void recallAndUndoByKeys() {
        KeysLiveBoard board;
        QList<KitchenOrder> orders = tickets(2);
        orders.append(keysTicket(QStringLiteral("80"), 3, KitchenStatus::served));
        orders.append(keysTicket(QStringLiteral("81"), 4, KitchenStatus::served));
        orders.append(keysTicket(QStringLiteral("82"), 5, KitchenStatus::served));
        QVERIFY(board.startLive(orders));
        QTRY_VERIFY(board.hasCard(QStringLiteral("2")));

        board.press(Qt::Key_R);
        velta::KdsRecallDialogModel* dialog = nullptr;
        QTRY_VERIFY((dialog = recallModel(board)) != nullptr);
        QTRY_COMPARE(dialog->completedCount(), 3); // newest first: 82, 81, 80
        board.press(Qt::Key_1);                    // not the dialog's: no selection behind it
        QVERIFY(board.selected().isEmpty());
        QVERIFY(dialog->keyChoice().isEmpty());
        board.press(Qt::Key_Return); // nothing chosen yet: nothing recalled
        board.press(Qt::Key_Down);
        QCOMPARE(dialog->keyChoice(), QStringLiteral("82"));
        board.press(Qt::Key_Down);
        board.press(Qt::Key_Down);
        board.press(Qt::Key_Down); // the last row holds
        QCOMPARE(dialog->keyChoice(), QStringLiteral("80"));
        board.press(Qt::Key_Up);
        QCOMPARE(dialog->keyChoice(), QStringLiteral("81"));
        QQuickItem* chosenRow =
            velta::testing::findVisualItem(recallDialog(board)->property("contentItem").value<QQuickItem*>(),
                                           QStringLiteral("kds_recall_row_81"));
        QVERIFY(chosenRow != nullptr);
        QTRY_COMPARE(chosenRow->property("border").value<QObject*>()->property("width").toReal(), 4.0);

        board.press(Qt::Key_Return);
        QTRY_COMPARE(board.writes(QStringLiteral("81"), QStringLiteral("recall")), 1);
        // The recalled ticket leaves the list; the row taking its place is chosen...
        QTRY_COMPARE(dialog->completedCount(), 2);
        QCOMPARE(dialog->keyChoice(), QStringLiteral("80"));
        QTRY_VERIFY(board.hasCard(QStringLiteral("81")));
        // ...or, for the last row, the one before it.
        board.press(Qt::Key_Return);
        QTRY_COMPARE(dialog->completedCount(), 1);
        QCOMPARE(dialog->keyChoice(), QStringLiteral("82"));
        QCOMPARE(board.writes(QStringLiteral("82"), QStringLiteral("recall")), 0);
        board.press(Qt::Key_Escape);
        QTRY_VERIFY(recallModel(board) == nullptr);

        // Back on the board: undo recalls the last one served.
        board.press(Qt::Key_U);
        QTRY_COMPARE(board.writes(QStringLiteral("82"), QStringLiteral("recall")), 1);
        QTRY_VERIFY(board.hasCard(QStringLiteral("82")));
    }

    // The selection is a ticket: rebuilds, new tickets and clock ticks keep it; the ticket leaving
    // moves it to the card in its place (the one before it when it was the last); it goes after a
    // while without keys, and taps neither make nor clear it.
    void selectionAcrossRebuildsAndTime() {
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(3)));
        QTRY_VERIFY(board.hasCard(QStringLiteral("3")));
        board.press(Qt::Key_3);
        QCOMPARE(board.selected(), QStringLiteral("3"));
        const int rebuilds = board.app->board()->rebuildCount();
        board.master->addKitchenOrder(keysTicket(QStringLiteral("4"), 10).toMap());
        QTRY_VERIFY(board.hasCard(QStringLiteral("4")));
        QVERIFY(board.app->board()->rebuildCount() > rebuilds);
        QCOMPARE(board.selected(), QStringLiteral("3"));

        // The last card of the board is served elsewhere: its neighbour before it is selected.
        board.press(Qt::Key_4);
        board.master->addKitchenOrder(keysTicket(QStringLiteral("4"), 10, KitchenStatus::served).toMap());
        QTRY_VERIFY(!board.hasCard(QStringLiteral("4")));
        QCOMPARE(board.selected(), QStringLiteral("3"));

        // A tap on a line toggles it and leaves the selection as it is.
        QQuickItem* line = board.item("kds_dish_row_1_1-a");
        QVERIFY(line != nullptr);
        board.tap(line);
        QTRY_COMPARE(board.writes(QStringLiteral("1"), QStringLiteral("items/1-a/toggle")), 1);
        QCOMPARE(board.selected(), QStringLiteral("3"));

        board.keys()->setSelectionTimeout(100ms);
        board.press(Qt::Key_1);
        QCOMPARE(board.selected(), QStringLiteral("1"));
        QTRY_VERIFY(board.selected().isEmpty());
        QTRY_VERIFY(!board.ringShownOn(QStringLiteral("1")));
        // Esc clears at once too.
        board.keys()->setSelectionTimeout(1h);
        board.press(Qt::Key_2);
        board.press(Qt::Key_Escape);
        QVERIFY(board.selected().isEmpty());
    }

    // The stored key map decides which key bumps; a map that cannot be read leaves every default.
    void storedKeyMapDecidesTheBumpKey_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("bumpKey");
        QTest::addColumn<int>("notBumpKey");
        QTest::addColumn<bool>("warned");
        QTest::newRow("bump remapped to F9")
            << QStringLiteral(R"({"bump": ["F9"]})") << int(Qt::Key_F9) << int(Qt::Key_Return) << false;
        QTest::newRow("unreadable map: Return as always")
            << QStringLiteral("{bump: F9") << int(Qt::Key_Return) << int(Qt::Key_F9) << true;
        QTest::newRow("unreadable keys only: Return as always")
            << QStringLiteral(R"({"bump": ["Hyper+Q+Q"], "bunp": ["F9"]})") << int(Qt::Key_Return)
            << int(Qt::Key_F9) << true;
    }

    void storedKeyMapDecidesTheBumpKey() {
        QFETCH(QString, stored);
        QFETCH(int, bumpKey);
        QFETCH(int, notBumpKey);
        QFETCH(bool, warned);
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(2), {1280, 720}, stored));
        QTRY_VERIFY(board.hasCard(QStringLiteral("2")));
        // What was wrong with the stored map is in the log (and nothing else is).
        const QString printed = warningGuard().warnings().join(QLatin1Char('\n'));
        QCOMPARE(printed.contains(QStringLiteral("[KdsKeyMap]")), warned);
        warningGuard().clear();
        board.press(Qt::Key_1);
        board.press(static_cast<Qt::Key>(notBumpKey));
        board.press(static_cast<Qt::Key>(bumpKey));
        QTRY_COMPARE(board.writes(QStringLiteral("1"), QStringLiteral("bump")), 1);
        QTRY_VERIFY(!board.app->board()->busyOrderIds().contains(QStringLiteral("1")));
        QCOMPARE(board.writes(QStringLiteral("1"), QStringLiteral("bump")), 1);

        // The overlay lists the map in force.
        board.press(Qt::Key_F1);
        QTRY_VERIFY(board.shows("kds_key_map_overlay"));
        bool listed = false;
        for (const QVariant& row : board.keys()->overlayRows()) {
            const QVariantMap fields = row.toMap();
            if (fields.value(QStringLiteral("label")).toString().startsWith(QStringLiteral("Envoyer"))) {
                listed =
                    fields.value(QStringLiteral("keys"))
                        .toString()
                        .contains(velta::KdsKeyMap::keyText(QKeyCombination(static_cast<Qt::Key>(bumpKey))));
            }
        }
        QVERIFY(listed);
        board.press(Qt::Key_Escape);
        QTRY_VERIFY(!board.shows("kds_key_map_overlay"));
        QCOMPARE(board.selected(), QStringLiteral("1")); // Esc closed the overlay only
    }

    // While the 86 dialog is open the board takes no key, and what is typed goes to its search field.
    void keysLeftToTheStock86Search() {
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(3)));
        QTRY_VERIFY(board.hasCard(QStringLiteral("3")));
        board.app->board()->openStock86();
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = qobject_cast<QQuickItem*>(board.item("kds_board_scaffold")
                                                           ->findChild<QObject*>(QStringLiteral(
                                                               "kds_stock_86_search_field")))) != nullptr &&
                    field->isVisible());
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        board.press(Qt::Key_2);
        board.press(Qt::Key_T);
        board.press(Qt::Key_Space);
        board.press(Qt::Key_S);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("2t s"));
        QVERIFY(board.selected().isEmpty());
        QCOMPARE(board.app->board()->selectedStationCode(), QStringLiteral("all"));
        // Focus off the field, dialog still open: still not the board's.
        field->setFocus(false);
        board.item("kds_board_scaffold")->forceActiveFocus();
        board.press(Qt::Key_1);
        QVERIFY(board.selected().isEmpty());

        // Esc, typed in the field, is the dialog's: it closes, and the board takes its keys again.
        field->forceActiveFocus();
        board.press(Qt::Key_Escape);
        QTRY_VERIFY(!velta::KdsDialogs::isOpenOver(board.item("kds_board_scaffold"),
                                                   QStringLiteral("kds_stock_86_dialog")));
        board.press(Qt::Key_1);
        QCOMPARE(board.selected(), QStringLiteral("1"));
    }

    // S and Shift+S walk the station tabs; Home and End go to the ends of a long board with a card
    // selected there.
    void stationsAndScrolling() {
        KeysLiveBoard board;
        QVERIFY(board.startLive(tickets(14), {1000, 600}));
        QTRY_VERIFY(board.hasCard(QStringLiteral("14")));
        QQuickItem* masonry = board.item("kds_masonry_board_3_cols");
        QVERIFY(masonry != nullptr);
        board.press(Qt::Key_End);
        QCOMPARE(board.selected(), QStringLiteral("14"));
        QTRY_VERIFY(masonry->property("contentY").toReal() > 0);
        QTRY_COMPARE(masonry->property("contentY").toReal() + masonry->height(),
                     masonry->property("contentHeight").toReal());
        board.press(Qt::Key_Home);
        QCOMPARE(board.selected(), QStringLiteral("1"));
        QTRY_COMPARE(masonry->property("contentY").toReal(), 0.0);
        board.press(Qt::Key_PageDown);
        QTRY_VERIFY(masonry->property("contentY").toReal() > 0);
        // Still in the first column (1 4 7 10 13), on a card that shows on the new page.
        const QString paged = board.selected();
        QVERIFY2(QStringList({"4", "7", "10", "13"}).contains(paged), qPrintable(paged));
        QQuickItem* pagedSlot = board.item(QStringLiteral("kds_ticket_slot_") + paged);
        const qreal top = masonry->property("contentY").toReal();
        QVERIFY(pagedSlot->y() + pagedSlot->height() > top && pagedSlot->y() < top + masonry->height());
        board.press(Qt::Key_PageUp);
        QTRY_COMPARE(masonry->property("contentY").toReal(), 0.0);
        QCOMPARE(board.selected(), QStringLiteral("1"));
        // Selecting a card out of view scrolls to it.
        board.press(Qt::Key_Home);
        QTRY_COMPARE(masonry->property("contentY").toReal(), 0.0);
        board.press(Qt::Key_0);
        board.press(Qt::Key_3);
        QTRY_VERIFY(masonry->property("contentY").toReal() > 0);

        const QString before = board.app->board()->selectedStationCode();
        board.press(Qt::Key_S);
        QTRY_VERIFY(board.app->board()->selectedStationCode() != before);
        board.press(Qt::Key_S, Qt::ShiftModifier);
        QTRY_COMPARE(board.app->board()->selectedStationCode(), before);
    }
};

QTEST_MAIN(TestKdsBoardKeysQml)
#include "tst_kds_board_keys_qml.moc"

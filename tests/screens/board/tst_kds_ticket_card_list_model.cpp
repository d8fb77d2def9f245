// The card list changes by difference: every ticket keeps its row object (its card view-model) while
// others arrive, leave or move, the list is never reset, and the masonry deals cards by index modulo
// the column count, keeps them in their column afterwards, with the documented gaps and margin.

#include "board_fixture.h"

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using velta::KdsMasonrySlot;
using velta::KdsTicketCardInputs;
using velta::KdsTicketCardListModel;
using velta::KdsTicketCardViewModel;
using velta::testing::boardTicket;

namespace {

QList<KdsTicketCardInputs> cardsFor(const QStringList& ids) {
    QList<KdsTicketCardInputs> cards;
    for (const QString& id : ids) {
        KdsTicketCardInputs card;
        card.order = boardTicket(id);
        card.now = velta::testing::boardTime(12, 5);
        cards.append(card);
    }
    return cards;
}

QStringList ids(const QString& spaced) {
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Row objects by id, to check that a ticket keeps its own across changes.
QHash<QString, KdsTicketCardViewModel*> viewModels(const KdsTicketCardListModel& model) {
    QHash<QString, KdsTicketCardViewModel*> byId;
    for (const QString& id : model.orderIds()) {
        byId.insert(id, model.viewModelFor(id));
    }
    return byId;
}

// The columns as "a d / b e / c", each in its order from the top.
QString columnsOf(const KdsTicketCardListModel& model) {
    QList<QStringList> columns(model.columnCount());
    QList<QList<int>> positions(model.columnCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        const KdsMasonrySlot slot = model.slotAt(row);
        columns[slot.column].append(model.orderIdAt(row));
        positions[slot.column].append(slot.position);
    }
    QStringList texts;
    for (int c = 0; c < columns.size(); ++c) {
        // Places within a column follow the board order and leave no hole.
        for (int p = 0; p < positions.at(c).size(); ++p) {
            if (positions.at(c).at(p) != p) {
                return QStringLiteral("bad position in column %1").arg(c);
            }
        }
        texts.append(columns.at(c).join(QLatin1Char(' ')));
    }
    return texts.join(QStringLiteral(" / "));
}

// Six 200-pixel cards "a".."f" in one column (tops 12, 222, 432, 642, 852, 1062) under a 450-pixel
// viewport at the top; the content ends at 1274.
void oneColumnOfSix(KdsTicketCardListModel& model) {
    model.setBoardWidth(390);
    model.setCards(cardsFor(ids("a b c d e f")));
    for (const QString& id : ids("a b c d e f")) {
        model.setCardHeight(id, 200);
    }
    model.setViewportHeight(450);
}

} // namespace

class TestKdsTicketCardListModel : public QObject {
    Q_OBJECT

private slots:
    void changesByDifference_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");

        QTest::newRow("steady") << "a b c"
                                << "a b c" << 0 << 0 << 0;
        QTest::newRow("arrival at the end") << "a b c"
                                            << "a b c d" << 1 << 0 << 0;
        QTest::newRow("void notice on top") << "a b c"
                                            << "v a b c" << 1 << 0 << 0;
        QTest::newRow("one bumped away") << "a b c d"
                                         << "a c d" << 0 << 1 << 0;
        QTest::newRow("reordered") << "a b c d"
                                   << "d a b c" << 0 << 0 << 1;
        QTest::newRow("swap") << "a b c"
                              << "a c b" << 0 << 0 << 1;
        QTest::newRow("everything at once") << "a b c d e"
                                            << "e x c a" << 1 << 2 << 2;
        QTest::newRow("emptied") << "a b"
                                 << "" << 0 << 2 << 0;
        QTest::newRow("filled") << ""
                                << "a b" << 2 << 0 << 0;
    }

    void changesByDifference() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);

        KdsTicketCardListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setBoardWidth(1000);
        model.setCards(cardsFor(ids(before)));
        const QHash<QString, KdsTicketCardViewModel*> kept = viewModels(model);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layoutResets(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        model.setCards(cardsFor(ids(after)));

        QCOMPARE(model.orderIds(), ids(after));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layoutResets.size(), 0);
        QCOMPARE(inserts.size(), inserted);
        QCOMPARE(removals.size(), removed);
        QCOMPARE(moves.size(), moved);
        for (const QString& id : model.orderIds()) {
            KdsTicketCardViewModel* viewModel = model.viewModelFor(id);
            QVERIFY(viewModel != nullptr);
            QCOMPARE(viewModel->orderId(), id);
            if (kept.contains(id)) {
                QCOMPARE(viewModel, kept.value(id));
            }
            const QModelIndex index = model.index(model.rowOf(id));
            QCOMPARE(index.data(KdsTicketCardListModel::OrderIdRole).toString(), id);
            QCOMPARE(index.data(KdsTicketCardListModel::ViewModelRole).value<KdsTicketCardViewModel*>(),
                     viewModel);
        }
    }

    void aTicketSeenTwiceKeepsItsFirstPlace() {
        KdsTicketCardListModel model;
        model.setCards(cardsFor(ids("a b a c")));
        QCOMPARE(model.orderIds(), ids("a b c"));
    }

    void aSteadyTickAnnouncesNoRowChange() {
        KdsTicketCardListModel model;
        model.setBoardWidth(1000);
        model.setCards(cardsFor(ids("a b c d")));
        model.setCardHeight(QStringLiteral("a"), 200);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy geometry(&model, &KdsTicketCardListModel::geometryChanged);
        QList<KdsTicketCardInputs> next = cardsFor(ids("a b c d"));
        for (KdsTicketCardInputs& card : next) {
            card.now = velta::testing::boardTime(12, 5, 1);
        }
        model.setCards(next);
        // The cards' own view-models carry the new time; no row moves or changes place.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(geometry.size(), 0);
        QCOMPARE(model.viewModelFor(QStringLiteral("a"))->timerText(), QStringLiteral("05:01"));
    }

    // Nine tickets on a 1000-pixel board: three columns, dealt 1 4 7 / 2 5 8 / 3 6 9.
    void dealsByIndexModuloColumns() {
        KdsTicketCardListModel model;
        model.setBoardWidth(1000);
        model.setCards(cardsFor(ids("1 2 3 4 5 6 7 8 9")));
        QCOMPARE(model.columnCount(), 3);
        const qreal width = (1000 - 2 * 12 - 2 * 10) / 3.0;
        QCOMPARE(model.columnWidth(), width);
        const QList<QStringList> columns = {ids("1 4 7"), ids("2 5 8"), ids("3 6 9")};
        for (int c = 0; c < columns.size(); ++c) {
            for (int p = 0; p < columns.at(c).size(); ++p) {
                const KdsMasonrySlot slot = model.slotAt(model.rowOf(columns.at(c).at(p)));
                QCOMPARE(slot.column, c);
                QCOMPARE(slot.position, p);
                QCOMPARE(slot.x, 12 + c * (width + 10));
                QCOMPARE(slot.width, width);
            }
        }
    }

    // Once dealt, a card keeps its column: serving a ticket moves only the cards below it in its own
    // column; new cards fill the column with the fewest cards; a column left two cards short takes the
    // newest card of a fuller one.
    void keepsCardsInTheirColumns_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("moved"); // the cards whose rectangle changed

        QTest::newRow("top ticket served") << "1 2 3 4 5 6 7 8 9"
                                           << "2 3 4 5 6 7 8 9"
                                           << "4 7 / 2 5 8 / 3 6 9"
                                           << "4 7";
        QTest::newRow("a new one, short column") << "2 3 4 5 6 7 8 9"
                                                 << "2 3 4 5 6 7 8 9 10"
                                                 << "2 5 8 / 3 6 9 / 4 7 10"
                                                 << "10";
        QTest::newRow("one served in the middle") << "1 2 3 4 5 6 7 8 9"
                                                  << "1 2 3 4 6 7 8 9"
                                                  << "1 4 7 / 2 8 / 3 6 9"
                                                  << "8";
        QTest::newRow("a column two short") << "1 2 3 4 5 6 7 8 9"
                                            << "2 3 5 6 7 8 9"
                                            << "7 9 / 2 5 8 / 3 6"
                                            << "7 9";
        QTest::newRow("void notice on top") << "1 2 3 4 5 6"
                                            << "v 1 2 3 4 5 6"
                                            << "v 1 4 / 2 5 / 3 6"
                                            << "v 1 4";
        QTest::newRow("emptied, then refilled") << "1 2 3 4"
                                                << "5 6 7 8"
                                                << "5 8 / 6 / 7"
                                                << "5 6 7 8";
    }

    void keepsCardsInTheirColumns() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, columns);
        QFETCH(QString, moved);

        KdsTicketCardListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setBoardWidth(1000); // three columns
        model.setCards(cardsFor(ids(before)));
        QHash<QString, KdsMasonrySlot> slotsBefore;
        for (const QString& id : model.orderIds()) {
            slotsBefore.insert(id, model.slotAt(model.rowOf(id)));
        }
        model.setCards(cardsFor(ids(after)));

        QCOMPARE(columnsOf(model), columns);
        QStringList changed;
        for (const QString& id : model.orderIds()) {
            if (!slotsBefore.contains(id) || slotsBefore.value(id) != model.slotAt(model.rowOf(id))) {
                changed.append(id);
            }
        }
        QCOMPARE(changed, ids(moved));
    }

    // A station change or a new column count deals the board again from the first card.
    void dealsAfreshWhenAskedOrResized() {
        KdsTicketCardListModel model;
        model.setBoardWidth(1000);
        model.setCards(cardsFor(ids("1 2 3 4 5 6 7")));
        model.setCards(cardsFor(ids("2 3 4 5 6 7")));
        QCOMPARE(columnsOf(model), QStringLiteral("4 7 / 2 5 / 3 6"));

        model.setCards(cardsFor(ids("2 3 4 5 6 7")), KdsTicketCardListModel::Deal::fresh);
        QCOMPARE(columnsOf(model), QStringLiteral("2 5 / 3 6 / 4 7"));

        model.setCards(cardsFor(ids("3 4 5 6 7")));
        QCOMPARE(columnsOf(model), QStringLiteral("5 / 3 6 / 4 7"));
        model.setBoardWidth(600); // two columns
        QCOMPARE(columnsOf(model), QStringLiteral("3 5 7 / 4 6"));
    }

    // A card not drawn yet counts with the estimate of what it shows now: new lines make its slot
    // taller and move the card below it; a measured card keeps its measured height.
    void undrawnCardFollowsItsLines() {
        KdsTicketCardListModel model;
        model.setBoardWidth(390); // one column
        QList<KdsTicketCardInputs> cards = cardsFor(ids("a b"));
        model.setCards(cards);
        const qreal before = model.heightAt(0);
        const qreal belowBefore = model.slotAt(1).y;
        for (int i = 0; i < 3; ++i) {
            velta::KitchenOrderItem line;
            line.id = QStringLiteral("a-%1").arg(i);
            line.productLabel = QStringLiteral("Plat");
            cards[0].order.items.append(line);
        }
        model.setCards(cards);
        QCOMPARE(model.heightAt(0), KdsTicketCardListModel::estimatedHeight(cards.at(0)));
        QVERIFY(model.heightAt(0) > before);
        QCOMPARE(model.slotAt(1).y, belowBefore + model.heightAt(0) - before);

        model.setCardHeight(QStringLiteral("a"), 90);
        cards[0].order.items.removeLast();
        model.setCards(cards);
        QCOMPARE(model.heightAt(0), 90.0);
    }

    // Columns stack their own cards 10 pixels apart and keep their own heights.
    void columnsStackTheirOwnHeights() {
        KdsTicketCardListModel model;
        model.setBoardWidth(600); // two columns
        model.setCards(cardsFor(ids("a b c d e")));
        QSignalSpy geometry(&model, &KdsTicketCardListModel::geometryChanged);
        model.setCardHeight(QStringLiteral("a"), 300);
        model.setCardHeight(QStringLiteral("b"), 100);
        model.setCardHeight(QStringLiteral("c"), 50);
        model.setCardHeight(QStringLiteral("d"), 70);
        model.setCardHeight(QStringLiteral("e"), 40);

        auto y = [&](const char* id) { return model.slotAt(model.rowOf(QString::fromLatin1(id))).y; };
        QCOMPARE(y("a"), 12.0);
        QCOMPARE(y("b"), 12.0);
        QCOMPARE(y("c"), 12.0 + 300 + 10);
        QCOMPARE(y("d"), 12.0 + 100 + 10);
        QCOMPARE(y("e"), 12.0 + 300 + 10 + 50 + 10);
        // Tallest column: 300 + 50 + 40 and two gaps, with the margin above and below.
        QCOMPARE(model.contentHeight(), 12.0 + 300 + 10 + 50 + 10 + 40 + 12);
        QVERIFY(geometry.size() > 0);

        // The card above grows: only the cards below it in its column move, announced at once with
        // the roles that moved (height and y), never the columns.
        QHash<QString, KdsMasonrySlot> before;
        for (const QString& id : model.orderIds()) {
            before.insert(id, model.slotAt(model.rowOf(id)));
        }
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setCardHeight(QStringLiteral("b"), 160);
        QCOMPARE(y("d"), 12.0 + 160 + 10);
        QCOMPARE(y("c"), 12.0 + 300 + 10);
        QStringList moved;
        for (const QString& id : model.orderIds()) {
            if (model.slotAt(model.rowOf(id)) != before.value(id)) {
                moved.append(id);
            }
        }
        QCOMPARE(moved, ids("b d"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), model.rowOf(QStringLiteral("b")));
        QCOMPARE(changes.at(0).at(1).toModelIndex().row(), model.rowOf(QStringLiteral("d")));
        QCOMPARE(changes.at(0).at(2).value<QList<int>>(),
                 (QList<int>{KdsTicketCardListModel::CardYRole, KdsTicketCardListModel::CardHeightRole}));
    }

    void widthDecidesTheColumns_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("phone") << 390.0 << 1;
        QTest::newRow("700") << 700.0 << 2;
        QTest::newRow("1280") << 1280.0 << 4;
        QTest::newRow("1680") << 1680.0 << 5;
    }

    void widthDecidesTheColumns() {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        KdsTicketCardListModel model;
        model.setCards(cardsFor(ids("a b c d e f")));
        model.setBoardWidth(width);
        QCOMPARE(model.columnCount(), columns);
        QCOMPARE(model.slotAt(model.rowOf(QStringLiteral("f"))).column, 5 % columns);
    }

    // Cards within one viewport height above or below the visible part are drawn, the rest not; a card
    // not drawn yet counts with an estimate that grows with its lines.
    void drawsOnlyNearTheViewport() {
        KdsTicketCardListModel model;
        model.setBoardWidth(390); // one column: each card sits below the previous one
        QList<KdsTicketCardInputs> cards = cardsFor(ids("a b c d e f g h"));
        cards[1].order.items = {velta::testing::line(velta::KitchenStation::bar),
                                velta::testing::line(velta::KitchenStation::bar)};
        model.setCards(cards);
        QVERIFY(KdsTicketCardListModel::estimatedHeight(cards.at(1)) >
                KdsTicketCardListModel::estimatedHeight(cards.at(0)));
        // A card draws a bounded number of lines, and is counted so before it is drawn.
        KdsTicketCardInputs huge = cards.at(0);
        KdsTicketCardInputs justOver = cards.at(0);
        for (int i = 0; i < 10000; ++i) {
            huge.order.items.append(velta::testing::line(velta::KitchenStation::bar));
        }
        justOver.order.items = huge.order.items.mid(0, velta::kKdsCardLineLimit + 1);
        QCOMPARE(KdsTicketCardListModel::estimatedHeight(huge),
                 KdsTicketCardListModel::estimatedHeight(justOver));
        for (const QString& id : ids("a b c d e f g h")) {
            model.setCardHeight(id, 200);
        }
        // Card i spans 12 + 210 i to 212 + 210 i; the drawn band is 300 above and below the viewport.
        model.setViewportHeight(300);
        auto drawn = [&] {
            QStringList shown;
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.isInView(row)) {
                    shown.append(model.orderIdAt(row));
                }
            }
            return shown;
        };
        QCOMPARE(drawn(), ids("a b c"));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setViewportTop(900);
        // A scroll takes effect on the next loop turn.
        QCOMPARE(drawn(), ids("a b c"));
        QTRY_COMPARE(drawn(), ids("c d e f g h"));
        QVERIFY(changes.size() > 0);
        QCOMPARE(
            model.index(model.rowOf(QStringLiteral("e"))).data(KdsTicketCardListModel::InViewRole).toBool(),
            true);
    }

    // One column of 200-pixel cards, 210 apart from y 12, under a 450-pixel viewport: which cards
    // count as on screen (at least 120 pixels, or all of a shorter card, in the viewport) and how
    // many lie wholly below the fold.
    void countsWhatLiesBelowTheFold_data() {
        QTest::addColumn<qreal>("top");
        QTest::addColumn<QStringList>("onScreen");
        QTest::addColumn<int>("below");
        QTest::addColumn<QString>("text");
        QTest::newRow("top") << 0.0 << ids("a b") << 3 << "+3 tickets ↓"; // c shows 18 px only
        QTest::newRow("a 110 px, c 120 px") << 102.0 << ids("b c") << 3 << "+3 tickets ↓";
        QTest::newRow("one left below") << 600.0 << ids("d e") << 1 << "+1 ticket ↓";
        QTest::newRow("bottom") << 824.0 << ids("e f") << 0 << "";
    }

    void countsWhatLiesBelowTheFold() {
        QFETCH(qreal, top);
        QFETCH(QStringList, onScreen);
        QFETCH(int, below);
        QFETCH(QString, text);
        KdsTicketCardListModel model;
        oneColumnOfSix(model);
        model.setViewportTop(top);
        auto shown = [&] {
            QStringList ids;
            for (const QString& id : model.orderIds()) {
                if (model.isOnScreen(id)) {
                    ids.append(id);
                }
            }
            return ids;
        };
        QTRY_COMPARE(shown(), onScreen);
        QCOMPARE(model.belowFoldCount(), below);
        QCOMPARE(model.belowFoldText(), text);
    }

    // A new ticket out of sight counts until its card has been on screen; the pill's scroll brings
    // the first of them (in board order) to the top, within the content.
    void newTicketsOutOfSightUntilSeen() {
        KdsTicketCardListModel model;
        oneColumnOfSix(model);
        QSignalSpy fold(&model, &KdsTicketCardListModel::foldChanged);
        model.markArrived(QStringLiteral("a")); // on screen already: seen at once
        QCOMPARE(model.unseenNewCount(), 0);
        model.markArrived(QStringLiteral("f"));
        QCOMPARE(model.unseenNewCount(), 1);
        QCOMPARE(model.unseenNewText(), QStringLiteral("↓ 1 nouveau ticket"));
        model.markArrived(QStringLiteral("d"));
        QCOMPARE(model.unseenNewCount(), 2);
        QCOMPARE(model.unseenNewText(), QStringLiteral("↓ 2 nouveaux tickets"));
        QVERIFY(fold.size() >= 2);
        QCOMPARE(model.firstUnseenScrollTop(), 642.0 - 12); // d's top, less the margin

        // d seen, f not yet: one left.
        model.setViewportTop(model.firstUnseenScrollTop());
        QTRY_COMPARE(model.unseenNewCount(), 1);
        QVERIFY(!model.isUnseen(QStringLiteral("d")));
        // Scrolling back up does not make d new again; f is brought in within the content.
        model.setViewportTop(0);
        QTRY_VERIFY(model.isOnScreen(QStringLiteral("a")));
        QCOMPARE(model.unseenNewCount(), 1);
        QCOMPARE(model.firstUnseenScrollTop(), 824.0); // the content ends at 1274
        model.setViewportTop(824);
        QTRY_COMPARE(model.unseenNewCount(), 0);
        QCOMPARE(model.unseenNewText(), QString());
    }

    // The pill points the way its tap scrolls: to the first unseen new ticket in board order, above the
    // viewport or below it.
    void pillPointsToTheFirstUnseenTicket_data() {
        QTest::addColumn<qreal>("viewportTop");
        QTest::addColumn<QStringList>("arrived");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("scrollTop");
        QTest::addColumn<QString>("first");
        // Viewport at the top: a and b on screen; d, e and f below.
        QTest::newRow("below") << 0.0 << ids("d") << QStringLiteral("↓ 1 nouveau ticket") << 642.0 - 12
                               << QStringLiteral("d");
        // Viewport at the bottom (824): e and f on screen; a and b above.
        QTest::newRow("above") << 824.0 << ids("b") << QStringLiteral("↑ 1 nouveau ticket") << 222.0 - 12
                               << QStringLiteral("b");
        QTest::newRow("above, several")
            << 824.0 << ids("b a") << QStringLiteral("↑ 2 nouveaux tickets") << 0.0 << QStringLiteral("a");
        // Viewport in the middle (432): c and d on screen, a above and f below; a comes first.
        QTest::newRow("both") << 432.0 << ids("f a") << QStringLiteral("↑ 2 nouveaux tickets") << 0.0
                              << QStringLiteral("a");
    }

    void pillPointsToTheFirstUnseenTicket() {
        QFETCH(qreal, viewportTop);
        QFETCH(QStringList, arrived);
        QFETCH(QString, text);
        QFETCH(qreal, scrollTop);
        QFETCH(QString, first);
        KdsTicketCardListModel model;
        oneColumnOfSix(model);
        model.setViewportTop(viewportTop);
        const QString outOfSight = viewportTop > 0 ? QStringLiteral("a") : QStringLiteral("f");
        QTRY_VERIFY(!model.isOnScreen(outOfSight));
        for (const QString& id : arrived) {
            model.markArrived(id);
        }
        QCOMPARE(model.unseenNewText(), text);
        QCOMPARE(model.unseenNewAbove(), text.startsWith(QStringLiteral("↑")));
        QCOMPARE(model.firstUnseenScrollTop(), scrollTop);

        // The tap brings the first one in; with one left on the other side the arrow turns.
        model.setViewportTop(scrollTop);
        QTRY_VERIFY(!model.isUnseen(first));
        if (QTest::currentDataTag() == QLatin1String("both")) {
            QCOMPARE(model.unseenNewCount(), 1);
            QCOMPARE(model.unseenNewText(), QStringLiteral("↓ 1 nouveau ticket"));
            QVERIFY(!model.unseenNewAbove());
        }
    }

    // The cards in the viewport are wanted for the next frame, the ones drawn ahead of a scroll may
    // follow; the first screen is complete once every card in the viewport reported its height.
    void viewportCardsComeFirst() {
        KdsTicketCardListModel model;
        oneColumnOfSix(model);
        auto rowsWhere = [&](auto test) {
            QStringList found;
            for (int row = 0; row < model.rowCount(); ++row) {
                if (test(row)) {
                    found.append(model.orderIdAt(row));
                }
            }
            return found;
        };
        auto inViewport = [&](int row) { return model.isInViewport(row); };
        QCOMPARE(rowsWhere(inViewport), ids("a b c")); // c starts at 432, within the 450 pixels
        QCOMPARE(rowsWhere([&](int row) { return model.isInView(row); }), ids("a b c d e"));
        QCOMPARE(model.index(0).data(KdsTicketCardListModel::InViewportRole).toBool(), true);
        QVERIFY(model.viewportDrawn());

        // A new card at the top has not reported its height yet: the first screen is not complete.
        model.setCards(cardsFor(ids("n a b c d e f")));
        QCOMPARE(rowsWhere(inViewport).first(), QStringLiteral("n"));
        QVERIFY(!model.viewportDrawn());
        model.setCardHeight(QStringLiteral("n"), 200);
        QVERIFY(model.viewportDrawn());

        // A scroll moves the viewport's cards on the next loop turn; a card never measured below.
        model.setCards(cardsFor(ids("n a b c d e f g")));
        QVERIFY(model.viewportDrawn()); // g, at 1482, lies far below
        model.setViewportTop(1300);
        QTRY_COMPARE(rowsWhere(inViewport), ids("f g"));
        QVERIFY(!model.viewportDrawn());
    }

    // A new ticket that leaves before it is seen stops counting; without a viewport there is no fold.
    void newTicketsLeavingOrWithoutAView() {
        KdsTicketCardListModel model;
        oneColumnOfSix(model);
        model.markArrived(QStringLiteral("f"));
        QCOMPARE(model.unseenNewCount(), 1);
        model.setCards(cardsFor(ids("a b c d e")));
        QCOMPARE(model.unseenNewCount(), 0);
        model.setCards(cardsFor(ids("a b c d e f")));
        QCOMPARE(model.unseenNewCount(), 0); // back, but it did not arrive again

        KdsTicketCardListModel headless;
        headless.setBoardWidth(390);
        headless.setCards(cardsFor(ids("a b c d e f")));
        headless.markArrived(QStringLiteral("f"));
        QCOMPARE(headless.unseenNewCount(), 0);
        QCOMPARE(headless.belowFoldCount(), 0);
        QVERIFY(headless.isOnScreen(QStringLiteral("f")));
    }

    // The marks laid over slots reach the rows by id, newly inserted rows included, and are
    // announced only for the rows whose marks changed.
    void slotMarksFollowTheirTickets() {
        KdsTicketCardListModel model;
        model.setBoardWidth(390);
        model.setCards(cardsFor(ids("a b c")));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        velta::KdsSlotMarks ghost;
        ghost.ghost = true;
        ghost.ghostText = QStringLiteral("Ticket #b servi.");
        velta::KdsSlotMarks guarded;
        guarded.tapGuarded = true;
        model.setSlotMarks({{QStringLiteral("b"), ghost}, {QStringLiteral("d"), guarded}});
        QCOMPARE(changes.size(), 1);
        const QModelIndex b = model.index(model.rowOf(QStringLiteral("b")));
        QVERIFY(b.data(KdsTicketCardListModel::GhostRole).toBool());
        QCOMPARE(b.data(KdsTicketCardListModel::GhostTextRole).toString(),
                 QStringLiteral("Ticket #b servi."));
        // The ghost keeps its drawn height whatever its card reports next: c below it stays put.
        model.setCardHeight(QStringLiteral("b"), 300);
        const qreal cY = model.slotAt(model.rowOf(QStringLiteral("c"))).y;
        model.setCardHeight(QStringLiteral("b"), 120);
        QCOMPARE(model.heightAt(model.rowOf(QStringLiteral("b"))), 300.0);
        QCOMPARE(model.slotAt(model.rowOf(QStringLiteral("c"))).y, cY);
        model.setCards(cardsFor(ids("a b c d")));
        QVERIFY(model.index(model.rowOf(QStringLiteral("d")))
                    .data(KdsTicketCardListModel::TapGuardedRole)
                    .toBool());
        model.setSlotMarks({});
        QVERIFY(!model.slotMarksAt(model.rowOf(QStringLiteral("b"))).ghost);
        QVERIFY(!model.slotMarksAt(model.rowOf(QStringLiteral("d"))).tapGuarded);
    }

    // A ticket leaving takes its view-model with it, but only after the card showing it is gone.
    void removedViewModelOutlivesTheRemoval() {
        KdsTicketCardListModel model;
        model.setCards(cardsFor(ids("a b")));
        QPointer<KdsTicketCardViewModel> leaving = model.viewModelFor(QStringLiteral("a"));
        bool aliveDuringRemoval = false;
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&] { aliveDuringRemoval = !leaving.isNull(); });
        model.setCards(cardsFor(ids("b")));
        QVERIFY(aliveDuringRemoval);
        QTRY_VERIFY(leaving.isNull());
    }
};

QTEST_MAIN(TestKdsTicketCardListModel)
#include "tst_kds_ticket_card_list_model.moc"

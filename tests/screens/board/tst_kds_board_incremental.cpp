// What one client change costs the board: a change to one ticket updates that ticket's card and the
// counts around the board (header, all-day bar) and no other card; serving a ticket moves only the
// cards of its own column; another station's board, or a snapshot, is dealt afresh.

#include "board_fixture.h"

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using velta::AllDayProductionItem;
using velta::KdsBoardScreen;
using velta::KdsMasonrySlot;
using velta::KdsTicketCardListModel;
using velta::KdsTicketCardViewModel;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::testing::BoardFixture;
using velta::testing::BoardLine;
using velta::testing::boardTicket;
using velta::testing::boardTime;

namespace {

const KdsBoardScreen::Timings kTimings{.clockInterval = 1h, .highlightDuration = 1h};

// Ticket n: two lines of the hot kitchen ("Plat n" × 1 and "Frites" × 2), created n minutes after noon.
KitchenOrder ticket(int n) {
    const QString id = QString::number(n);
    return boardTicket(id,
                       {{.id = id + QStringLiteral("-a"), .label = QStringLiteral("Plat %1").arg(n)},
                        {.id = id + QStringLiteral("-b"), .label = QStringLiteral("Frites"), .quantity = 2}},
                       KitchenStatus::pending, boardTime(12, 0).addSecs(60 * n));
}

QList<KitchenOrder> tickets(int count) {
    QList<KitchenOrder> orders;
    for (int n = 1; n <= count; ++n) {
        orders.append(ticket(n));
    }
    return orders;
}

// Every signal a card's view-model gives its card, counted per ticket.
struct CardSpies {
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;

    explicit CardSpies(const KdsTicketCardListModel& cards) {
        for (const QString& id : cards.orderIds()) {
            KdsTicketCardViewModel* card = cards.viewModelFor(id);
            spies.emplace_back(id, std::make_unique<QSignalSpy>(card, &KdsTicketCardViewModel::changed));
            spies.emplace_back(id,
                               std::make_unique<QSignalSpy>(card, &KdsTicketCardViewModel::sectionsChanged));
            spies.emplace_back(id, std::make_unique<QSignalSpy>(card, &KdsTicketCardViewModel::timerChanged));
        }
    }

    QStringList signalled() const {
        QStringList ids;
        for (const auto& [id, spy] : spies) {
            if (spy->count() > 0 && !ids.contains(id)) {
                ids.append(id);
            }
        }
        return ids;
    }
};

QString columnsOf(const KdsTicketCardListModel& cards) {
    QList<QStringList> columns(cards.columnCount());
    for (int row = 0; row < cards.rowCount(); ++row) {
        columns[cards.slotAt(row).column].append(cards.orderIdAt(row));
    }
    QStringList texts;
    for (const QStringList& column : columns) {
        texts.append(column.join(QLatin1Char(' ')));
    }
    return texts.join(QStringLiteral(" / "));
}

double allDayQuantity(const KdsBoardScreen& screen, const QString& label) {
    for (const AllDayProductionItem& item : screen.allDayItems()) {
        if (item.label == label) {
            return item.quantity;
        }
    }
    return 0;
}

} // namespace

class TestKdsBoardIncremental : public QObject {
    Q_OBJECT

private slots:
    // One ticket changes among six: its card follows, the other five cards hear nothing, and the
    // board's totals are those of the new state.
    void oneTicketChangeUpdatesOnlyItsCard_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("ready");
        QTest::addColumn<double>("frites");
        QTest::newRow("a line ticked") << "tick" << 0 << 10.0;
        QTest::newRow("a line added") << "add" << 0 << 15.0;
        QTest::newRow("the ticket ready") << "ready" << 1 << 10.0;
    }

    void oneTicketChangeUpdatesOnlyItsCard() {
        QFETCH(QString, change);
        QFETCH(int, ready);
        QFETCH(double, frites);
        BoardFixture f;
        f.setOrders(tickets(6));
        KdsBoardScreen* screen = f.showBoard(kTimings);
        screen->cards()->setBoardWidth(1000);
        QCOMPARE(allDayQuantity(*screen, QStringLiteral("Frites")), 12.0);
        const QString headerCount = screen->header()->ticketCountText();
        CardSpies spies(*screen->cards());

        QList<KitchenOrder> orders = tickets(6);
        KitchenOrder& changed = orders[3]; // ticket 4
        if (change == QLatin1String("tick")) {
            changed.items[1].status = KitchenStatus::ready;
        } else if (change == QLatin1String("add")) {
            velta::KitchenOrderItem more = changed.items.at(1);
            more.id = QStringLiteral("4-c");
            more.quantity = 3;
            changed.items.append(more);
        } else {
            changed.status = KitchenStatus::ready;
            for (velta::KitchenOrderItem& line : changed.items) {
                line.status = KitchenStatus::ready;
            }
        }
        f.setOrders(orders);

        QCOMPARE(spies.signalled(), QStringList{QStringLiteral("4")});
        QCOMPARE(screen->visibleCount(), 6);
        QCOMPARE(screen->readyTicketCount(), ready);
        QCOMPARE(screen->header()->ticketCountText(), headerCount);
        QCOMPARE(allDayQuantity(*screen, QStringLiteral("Frites")), frites);
        QCOMPARE(allDayQuantity(*screen, QStringLiteral("Plat 4")),
                 change == QLatin1String("ready") ? 0.0 : 1.0);
    }

    // Serving the oldest ticket moves the cards below it in its column, and no card of another column;
    // the next new ticket fills the column left short.
    void servingATicketMovesOnlyItsColumn() {
        BoardFixture f;
        f.setOrders(tickets(9));
        KdsBoardScreen* screen = f.showBoard(kTimings);
        KdsTicketCardListModel* cards = screen->cards();
        cards->setBoardWidth(1000); // three columns
        QCOMPARE(columnsOf(*cards), QStringLiteral("1 4 7 / 2 5 8 / 3 6 9"));
        QHash<QString, KdsMasonrySlot> before;
        for (const QString& id : cards->orderIds()) {
            before.insert(id, cards->slotAt(cards->rowOf(id)));
        }

        QList<KitchenOrder> orders = tickets(9);
        orders[0].status = KitchenStatus::served;
        f.setOrders(orders);
        QCOMPARE(columnsOf(*cards), QStringLiteral("4 7 / 2 5 8 / 3 6 9"));
        QStringList moved;
        for (const QString& id : cards->orderIds()) {
            if (cards->slotAt(cards->rowOf(id)) != before.value(id)) {
                moved.append(id);
            }
        }
        QCOMPARE(moved, (QStringList{QStringLiteral("4"), QStringLiteral("7")}));
        QCOMPARE(screen->activeCount(), 8);

        orders.append(ticket(10));
        f.setOrders(orders);
        QCOMPARE(columnsOf(*cards), QStringLiteral("4 7 10 / 2 5 8 / 3 6 9"));
    }

    // A station change shows another board: it is dealt from its first card again.
    void anotherStationIsDealtAfresh() {
        BoardFixture f;
        QList<KitchenOrder> orders = tickets(7);
        orders[0].status = KitchenStatus::served;
        f.setOrders(tickets(7));
        KdsBoardScreen* screen = f.showBoard(kTimings);
        KdsTicketCardListModel* cards = screen->cards();
        cards->setBoardWidth(1000);
        f.setOrders(orders);
        QCOMPARE(columnsOf(*cards), QStringLiteral("4 7 / 2 5 / 3 6"));

        f.setStation(QStringLiteral("hot_kitchen"));
        QCOMPARE(screen->selectedStation(), KitchenStation::hotKitchen);
        QCOMPARE(columnsOf(*cards), QStringLiteral("2 5 / 3 6 / 4 7"));
    }

    // A snapshot from the register is a new board as well: the columns a live change left are dealt
    // again from the first card. A rebuild without a new snapshot keeps them.
    void aSnapshotIsDealtAfresh() {
        BoardFixture f;
        QVERIFY(f.startMaster());
        QList<KitchenOrder> orders = tickets(7);
        f.setOrders(orders);
        KdsBoardScreen* screen = f.showBoard(kTimings);
        KdsTicketCardListModel* cards = screen->cards();
        cards->setBoardWidth(1000);
        orders[0].status = KitchenStatus::served;
        f.setOrders(orders);
        QCOMPARE(columnsOf(*cards), QStringLiteral("4 7 / 2 5 / 3 6"));
        screen->rebuild();
        QCOMPARE(columnsOf(*cards), QStringLiteral("4 7 / 2 5 / 3 6"));

        // The register holds the same tickets; the snapshot comes over the network.
        f.now = f.now.addSecs(30);
        const int rebuilds = screen->rebuildCount();
        screen->resync();
        QTRY_VERIFY(f.client->lastSnapshotAt().has_value());
        QTRY_VERIFY(screen->rebuildCount() > rebuilds && !screen->rebuildPending());
        QCOMPARE(columnsOf(*cards), QStringLiteral("2 5 / 3 6 / 4 7"));
        QCOMPARE(screen->activeCount(), 6);

        // Live changes after it keep the new columns.
        orders[1].status = KitchenStatus::served;
        f.setOrders(orders);
        QCOMPARE(columnsOf(*cards), QStringLiteral("5 / 3 6 / 4 7"));
    }
};

QTEST_MAIN(TestKdsBoardIncremental)
#include "tst_kds_board_incremental.moc"

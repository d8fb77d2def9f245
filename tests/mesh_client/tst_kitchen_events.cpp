// Kitchen ticket events: what each payload does to the stored tickets, to the ready tables and to the
// two ticket streams, and the board's two views. The tickets are driven on their own, except for the
// new ticket, which goes through the client to show what it publishes and that it does so on a later
// loop turn.
//
// Every table row starts from the same small service (below) and describes the whole list afterwards
// as "id=status{line=status,...}|..." so a change to a ticket that should have stayed is visible too.

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "mesh_client/store/kitchen_tickets.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "support_json.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

using namespace velta;
using velta::testing::FakePlatform;
using velta::testing::sorted;

namespace {

namespace jr = json_readers;

// Noon in the machine's local time. It is what the injected clocks return, so a time stamped by
// the code under test can be compared for equality.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0));

KitchenOrderItem line(const QString& id, KitchenStation station, KitchenStatus status) {
    KitchenOrderItem item;
    item.id = id;
    item.station = station;
    item.status = status;
    return item;
}

KitchenOrder ticket(const QString& id, KitchenStatus status, QList<KitchenOrderItem> items,
                    std::optional<QString> tableId = std::nullopt,
                    std::optional<KitchenStation> station = std::nullopt) {
    KitchenOrder order;
    order.id = id;
    order.status = status;
    order.items = std::move(items);
    order.tableId = std::move(tableId);
    order.station = station;
    // Ten minutes before the clock, so a ticket stamped on arrival (12:00) can be told from one
    // that kept its creation time (11:50).
    order.createdAt = kNow.addSecs(-600);
    return order;
}

using S = KitchenStatus;
using St = KitchenStation;

// a: grill and bar lines, table " T1 ";   b: ready at table T2;
// c: a grill ticket whose line sits at the hot kitchen (the line default);   d: bar only, no table;
// e, " e ", e: the same ticket three times (two exact ids and one with blanks); no lines on the first.
// The line id s1 exists in c and in d.
QList<KitchenOrder> service() {
    // The positions matter: tests reach a, b and d by index 0, 1 and 3, and tickets appended to
    // these seven land at 7 and 8. A change here has to be carried into kA to kE and those
    // indexes.
    return {
        ticket("a", S::pending, {line("a1", St::grill, S::pending), line("a2", St::bar, S::pending)}, " T1 "),
        ticket("b", S::ready, {line("b1", St::hotKitchen, S::ready)}, "T2"),
        ticket("c", S::held, {line("s1", St::hotKitchen, S::preparing)}, std::nullopt, St::grill),
        ticket("d", S::preparing, {line("s1", St::bar, S::pending)}),
        ticket("e", S::pending, {}),
        ticket(" e ", S::held, {line("e1", St::hotKitchen, S::held)}),
        ticket("e", S::cancelled, {line("e2", St::dessert, S::cancelled)}),
    };
}

// These constants spell out what summary() gives for the service, one per letter, so a row writes
// out only the ticket it changes and reuses the others. kE covers three tickets, since the blanks
// in " e " are part of the text.
const QString kA = QStringLiteral("a=pending{a1=pending,a2=pending}");
const QString kB = QStringLiteral("b=ready{b1=ready}");
const QString kC = QStringLiteral("c=held{s1=preparing}");
const QString kD = QStringLiteral("d=preparing{s1=pending}");
const QString kE = QStringLiteral("e=pending{}| e =held{e1=held}|e=cancelled{e2=cancelled}");

// Joins with the same separator as summary(), so the parts of an expected list and the actual one
// line up.
QString list(std::initializer_list<QString> parts) {
    return QStringList(parts).join(QLatin1Char('|'));
}

// Must stay below the five constants it is built from: objects at namespace scope in one source
// file are initialised in the order they are defined.
const QString kUnchanged = list({kA, kB, kC, kD, kE});

// Shows order, ids with their blanks, and the statuses of tickets and lines. Tables, stations and
// times are not part of the text; tests that depend on those compare them separately.
QString summary(const QList<KitchenOrder>& orders) {
    QStringList tickets;
    for (const KitchenOrder& order : orders) {
        QStringList lines;
        for (const KitchenOrderItem& item : order.items) {
            lines.append(item.id + QLatin1Char('=') + name(item.status));
        }
        tickets.append(order.id + QLatin1Char('=') + name(order.status) + QLatin1Char('{') +
                       lines.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    return tickets.join(QLatin1Char('|'));
}

QStringList idsOf(const QSignalSpy& spy) {
    QStringList ids;
    for (const QList<QVariant>& call : spy) {
        // The ticket is the first argument of both signals, so one helper serves both spies.
        ids.append(call.at(0).value<KitchenOrder>().id);
    }
    return ids;
}

// A payload that is not a JSON object aborts the run. Otherwise a typing error in a row could pass
// for a payload that rightly changes nothing.
boost::json::object object(const char* json) {
    std::optional<boost::json::value> parsed = jr::parseJson(std::string_view(json));
    if (!parsed || !parsed->is_object()) {
        qFatal("bad fixture JSON: %s", json);
    }
    return parsed->as_object();
}

// A client holding the service, listening on both streams: what the client publishes, and when.
struct Kitchen {
    Kitchen()
        : client(fake.services, VeltaSatelliteClient::Timings{}, [] { return kNow; })
        , peer(client)
        , fresh(&client, &VeltaSatelliteClient::newKitchenOrder)
        , ready(&client, &VeltaSatelliteClient::orderReady) {
        // The peer writes straight into the client's state, so the setup runs no operation and
        // queues no publication. The table T9 belongs to no ticket of the service and must stay
        // ready throughout.
        peer.kitchenOrders() = service();
        peer.readyTableIds() = {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T9")};
    }
    // Publications go out on a later loop turn: none may have arrived while the operation ran.
    void deliver() {
        // The check comes before the posted events are sent; the other way round it could not tell
        // a queued signal from one emitted during the operation.
        QVERIFY(fresh.isEmpty() && ready.isEmpty());
        QCoreApplication::sendPostedEvents();
    }

    // Members are initialised in this order, whatever the constructor's list says: the client is
    // built from the fake's services, and the peer and the spies attach to the client. Destruction
    // runs backwards, so the spies go before the client they watch.
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client;
    VeltaSatelliteClientTestPeer peer;
    QSignalSpy fresh;
    QSignalSpy ready;
};

// Kept in sorted order, because it is compared with the result of sorted().
const QStringList kAllTables{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T9")};

// The tickets on their own, holding the service, with T1, T2 and T9 waiting for their food; what they
// publish is recorded as they publish it.
struct Tickets {
    explicit Tickets(QList<KitchenOrder> orders = service())
        : tickets([] { return kNow; }) {
        // Both callbacks capture this, so a Tickets object must stay where it was built; a copy
        // would go on recording into the original. They append during the call itself, so no event
        // loop turn is needed before "ready" or "fresh" is compared.
        tickets.setPublishers([this](KitchenOrder&& order) { fresh.append(order.id); },
                              [this](KitchenOrder&& order) { ready.append(order.id); });
        tickets.reset(std::move(orders));
        // The waiters' alert marks a table without touching a ticket; its own announcement is not a case.
        for (const QString& table : kAllTables) {
            tickets.applyWaiterTableReadyAlert(boost::json::object{{"table_id", jr::toJsonValue(table)}});
        }
        // "fresh" is not cleared, so a test that expects it empty also covers the loading of the
        // service above.
        ready.clear();
    }

    KitchenTickets tickets;
    QStringList fresh;
    QStringList ready;
};

} // namespace

// Each _data slot supplies the rows for the slot of the same name. The tests build a new Kitchen
// or Tickets on each run, so the rows are independent of one another and of their order.
class TstKitchenEvents : public QObject {
    Q_OBJECT

private slots:
    void newTicket_data();
    void newTicket();
    void bump_data();
    void bump();
    void toggle_data();
    void toggle();
    void recall_data();
    void recall();
    void replaceOrder_data();
    void replaceOrder();
    void preparationTimeOnlyForLinesMadeReady();
    void ticketWithoutCreationTimeIsTimedAtArrival();
    void deriveStatus_data();
    void deriveStatus();
    void viewsSplitAndOrderTickets();
    void viewsOrderByInstant_data();
    void viewsOrderByInstant();
    void failedParseLeavesTheListAndEarlierCopies();
};

// "published" is the new-ticket stream and "madeReady" the ready stream; both hold ticket ids in
// the order they were announced.
void TstKitchenEvents::newTicket_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("published");
    QTest::addColumn<QStringList>("madeReady");

    QTest::newRow("unknown id is appended and announced")
        << R"({"order": {"id": "n1", "items": [{"id": "n1a"}]}})"
        << list({kUnchanged, "n1=pending{n1a=pending}"}) << QStringList{"n1"} << QStringList{};
    // "order" holds a text here, so the id is read from the payload itself and "n9" is ignored.
    QTest::newRow("payload itself is the ticket when order is not an object")
        << R"({"order": "n9", "id": "n2", "status": "preparing"})" << list({kUnchanged, "n2=preparing{}"})
        << QStringList{"n2"} << QStringList{};
    QTest::newRow("arriving ready is announced on both streams")
        << R"({"order": {"id": "n3", "status": "ready"}})" << list({kUnchanged, "n3=ready{}"})
        << QStringList{"n3"} << QStringList{"n3"};
    // Ids are compared trimmed on this path, so "  a " finds "a", yet the ticket is stored with
    // the id as it was sent. The payload has no lines, and the two stored ones are carried over.
    QTest::newRow("known id with blanks replaces in place and keeps the stored lines")
        << R"({"order": {"id": "  a ", "status": "preparing"}})"
        << list({"  a =preparing{a1=pending,a2=pending}", kB, kC, kD, kE}) << QStringList{} << QStringList{};
    QTest::newRow("resent lines replace the stored ones")
        << R"({"order": {"id": "d", "status": "pending", "items": [{"id": "d9", "status": "held"}]}})"
        << list({kA, kB, kC, "d=pending{d9=held}", kE}) << QStringList{} << QStringList{};
    // What counts is the change from pending to ready. The ticket was already known, so the
    // new-ticket stream stays silent, and its lines are left pending because this path does not
    // touch them.
    QTest::newRow("becoming ready is announced once")
        << R"({"order": {"id": "a", "status": "ready"}})"
        << list({"a=ready{a1=pending,a2=pending}", kB, kC, kD, kE}) << QStringList{} << QStringList{"a"};
    QTest::newRow("already ready and sent again is not announced")
        << R"({"order": {"id": "b", "status": "ready", "table_id": "T2"}})" << kUnchanged << QStringList{}
        << QStringList{};
    // Trimmed, "e" matches all three tickets at positions 4 to 6. The first is replaced where it
    // stands and the other two go. The carried-over lines are those of the first, which has none,
    // so e1 and e2 disappear with their tickets.
    QTest::newRow("duplicates after the first position are dropped")
        << R"({"order": {"id": "e", "status": "preparing"}})" << list({kA, kB, kC, kD, "e=preparing{}"})
        << QStringList{} << QStringList{};
    QTest::newRow("blank id changes nothing")
        << R"({"order": {"id": "   ", "status": "ready"}})" << kUnchanged << QStringList{} << QStringList{};
    QTest::newRow("missing id changes nothing")
        << R"({"status": "ready"})" << kUnchanged << QStringList{} << QStringList{};
}

void TstKitchenEvents::newTicket() {
    QFETCH(QString, payload);
    QFETCH(QString, after);
    QFETCH(QStringList, published);
    QFETCH(QStringList, madeReady);

    Kitchen k;
    // The temporary byte array lives until the end of this full expression, so the pointer handed
    // to object() stays valid while it parses.
    k.peer.applyKitchenOrderNew(object(payload.toUtf8().constData()));
    // The list is compared before deliver(): the stored tickets change at once, and only the
    // announcements wait for the event loop.
    QCOMPARE(summary(k.client.kitchenOrders()), after);
    k.deliver();
    QCOMPARE(idsOf(k.fresh), published);
    QCOMPARE(idsOf(k.ready), madeReady);
    // A new or resent ticket leaves the ready tables as they were, even the one that arrives
    // ready.
    QCOMPARE(sorted(k.client.readyTableIds()), kAllTables);
}

void TstKitchenEvents::bump_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("madeReady");
    QTest::addColumn<QStringList>("readyTables");

    // Only a1 sits at the grill. With a1 ready and a2 still pending the ticket is derived as
    // preparing, not ready, so nothing is announced.
    QTest::newRow("station bump changes that station's lines, status derived")
        << R"({"order_id": "a", "status": "ready", "station": "grill"})"
        << list({"a=preparing{a1=ready,a2=pending}", kB, kC, kD, kE}) << QStringList{} << kAllTables;
    // The station word is trimmed, and "Boissons" selects the bar, so this time a2 is the line
    // that changes.
    QTest::newRow("station words are read in French too")
        << R"({"order_id": "a", "status": "ready", "station": " Boissons "})"
        << list({"a=preparing{a1=pending,a2=ready}", kB, kC, kD, kE}) << QStringList{} << kAllTables;
    // Ticket d has one bar line and no station of its own, so the grill has no say in it and not
    // even its status is derived again.
    QTest::newRow("station with no line and not the ticket's own changes nothing")
        << R"({"order_id": "d", "status": "ready", "station": "grill"})" << kUnchanged << QStringList{}
        << kAllTables;
    // The ticket belongs to the grill, but its only line is at the hot kitchen. The requested
    // "served" reaches no line; deriving from the line, which is preparing, moves the ticket from
    // held to preparing.
    QTest::newRow("ticket's own station: no line changes, status derived again")
        << R"({"order_id": "c", "status": "served", "station": "grill"})"
        << list({kA, kB, "c=preparing{s1=preparing}", kD, kE}) << QStringList{} << kAllTables;
    // The station word is read without regard to case. Both lines become ready, so the ticket
    // derives to ready and is announced.
    QTest::newRow("station all bumps every line to the bump status")
        << R"({"order_id": "a", "status": "ready", "station": "ALL"})"
        << list({"a=ready{a1=ready,a2=ready}", kB, kC, kD, kE}) << QStringList{"a"} << kAllTables;
    // A served ticket takes its table off the ready list. The ticket holds " T1 " and the list
    // "T1", so the table is trimmed before it is looked up.
    QTest::newRow("toutes means every station as well")
        << R"({"order_id": "a", "status": "served", "station": "toutes"})"
        << list({"a=served{a1=served,a2=served}", kB, kC, kD, kE}) << QStringList{}
        << QStringList{"T2", "T9"};
    QTest::newRow("no station bumps the whole ticket")
        << R"({"order_id": "b", "status": "served"})" << list({kA, "b=served{b1=served}", kC, kD, kE})
        << QStringList{} << QStringList{"T1", "T9"};
    // The lines alone, one ready and one pending, would give preparing. The explicit order_status
    // is stored instead and has the full effect of served, freeing T1, while the lines keep their
    // own statuses.
    QTest::newRow("order_status of the master register wins over the lines")
        << R"({"order_id": "a", "status": "ready", "station": "grill", "order_status": "served"})"
        << list({"a=served{a1=ready,a2=pending}", kB, kC, kD, kE}) << QStringList{}
        << QStringList{"T2", "T9"};
    QTest::newRow("blanks around the id are trimmed from the payload")
        << R"({"order_id": "  d  ", "status": "preparing"})"
        << list({kA, kB, kC, "d=preparing{s1=preparing}", kE}) << QStringList{} << kAllTables;
    // Without a station the status goes straight to the ticket, so the first "e" moves although it
    // has no lines to derive from. The later "e" and " e " are left alone: this path takes one
    // exact match, unlike the new-ticket path, which merges the three.
    QTest::newRow("first ticket with the exact id is bumped")
        << R"({"order_id": "e", "status": "preparing"})"
        << list({kA, kB, kC, kD, "e=preparing{}| e =held{e1=held}|e=cancelled{e2=cancelled}"})
        << QStringList{} << kAllTables;
    // The payload's id is trimmed to "e" but the stored ids are not, so " e " survives. The bump
    // of "a" in the same payload is not carried out.
    QTest::newRow("deleted_order_id removes every exact match and ignores the rest")
        << R"({"deleted_order_id": " e ", "order_id": "a", "status": "ready"})"
        << list({kA, kB, kC, kD, " e =held{e1=held}"}) << QStringList{} << kAllTables;
    // Line s1 is lost because the resent ticket has none; the new-ticket path would have kept it.
    // The "order" object takes precedence over the order_id and status beside it, so "a" is not
    // served.
    QTest::newRow("a full ticket replaces the stored one without merging lines")
        << R"({"order": {"id": "d", "status": "ready"}, "order_id": "a", "status": "served"})"
        << list({kA, kB, kC, "d=ready{}", kE}) << QStringList{"d"} << kAllTables;
    // The item_id turns the payload into a toggle of s1 in d. Its only line is then ready, so the
    // ticket derives to ready and is announced.
    QTest::newRow("a line named with a status is a toggle")
        << R"({"item_id": "s1", "status": "ready", "order_id": "d"})"
        << list({kA, kB, kC, "d=ready{s1=ready}", kE}) << QStringList{"d"} << kAllTables;
    QTest::newRow("without status nothing happens")
        << R"({"order_id": "a", "station": "grill"})" << kUnchanged << QStringList{} << kAllTables;
    QTest::newRow("blank status nothing happens")
        << R"({"order_id": "a", "status": "  "})" << kUnchanged << QStringList{} << kAllTables;
    QTest::newRow("unknown ticket nothing happens")
        << R"({"order_id": "zz", "status": "ready"})" << kUnchanged << QStringList{} << kAllTables;
    // The number 7 is read as the text "7", which no ticket has.
    QTest::newRow("ids are compared as texts")
        << R"({"order_id": 7, "status": "ready"})" << kUnchanged << QStringList{} << kAllTables;
}

void TstKitchenEvents::bump() {
    QFETCH(QString, payload);
    QFETCH(QString, after);
    QFETCH(QStringList, madeReady);
    QFETCH(QStringList, readyTables);

    Tickets k;
    k.tickets.applyKitchenOrderBumped(object(payload.toUtf8().constData()));
    QCOMPARE(summary(k.tickets.kitchenOrders()), after);
    QCOMPARE(sorted(k.tickets.readyTableIds()), readyTables);
    QCOMPARE(k.ready, madeReady);
    // No bump announces a ticket as new, not even one that carries a full ticket.
    QVERIFY(k.fresh.isEmpty());
}

// There is no column for the ready tables: toggle() expects the same three after each row, served
// tickets included.
void TstKitchenEvents::toggle_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("madeReady");

    // Both c and d have a line s1, and c comes first in the list. It is c's only line, so the
    // ticket goes from held to ready and is announced.
    QTest::newRow("line id in two tickets: the first in list order")
        << R"({"item_id": "s1", "status": "ready"})" << list({kA, kB, "c=ready{s1=ready}", kD, kE})
        << QStringList{"c"};
    QTest::newRow("order_id narrows the search")
        << R"({"item_id": "s1", "status": "preparing", "order_id": "d"})"
        << list({kA, kB, kC, "d=preparing{s1=preparing}", kE}) << QStringList{};
    // One line served and one pending means the work has begun, so the ticket becomes preparing.
    QTest::newRow("status derived from the lines")
        << R"({"item_id": "a2", "status": "served"})"
        << list({"a=preparing{a1=pending,a2=served}", kB, kC, kD, kE}) << QStringList{};
    // The same override as for a bump, with one difference: the ticket ends up served but T1 stays
    // on the ready list.
    QTest::newRow("order_status wins, ready tables untouched")
        << R"({"item_id": "a1", "status": "ready", "order_status": "served"})"
        << list({"a=served{a1=ready,a2=pending}", kB, kC, kD, kE}) << QStringList{};
    QTest::newRow("already ready stays unannounced")
        << R"({"item_id": "b1", "status": "served"})" << list({kA, "b=served{b1=served}", kC, kD, kE})
        << QStringList{};
    // Line a1 exists, but not in b. A search narrowed by order_id does not widen again when it
    // finds nothing.
    QTest::newRow("line of another ticket than order_id")
        << R"({"item_id": "a1", "status": "ready", "order_id": "b"})" << kUnchanged << QStringList{};
    // The blank after "e1 " is trimmed from the payload, which then matches the stored line. The
    // ticket is announced under its stored id, blanks included.
    QTest::newRow("line ids are not trimmed on the stored side") << R"({"item_id": "e1 ", "status": "ready"})"
                                                                 << list({kA, kB, kC, kD,
                                                                          "e=pending{}| e =ready{e1=ready}|"
                                                                          "e=cancelled{e2=cancelled}"})
                                                                 << QStringList{" e "};
    QTest::newRow("unknown line") << R"({"item_id": "zz", "status": "ready"})" << kUnchanged << QStringList{};
    QTest::newRow("no status") << R"({"item_id": "a1"})" << kUnchanged << QStringList{};
    // A toggle without a line id does not fall back to bumping the whole ticket, although the
    // order_id and the status would be enough for that.
    QTest::newRow("no line id") << R"({"order_id": "a", "status": "ready"})" << kUnchanged << QStringList{};
}

void TstKitchenEvents::toggle() {
    QFETCH(QString, payload);
    QFETCH(QString, after);
    QFETCH(QStringList, madeReady);

    Tickets k;
    k.tickets.applyKitchenItemToggled(object(payload.toUtf8().constData()));
    QCOMPARE(summary(k.tickets.kitchenOrders()), after);
    QCOMPARE(sorted(k.tickets.readyTableIds()), kAllTables);
    QCOMPARE(k.ready, madeReady);
}

void TstKitchenEvents::recall_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("madeReady");

    // A recall sets the ticket and its lines to the same status, and preparing is the default when
    // none is given.
    QTest::newRow("without status: preparing, lines too")
        << R"({"order_id": "b"})" << list({kA, "b=preparing{b1=preparing}", kC, kD, kE}) << QStringList{};
    QTest::newRow("null status: preparing")
        << R"({"order_id": "a", "status": null})"
        << list({"a=preparing{a1=preparing,a2=preparing}", kB, kC, kD, kE}) << QStringList{};
    // The ticket goes from pending to ready, which a bump would announce; a recall sends nothing
    // to the ready stream.
    QTest::newRow("back to ready is not announced")
        << R"({"order_id": "a", "status": "ready"})" << list({"a=ready{a1=ready,a2=ready}", kB, kC, kD, kE})
        << QStringList{};
    // With its leading blank " ready" is not a known status and is read as pending. It is not
    // treated as missing, which would have given preparing.
    QTest::newRow("the status text is not trimmed")
        << R"({"order_id": "b", "status": " ready"})" << list({kA, "b=pending{b1=pending}", kC, kD, kE})
        << QStringList{};
    // The full ticket takes the same route as in a bump: it is stored without its old line and,
    // having become ready, is announced, even though this is a recall. The order_id beside it is
    // ignored.
    QTest::newRow("a full ticket goes through the replacement")
        << R"({"order": {"id": "d", "status": "ready"}, "order_id": "a"})"
        << list({kA, kB, kC, "d=ready{}", kE}) << QStringList{"d"};
    QTest::newRow("no order_id") << R"({"status": "ready"})" << kUnchanged << QStringList{};
    QTest::newRow("unknown ticket") << R"({"order_id": "zz"})" << kUnchanged << QStringList{};
}

void TstKitchenEvents::recall() {
    QFETCH(QString, payload);
    QFETCH(QString, after);
    QFETCH(QStringList, madeReady);

    Tickets k;
    k.tickets.applyKitchenOrderRecalled(object(payload.toUtf8().constData()));
    QCOMPARE(summary(k.tickets.kitchenOrders()), after);
    // Recalling b leaves its table T2 on the ready list, although the ticket is no longer ready.
    QCOMPARE(sorted(k.tickets.readyTableIds()), kAllTables);
    QCOMPARE(k.ready, madeReady);
    QVERIFY(k.fresh.isEmpty());
}

void TstKitchenEvents::replaceOrder_data() {
    QTest::addColumn<QString>("id");
    // The status travels through the row as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("madeReady");
    QTest::addColumn<QStringList>("readyTables");

    // Called directly, the replacement appends an unknown ticket without telling the new-ticket
    // stream; only applyKitchenOrderNew makes that announcement here.
    QTest::newRow("unknown id is appended, not announced as new")
        << "n1" << int(S::pending) << false << list({kUnchanged, "n1=pending{}"}) << QStringList{}
        << kAllTables;
    QTest::newRow("ready replacing a ready ticket is quiet")
        << "b" << int(S::ready) << false << list({kA, "b=ready{}", kC, kD, kE}) << QStringList{}
        << kAllTables;
    // The force flag skips the test for a change to ready: a ticket that is only preparing is
    // announced all the same.
    QTest::newRow("forced announcement even when not ready")
        << "a" << int(S::preparing) << true << list({"a=preparing{}", kB, kC, kD, kE}) << QStringList{"a"}
        << kAllTables;
    // The stored ticket names its table " T1 " and the replacement "T1"; the ready list loses T1
    // as it does for a served ticket.
    QTest::newRow("cancelled frees its table, trimmed")
        << "a" << int(S::cancelled) << false << list({"a=cancelled{}", kB, kC, kD, kE}) << QStringList{}
        << QStringList{"T2", "T9"};
    // "a " does not match "a" here, whereas applyKitchenOrderNew compares trimmed ids. It is
    // therefore appended as another ticket and, arriving ready, is announced.
    QTest::newRow("id compared unchanged: blanks make another ticket")
        << "a " << int(S::ready) << false << list({kUnchanged, "a =ready{}"}) << QStringList{"a "}
        << kAllTables;
    // An empty id stops the operation before anything is stored or announced, even with the status
    // ready and the flag set.
    QTest::newRow("empty id is ignored")
        << "" << int(S::ready) << true << kUnchanged << QStringList{} << kAllTables;
}

void TstKitchenEvents::replaceOrder() {
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(bool, force);
    QFETCH(QString, after);
    QFETCH(QStringList, madeReady);
    QFETCH(QStringList, readyTables);

    Tickets k;
    // The replacements have no lines and sit at table T1, whichever ticket they replace; nothing
    // is merged, so the expected texts show empty braces.
    k.tickets.replaceOrderAndNotifyReady(ticket(id, S(status), {}, QStringLiteral("T1")), force);
    QCOMPARE(summary(k.tickets.kitchenOrders()), after);
    QCOMPARE(sorted(k.tickets.readyTableIds()), readyTables);
    QCOMPARE(k.ready, madeReady);
    QVERIFY(k.fresh.isEmpty());
}

// The time a line became ready is stamped on the lines a bump or toggle makes ready, and nowhere else.
void TstKitchenEvents::preparationTimeOnlyForLinesMadeReady() {
    const QDateTime earlier = kNow.addSecs(-300);
    QList<KitchenOrder> orders = service();
    // Line a2 gets a time of 11:55, distinct from the clock's 12:00, so an overwritten time can be
    // seen.
    orders[0].items[1].preparedAt = earlier;
    Tickets k(orders);

    // The grill bump stamps a1 with the clock's time; a2 is at the bar and keeps 11:55.
    k.tickets.applyKitchenOrderBumped(object(R"({"order_id": "a", "status": "ready", "station": "grill"})"));
    QCOMPARE(k.tickets.kitchenOrders().at(0).items.at(0).preparedAt, std::optional<QDateTime>(kNow));
    QCOMPARE(k.tickets.kitchenOrders().at(0).items.at(1).preparedAt, std::optional<QDateTime>(earlier));

    // Serving changes the status of both lines but writes no time: a1 keeps the one from the first
    // bump, and a2 keeps its earlier one even though it went from pending straight to served.
    k.tickets.applyKitchenOrderBumped(object(R"({"order_id": "a", "status": "served"})"));
    QCOMPARE(k.tickets.kitchenOrders().at(0).items.at(0).preparedAt, std::optional<QDateTime>(kNow));
    QCOMPARE(k.tickets.kitchenOrders().at(0).items.at(1).preparedAt, std::optional<QDateTime>(earlier));

    // The order_id is needed here, since without it the toggle would find s1 in c first. Ticket d
    // is at index 3.
    k.tickets.applyKitchenItemToggled(object(R"({"item_id": "s1", "order_id": "d", "status": "ready"})"));
    QCOMPARE(k.tickets.kitchenOrders().at(3).items.at(0).preparedAt, std::optional<QDateTime>(kNow));

    // A recall keeps the times: the lines were ready once.
    k.tickets.applyKitchenOrderRecalled(object(R"({"order_id": "a"})"));
    QCOMPARE(k.tickets.kitchenOrders().at(0).items.at(1).preparedAt, std::optional<QDateTime>(earlier));
}

void TstKitchenEvents::ticketWithoutCreationTimeIsTimedAtArrival() {
    Tickets k;
    // A readable creation time is kept. This ticket is unknown and is appended at index 7, n2
    // after it at index 8.
    k.tickets.applyKitchenOrderNew(
        object(R"({"order": {"id": "n1", "created_at": "2024-05-01T11:42:10Z"}})"));
    // "hier soir" is not a time. It does not fail the ticket; the time of arrival is used as if
    // none had been sent.
    k.tickets.applyKitchenOrderNew(object(R"({"order": {"id": "n2", "created_at": "hier soir"}})"));
    // The stored ticket was created at 11:50, but a replacement does not inherit that: sent
    // without a time, it is stamped with 12:00. The recall below does the same with a null time.
    k.tickets.applyKitchenOrderBumped(object(R"({"order": {"id": "a"}})"));
    k.tickets.applyKitchenOrderRecalled(object(R"({"order": {"id": "b", "created_at": null}})"));
    const QList<KitchenOrder>& orders = k.tickets.kitchenOrders();
    QCOMPARE(orders.at(0).createdAt, kNow);
    QCOMPARE(orders.at(1).createdAt, kNow);
    QCOMPARE(orders.at(7).createdAt, QDateTime(QDate(2024, 5, 1), QTime(11, 42, 10), Qt::UTC));
    QCOMPARE(orders.at(8).createdAt, kNow);
}

// In the rows that derive a status the fallback differs from the expected result. In the rows that
// keep it, the fallback is a status none of the lines has, so the two outcomes cannot be confused.
void TstKitchenEvents::deriveStatus_data() {
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("expected");

    const auto i = [](S s) { return int(s); };
    QTest::newRow("no lines keep the previous status") << QList<int>{} << i(S::held) << i(S::held);
    // Cancelled lines are left out of the decision, so two of them count as no lines at all.
    QTest::newRow("all cancelled keep the previous status")
        << QList<int>{i(S::cancelled), i(S::cancelled)} << i(S::ready) << i(S::ready);
    // With the cancelled line set aside, the only one left is served.
    QTest::newRow("cancelled and served: served")
        << QList<int>{i(S::cancelled), i(S::served)} << i(S::pending) << i(S::served);
    // The ticket is served only when the remaining lines all are; one line still waiting to be
    // carried out keeps it at ready.
    QTest::newRow("ready and served: ready")
        << QList<int>{i(S::ready), i(S::served)} << i(S::pending) << i(S::ready);
    // No line is preparing, but one is done and one is not, so the ticket as a whole is under way.
    QTest::newRow("pending and ready: preparing")
        << QList<int>{i(S::pending), i(S::ready)} << i(S::held) << i(S::preparing);
    QTest::newRow("held and served: preparing")
        << QList<int>{i(S::held), i(S::served)} << i(S::pending) << i(S::preparing);
    // Neither line has been started, so the lines say nothing new and the previous status stands,
    // even one as far along as served.
    QTest::newRow("held and pending keep the previous status")
        << QList<int>{i(S::held), i(S::pending)} << i(S::served) << i(S::served);
}

void TstKitchenEvents::deriveStatus() {
    QFETCH(QList<int>, lines);
    QFETCH(int, fallback);
    QFETCH(int, expected);
    QList<KitchenOrderItem> items;
    for (int status : lines) {
        // Only the status differs between the lines; the id and the station play no part in the
        // derivation.
        items.append(line(QStringLiteral("l"), St::hotKitchen, S(status)));
    }
    QCOMPARE(int(KitchenTickets::deriveOrderStatusFromItems(items, S(fallback))), expected);
}

void TstKitchenEvents::viewsSplitAndOrderTickets() {
    QList<KitchenOrder> orders;
    const QList<QPair<QString, S>> made{{"t-20", S::served},    {"t-5", S::pending}, {"t-30", S::preparing},
                                        {"t-10", S::cancelled}, {"t-40", S::ready},  {"t-1", S::held},
                                        {"t-50", S::served}};
    for (const auto& [id, status] : made) {
        KitchenOrder order = ticket(id, status, {});
        // The number in the id is the ticket's age in minutes: "t-20" gives 20, and 60 * 20
        // seconds before noon is 11:40. A larger number therefore means an older ticket.
        order.createdAt = kNow.addSecs(-60 * id.mid(2).toInt());
        orders.append(order);
    }
    Tickets k(orders);

    QStringList active;
    for (const KitchenOrder& order : k.tickets.activeKitchenOrders()) {
        active.append(order.id);
    }
    QStringList completed;
    for (const KitchenOrder& order : k.tickets.completedKitchenOrders()) {
        completed.append(order.id);
    }
    // Ready and held tickets still belong to the active view; only served and cancelled ones move
    // to the completed view.
    QCOMPARE(active, (QStringList{"t-40", "t-30", "t-5", "t-1"})); // oldest first
    QCOMPARE(completed, (QStringList{"t-10", "t-20", "t-50"}));    // newest first
    QCOMPARE(summary(k.tickets.kitchenOrders()), summary(orders)); // the store keeps arrival order
}

// The two views order tickets by the instant they were made, whatever time representation each time
// carries; tickets made at the same instant keep the order they arrived in, in both views. Each row lists
// the tickets in arrival order as id@time: ISO 8601 with an offset or "Z"; "local:" or "paris:" and such
// a time, for the same instant held as this machine's local time or as Paris time; "-" for no time.
void TstKitchenEvents::viewsOrderByInstant_data() {
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QStringList>("oldestFirst");
    QTest::addColumn<QStringList>("newestFirst");

    // Equal times must not be reordered, so the newest-first view is not the reverse of the other.
    // The ids arrive as b, a, c, which would also expose a tie broken by id.
    QTest::newRow("same instant keeps arrival order")
        << QStringList{"b@2024-05-01T11:00:00Z", "a@2024-05-01T11:00:00Z", "c@2024-05-01T11:00:00Z"}
        << QStringList{"b", "a", "c"} << QStringList{"b", "a", "c"};
    // 13:00 at +02:00 and 10:00 at -01:00 are both 11:00 UTC, so the three tickets tie and stay in
    // arrival order.
    QTest::newRow("same instant written with different offsets")
        << QStringList{"x@2024-05-01T13:00:00+02:00", "y@local:2024-05-01T11:00:00Z",
                       "z@2024-05-01T10:00:00-01:00"}
        << QStringList{"x", "y", "z"} << QStringList{"x", "y", "z"};
    // In UTC the tickets are at 10:30, 09:00 and 10:15. Comparing the clock faces would put the
    // 06:15 ticket before the 12:30 one for the wrong reason and misplace the local one on some
    // machines.
    QTest::newRow("instant, not wall clock")
        << QStringList{"late@2024-05-01T12:30:00+02:00", "early@local:2024-05-01T09:00:00Z",
                       "mid@2024-05-01T06:15:00-04:00"}
        << QStringList{"early", "mid", "late"} << QStringList{"late", "mid", "early"};
    // The night the clocks go back in Paris, 02:10 winter time comes after 02:50 summer time.
    QTest::newRow("across the change back to winter time")
        << QStringList{"winter@paris:2024-10-27T02:10:00+01:00", "summer@paris:2024-10-27T02:50:00+02:00",
                       "between@2024-10-27T00:55:00Z", "same@paris:2024-10-27T01:10:00Z"}
        << QStringList{"summer", "between", "winter", "same"}
        << QStringList{"winter", "same", "between", "summer"};
    // A missing time sorts before any real one, so such tickets lead the oldest-first view and end
    // the newest-first view. Between themselves they keep their arrival order in both.
    QTest::newRow("no time comes first, in arrival order")
        << QStringList{"timed@2024-05-01T11:00:00Z", "none1@-", "none2@-"}
        << QStringList{"none1", "none2", "timed"} << QStringList{"timed", "none1", "none2"};
}

void TstKitchenEvents::viewsOrderByInstant() {
    QFETCH(QStringList, arrivals);
    QFETCH(QStringList, oldestFirst);
    QFETCH(QStringList, newestFirst);
    const QTimeZone paris("Europe/Paris");

    QList<KitchenOrder> orders;
    for (const QString& arrival : std::as_const(arrivals)) {
        QString when = arrival.section(QLatin1Char('@'), 1);
        // A prefix is recognised by a colon somewhere in the text and a first character that is
        // not a digit. ISO times start with a digit and "-" has no colon, so neither is taken for
        // a prefix. Testing for the colon first also guarantees that at(0) has a character to
        // read.
        const QString form = when.contains(QLatin1Char(':')) && !when.at(0).isDigit()
                                 ? when.section(QLatin1Char(':'), 0, 0)
                                 : QString();
        if (!form.isEmpty()) {
            // Drops the prefix and its colon, six characters for "paris:"; what remains is a plain
            // ISO time.
            when = when.mid(form.size() + 1);
        }
        // Stays invalid for "-", which is how a ticket without a time is represented here.
        QDateTime at;
        if (when != QLatin1String("-")) {
            at = QDateTime::fromString(when, Qt::ISODate);
            QVERIFY2(at.isValid(), qPrintable(when));
        }
        if (form == QLatin1String("local")) {
            // Changes how the time is held but not the instant, which is the only thing the views
            // may go by.
            at = at.toLocalTime();
        } else if (form == QLatin1String("paris")) {
            if (!paris.isValid()) {
                // Ends only the current row, so the rows without Paris times still run on a
                // machine that lacks the zone data.
                QSKIP("no time-zone data for Europe/Paris");
            }
            // A time written with a Paris offset must come back with that same offset, for example
            // 02:10+01:00 with 3600 seconds; otherwise the zone data does not know the change of
            // clocks and the row would prove nothing. Times ending in "Z" start from offset 0 and
            // are exempt. In UTC the row reads summer 00:50, between 00:55, winter and same 01:10.
            const int offset = at.offsetFromUtc();
            at = at.toTimeZone(paris);
            QCOMPARE(at.offsetFromUtc() == offset || when.endsWith(QLatin1Char('Z')), true);
        }
        KitchenOrder order = ticket(arrival.section(QLatin1Char('@'), 0, 0), S::pending, {});
        order.createdAt = at;
        orders.append(order);
    }

    const auto ids = [](const QList<KitchenOrder>& list) {
        QStringList seen;
        for (const KitchenOrder& order : list) {
            seen.append(order.id);
        }
        return seen;
    };
    KitchenTickets tickets([] { return kNow; });
    tickets.reset(orders);
    QCOMPARE(ids(tickets.activeKitchenOrders()), oldestFirst);
    // Marking the same tickets served moves them from the active view to the completed one. The
    // loop changes only the local list, so the tickets have to be loaded again before the second
    // view is read.
    for (KitchenOrder& order : orders) {
        order.status = S::served;
    }
    tickets.reset(orders);
    QCOMPARE(ids(tickets.completedKitchenOrders()), newestFirst);
}

// A ticket that does not parse raises out of the operation before the list is touched; and a list
// handed out earlier never changes under its holder, whatever the operations do afterwards.
void TstKitchenEvents::failedParseLeavesTheListAndEarlierCopies() {
    Tickets k;
    // A copy taken before any operation; it must still read as the untouched service at the end.
    const QList<KitchenOrder> held = k.tickets.kitchenOrders();

    // The first payload names a stored ticket and the second a new one, so both replacing and
    // appending are covered. The second fails inside a line: there the quantity has to be a
    // number, and the text "1" is refused.
    const char* broken[] = {
        R"({"order": {"id": "a", "status": "ready", "guest_count": "deux"}})",
        R"({"order": {"id": "n1", "items": [{"id": "x", "quantity": "1"}]}})",
    };
    for (const char* payload : broken) {
        // The payload is built inside the checked expression, but object() aborts on bad JSON and
        // does not throw, so a RecordParseError can only come from the operation.
        QVERIFY_THROWS_EXCEPTION(RecordParseError, k.tickets.applyKitchenOrderNew(object(payload)));
        QVERIFY_THROWS_EXCEPTION(RecordParseError, k.tickets.applyKitchenOrderBumped(object(payload)));
        QVERIFY_THROWS_EXCEPTION(RecordParseError, k.tickets.applyKitchenOrderRecalled(object(payload)));
    }
    QCOMPARE(summary(k.tickets.kitchenOrders()), kUnchanged);
    QCOMPARE(sorted(k.tickets.readyTableIds()), kAllTables);

    k.tickets.applyKitchenOrderNew(object(R"({"order": {"id": "a", "status": "ready"}})"));
    k.tickets.applyKitchenOrderBumped(object(R"({"order_id": "b", "status": "served"})"));
    // No order_id is given, so the toggle finds s1 in c, the first ticket that has it; c becomes
    // ready and is announced.
    k.tickets.applyKitchenItemToggled(object(R"({"item_id": "s1", "status": "ready"})"));
    k.tickets.applyKitchenOrderRecalled(object(R"({"order_id": "d"})"));
    k.tickets.applyKitchenOrderBumped(object(R"({"deleted_order_id": "e"})"));
    QCOMPARE(summary(held), kUnchanged);
    QCOMPARE(summary(k.tickets.kitchenOrders()),
             list({"a=ready{a1=pending,a2=pending}", "b=served{b1=served}", "c=ready{s1=ready}",
                   "d=preparing{s1=preparing}", " e =held{e1=held}"}));
    // Only a and c went from another status to ready. b went from ready to served, the recall of d
    // is silent, and the failed operations before them announced nothing.
    QCOMPARE(k.ready, (QStringList{"a", "c"}));
}

// Creates a QCoreApplication without a window system; Kitchen::deliver needs it to send posted
// events. The moc output follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstKitchenEvents)
#include "tst_kitchen_events.moc"

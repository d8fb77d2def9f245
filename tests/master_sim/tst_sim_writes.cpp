// Kitchen and menu writes: what they change in the restaurant, what every display hears, their
// refusals, idempotency keys and injected failures and delays.

#include "sim_test_helpers.h"

#include <QElapsedTimer>
#include <QTest>

using namespace velta::sim;
using namespace velta::sim::testing;

namespace {

// The lease from init(), the headers added by post() and the WebSocket URLs all use this id, so
// the token and the device presented with it match.
const QString kDevice = QStringLiteral("kds-1");

// The result refers into the snapshot passed in, so it is valid only as long as that snapshot.
// order() copies it before its temporary snapshot goes away.
const bj::object& orderIn(const bj::object& snapshot, const QString& id) {
    for (const auto& v : snapshot.at("kitchen_orders").as_array()) {
        if (trimmedString(v.as_object(), "id") == id) {
            return v.as_object();
        }
    }
    // An unknown id gives a shared empty object, which is static so that the reference stays
    // valid. Reading "items" from it with at() throws, so lineStatuses() needs an order that
    // exists.
    static const bj::object none;
    return none;
}

// Keeps the order of the ticket's lines, so a test can compare all of them by position: {"ready",
// "pending"} means the first line is done and the second is not.
QStringList lineStatuses(const bj::object& order) {
    QStringList out;
    for (const auto& line : order.at("items").as_array()) {
        out.append(trimmedString(line.as_object(), "status"));
    }
    return out;
}

} // namespace

class TstSimWrites : public QObject {
    Q_OBJECT

    std::unique_ptr<VeltaMasterSimulator> _sim;
    HttpClient _http;
    QString _token;

    // Sends as kDevice with the lease from init(), and puts the extra headers after the
    // authentication ones. The path is joined to the base URL as written, so a caller whose id
    // holds special characters must encode it first.
    HttpResult post(const QString& path, const QByteArray& body, SimHeaders extra = {}) {
        SimHeaders headers = authHeaders(_token, kDevice);
        headers.append(extra);
        return _http.post(_sim->baseUrl() + path, body, headers);
    }
    // Returns a copy of the ticket as it is now. A later write does not change a copy already
    // held, so tests call this again to see the new state.
    bj::object order(const QString& id) const { return orderIn(_sim->snapshot(), id); }

private Q_SLOTS:
    void init() {
        _sim = startSimulator();
        QVERIFY(_sim);
        _token = _sim->issueLease(kDevice).token;
    }
    void cleanup() { _sim.reset(); }

    void bumpWholeTicket() {
        // Both spies must exist before the request is sent, as a spy records only signals emitted
        // after its creation.
        QSignalSpy applied(_sim.get(), &VeltaMasterSimulator::writeApplied);
        QSignalSpy received(_sim.get(), &VeltaMasterSimulator::requestReceived);
        const auto r = post(QStringLiteral("/api/kds/orders/KO-1001/bump"),
                            R"({"order_id":"KO-1001","status":"ready","device_id":"kds-1"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(boolMember(r.json, "success"), std::optional<bool>(true));
        QCOMPARE(trimmedString(r.json, "order_status"), QStringLiteral("ready"));
        // The ticket is read back from the simulator and compared with the one in the answer,
        // which must show the state after the write, not before it.
        const bj::object stored = order(QStringLiteral("KO-1001"));
        QCOMPARE(*objectMember(r.json, "order"), stored);
        QCOMPARE(trimmedString(stored, "status"), QStringLiteral("ready"));
        QCOMPARE(lineStatuses(stored), QStringList({"ready", "ready"}));
        // Marking the ticket ready must also stamp each of its lines with a preparation time in
        // text form.
        for (const auto& line : stored.at("items").as_array()) {
            QVERIFY(line.as_object().at("prepared_at").is_string());
        }
        QCOMPARE(_sim->appliedWriteCount(), 1);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.first().first().toString(), QStringLiteral("/api/kds/orders/KO-1001/bump"));
        QCOMPARE(received.count(), 1);
        // The signal carries the request record as its first argument, so the test can check what
        // the simulator received and not only what it answered.
        const auto request = received.first().first().value<SimRequestRecord>();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.header("x-velta-device-id"), QByteArray("kds-1"));
        // Both sides are parsed first, so the order of members and the spacing do not matter.
        QCOMPARE(parseObject(request.body),
                 parseObject(R"({"order_id":"KO-1001","status":"ready","device_id":"kds-1"})"));
    }

    // Each row starts from the same ticket, whose lines are preparing, preparing and ready.
    // Bumping the grill alone gives ready, preparing, ready; one line is still open, so the ticket
    // stays preparing. Only when every line is ready does the ticket become ready.
    void bumpOneStation_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("orderStatus");
        // KO-1002: grill preparing, hot kitchen side preparing, bar drinks ready.
        QTest::newRow("grill only") << "grill" << QStringList{"ready", "preparing", "ready"} << "preparing";
        // This row and the next name the same station in two ways and must reach the same line,
        // the second one.
        QTest::newRow("board code chaud")
            << "chaud" << QStringList{"preparing", "ready", "ready"} << "preparing";
        QTest::newRow("member name hotKitchen")
            << "hotKitchen" << QStringList{"preparing", "ready", "ready"} << "preparing";
        QTest::newRow("all is every line") << "all" << QStringList{"ready", "ready", "ready"} << "ready";
        QTest::newRow("blank is every line") << "  " << QStringList{"ready", "ready", "ready"} << "ready";
    }
    void bumpOneStation() {
        QFETCH(QString, station);
        bj::object body{{"order_id", "KO-1002"},
                        {"status", "ready"},
                        {"station", toJson(station)},
                        {"device_id", "kds-1"}};
        const auto r = post(QStringLiteral("/api/kds/orders/KO-1002/bump"), toBytes(body));
        QCOMPARE(r.status, 200);
        // QTEST compares with the data column of the given name. The ticket status is checked
        // twice, in the answer and in the stored order, so that the two cannot drift apart.
        QTEST(lineStatuses(order(QStringLiteral("KO-1002"))), "lines");
        QTEST(trimmedString(r.json, "order_status"), "orderStatus");
        QTEST(trimmedString(order(QStringLiteral("KO-1002")), "status"), "orderStatus");
    }

    // The ticket's status follows from its lines. With L1 ready and L2 pending it is preparing;
    // once L2 is ready too, it is ready.
    void toggleDerivesTheTicketStatus() {
        const auto r =
            post(QStringLiteral("/api/kds/orders/KO-1001/items/KO-1001-L1/toggle"),
                 R"({"order_id":"KO-1001","item_id":"KO-1001-L1","status":"ready","device_id":"kds-1"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(trimmedString(r.json, "order_status"), QStringLiteral("preparing"));
        QCOMPARE(lineStatuses(order(QStringLiteral("KO-1001"))), QStringList({"ready", "pending"}));
        // This body has no ids: those in the path are enough to find the line.
        post(QStringLiteral("/api/kds/orders/KO-1001/items/KO-1001-L2/toggle"), R"({"status":"ready"})");
        QCOMPARE(trimmedString(order(QStringLiteral("KO-1001")), "status"), QStringLiteral("ready"));
    }

    // A recall moves the ticket and its line back to preparing together.
    void recallBringsTheTicketBack() {
        const auto r = post(QStringLiteral("/api/kds/orders/KO-1007/recall"), R"({"order_id":"KO-1007"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(trimmedString(order(QStringLiteral("KO-1007")), "status"), QStringLiteral("preparing"));
        QCOMPARE(lineStatuses(order(QStringLiteral("KO-1007"))), QStringList({"preparing"}));
        // A voided line stays voided.
        post(QStringLiteral("/api/kds/orders/KO-1006/recall"), R"({"order_id":"KO-1006"})");
        QCOMPARE(lineStatuses(order(QStringLiteral("KO-1006"))), QStringList({"cancelled"}));
    }

    void reprintAndStock86() {
        // The socket is open before both writes, so it would hear a broadcast from either of them.
        WsClient ws;
        QVERIFY(ws.open(wsUrl(*_sim, _token, kDevice)));
        QCOMPARE(post(QStringLiteral("/api/kds/orders/KO-1003/reprint"),
                      R"({"order_id":"KO-1003","station":"all"})")
                     .status,
                 200);
        // The counter is how the test sees the reprint, since the restaurant's state and the
        // displays show no trace of it.
        QCOMPARE(_sim->reprintCount(), 1);
        const auto r =
            post(QStringLiteral("/api/menu/86"),
                 R"({"product_id":5,"is_86":true,"operator_name":"Chef Omar","device_id":"kds-1"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(boolMember(*objectMember(r.json, "product"), "is_86"), std::optional<bool>(true));
        // The reprint came first, so anything it broadcast would have arrived ahead of this event.
        // That is why the message count can be checked right after it.
        const auto event = ws.waitForEvent(QStringLiteral("PRODUCT_86_UPDATED"));
        QVERIFY(event);
        QCOMPARE(event->at("payload").as_object(),
                 (bj::object{{"product_id", 5}, {"is_86", true}, {"operator_name", "Chef Omar"}}));
        // A reprint changes nothing anyone else sees: the 86 event is the only broadcast.
        QCOMPARE(ws.texts().size(), 1);
    }

    // The rows are sent with a valid lease, so a refusal comes from the request itself. An unknown
    // order, line, product or path gives 404, an unusable body 400, a known path with the wrong
    // method 405.
    void refusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QByteArray ready = R"({"status":"ready"})";
        QTest::newRow("unknown order") << "POST"
                                       << "/api/kds/orders/KO-9999/bump" << ready << 404 << "ORDER_NOT_FOUND";
        QTest::newRow("status in capitals") << "POST"
                                            << "/api/kds/orders/KO-1001/bump"
                                            << QByteArray(R"({"status":"READY"})") << 400 << "INVALID_STATUS";
        QTest::newRow("no status") << "POST"
                                   << "/api/kds/orders/KO-1001/bump" << QByteArray("{}") << 400
                                   << "INVALID_STATUS";
        QTest::newRow("unknown station")
            << "POST"
            << "/api/kds/orders/KO-1001/bump" << QByteArray(R"({"status":"ready","station":"plancha"})")
            << 400 << "INVALID_STATION";
        // Bar is a known station, unlike "plancha" above, but this ticket has nothing for it. The
        // request conflicts with the ticket's content, hence 409 and not 400.
        QTest::newRow("station not on ticket")
            << "POST"
            << "/api/kds/orders/KO-1004/bump" << QByteArray(R"({"status":"served","station":"bar"})") << 409
            << "STATION_NOT_ON_ORDER";
        QTest::newRow("truncated JSON")
            << "POST"
            << "/api/kds/orders/KO-1001/bump" << QByteArray(R"({"status":)") << 400 << "INVALID_JSON";
        QTest::newRow("unknown line")
            << "POST"
            << "/api/kds/orders/KO-1001/items/nope/toggle" << ready << 404 << "ITEM_NOT_FOUND";
        QTest::newRow("recall unknown order")
            << "POST"
            << "/api/kds/orders/KO-9999/recall" << QByteArray("{}") << 404 << "ORDER_NOT_FOUND";
        // Product 5 exists, so only the type is wrong: the text "5" is not taken as the number 5.
        // In the next row, 1 is not taken as true.
        QTest::newRow("86 id as text") << "POST"
                                       << "/api/menu/86" << QByteArray(R"({"product_id":"5","is_86":true})")
                                       << 400 << "INVALID_PRODUCT_ID";
        QTest::newRow("86 flag as number")
            << "POST"
            << "/api/menu/86" << QByteArray(R"({"product_id":5,"is_86":1})") << 400 << "INVALID_FLAG";
        QTest::newRow("86 unknown product")
            << "POST"
            << "/api/menu/86" << QByteArray(R"({"product_id":999,"is_86":true})") << 404
            << "PRODUCT_NOT_FOUND";
        // The order exists but the action does not, so the code is the general NOT_FOUND and not
        // ORDER_NOT_FOUND.
        QTest::newRow("unknown action") << "POST"
                                        << "/api/kds/orders/KO-1001/explode" << ready << 404 << "NOT_FOUND";
        QTest::newRow("unknown path") << "GET"
                                      << "/api/nothing/here" << QByteArray() << 404 << "NOT_FOUND";
        QTest::newRow("wrong method")
            << "GET"
            << "/api/kds/orders/KO-1001/bump" << QByteArray() << 405 << "METHOD_NOT_ALLOWED";
        QTest::newRow("DELETE on auth") << "DELETE"
                                        << "/api/mesh/auth" << QByteArray() << 405 << "METHOD_NOT_ALLOWED";
    }
    void refusals() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Taken before the request, so that the comparison below covers the whole restaurant. A
        // write that changed one line before being refused would show up.
        const bj::object before = _sim->snapshot();
        const auto r =
            _http.send(method.toLatin1(), _sim->baseUrl() + path, body, authHeaders(_token, kDevice));
        QTEST(r.status, "status");
        QTEST(r.errorCode(), "code");
        QVERIFY(!trimmedString(r.json, "message").isEmpty());
        QCOMPARE(_sim->snapshot(), before);
        QCOMPARE(_sim->appliedWriteCount(), 0);
        // A refused request must leave the server able to answer the next one.
        QCOMPARE(_http.get(_sim->baseUrl() + QStringLiteral("/api/health")).status, 200);
    }

    // Goes around post(), which would add the lease. The order and the status are acceptable, so
    // the missing token is the only reason for the refusal.
    void writeNeedsALease() {
        const auto r = _http.post(_sim->baseUrl() + QStringLiteral("/api/kds/orders/KO-1001/bump"),
                                  R"({"status":"ready"})");
        QCOMPARE(r.status, 401);
        QCOMPARE(r.errorCode(), QStringLiteral("MISSING_TOKEN"));
        QCOMPARE(_sim->appliedWriteCount(), 0);
    }

    void sameIdempotencyKeyIsAppliedOnce_data() {
        QTest::addColumn<bool>("inHeader");
        QTest::newRow("X-Idempotency-Key header") << true;
        QTest::newRow("key in the body only") << false;
    }
    void sameIdempotencyKeyIsAppliedOnce() {
        QFETCH(bool, inHeader);
        WsClient ws;
        QVERIFY(ws.open(wsUrl(*_sim, _token, kDevice)));
        const QString key = QStringLiteral("5b0f7c1e-2d4a-4c8e-9b1a-0f3e6d2c7a11");
        // The key is in the body in both rows; the first row sends it in the header as well.
        const SimHeaders header = inHeader ? SimHeaders{{"X-Idempotency-Key", key.toLatin1()}} : SimHeaders{};
        const auto body = [&](const char* status) {
            return toBytes(
                bj::object{{"order_id", "KO-1001"}, {"status", status}, {"idempotency_key", toJson(key)}});
        };
        // The two bodies differ on purpose: "preparing" first, then "served". If the second were
        // applied, the ticket would read served and the write count would be 2.
        const auto first = post(QStringLiteral("/api/kds/orders/KO-1001/bump"), body("preparing"), header);
        // A replay, even with another body, gets the first answer and changes nothing.
        const auto second = post(QStringLiteral("/api/kds/orders/KO-1001/bump"), body("served"), header);
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, 200);
        // The answers are compared byte for byte, so the replay has to return the stored answer;
        // only the extra header tells the two apart.
        QCOMPARE(second.body, first.body);
        QCOMPARE(second.header("X-Idempotent-Replay"), QByteArray("true"));
        QCOMPARE(trimmedString(order(QStringLiteral("KO-1001")), "status"), QStringLiteral("preparing"));
        QCOMPARE(_sim->appliedWriteCount(), 1);
        QCOMPARE(_sim->idempotentReplayCount(), 1);
        QCOMPARE(_sim->appliedIdempotencyKeys(), QStringList{key});
        // The first wait takes the broadcast of the real write. The second must run out, which
        // shows that the replay announced nothing.
        QVERIFY(ws.waitForEvent(QStringLiteral("KITCHEN_ORDER_BUMPED")));
        QVERIFY(!ws.waitForEvent(QStringLiteral("KITCHEN_ORDER_BUMPED"), 150));
    }

    void injectedFailureIsNotAppliedAndTheRetryIs() {
        // One write fails with 503 and the following one goes through, which is why the same
        // request gives 503 and then 200.
        _sim->setWriteFailure(503, 1);
        const SimHeaders key{{"X-Idempotency-Key", "retry-key"}};
        const QByteArray body = R"({"status":"served"})";
        const auto failed = post(QStringLiteral("/api/kds/orders/KO-1004/bump"), body, key);
        QCOMPARE(failed.status, 503);
        QCOMPARE(failed.errorCode(), QStringLiteral("SIMULATED_FAILURE"));
        QCOMPARE(trimmedString(order(QStringLiteral("KO-1004")), "status"), QStringLiteral("ready"));
        // A key remembered from a failed write would turn the retry into a replay, and the change
        // would be lost. It may be recorded only once the write is applied.
        QVERIFY(_sim->appliedIdempotencyKeys().isEmpty());
        const auto retried = post(QStringLiteral("/api/kds/orders/KO-1004/bump"), body, key);
        QCOMPARE(retried.status, 200);
        QCOMPARE(trimmedString(order(QStringLiteral("KO-1004")), "status"), QStringLiteral("served"));
    }

    // Only a lower bound: on a busy machine any answer may come late, never early.
    void delayedAnswersComeLate() {
        // The delay covers only paths under /api/kds.
        _sim->setResponseDelay(std::chrono::milliseconds(300), QStringLiteral("/api/kds"));
        QElapsedTimer clock;
        clock.start();
        const auto r = post(QStringLiteral("/api/kds/orders/KO-1001/bump"), R"({"status":"preparing"})");
        // The bound is 10 ms below the delay, so a timer that fires slightly early does not fail
        // the test.
        QVERIFY(clock.elapsed() >= 290);
        QCOMPARE(r.status, 200);

        // A display that gives up before the answer does not disturb the server.
        QNetworkAccessManager nam;
        // Sent through a separate manager because _http.post() hands back a finished result, while
        // this test needs the reply in hand to abort it midway.
        QNetworkRequest request(QUrl(_sim->baseUrl() + QStringLiteral("/api/kds/orders/KO-1002/recall")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto& [k, v] : authHeaders(_token, kDevice)) {
            request.setRawHeader(k, v);
        }
        QNetworkReply* abandoned = nam.post(request, QByteArray("{}"));
        // 50 ms lets the request reach the server while its 300 ms delay is still running, so the
        // abort falls between arrival and answer.
        QTest::qWait(50);
        abandoned->abort();
        abandoned->deleteLater();
        // Runs past the moment the delayed answer falls due, so the server has met the closed
        // connection before its health is checked.
        QTest::qWait(400);
        _sim->setResponseDelay(std::chrono::milliseconds(0));
        QCOMPARE(_http.get(_sim->baseUrl() + QStringLiteral("/api/health")).status, 200);
    }

    // A held answer waits for the release, whatever the time; other paths are answered meanwhile, and an
    // answer whose display gave up is dropped.
    void heldAnswersWaitForTheRelease() {
        _sim->holdResponses(QStringLiteral("/api/kds"));
        QNetworkAccessManager nam;
        // Starts a request and returns at once, so several can be pending together. The caller
        // owns the reply.
        const auto send = [&](const QString& path) {
            QNetworkRequest request(QUrl(_sim->baseUrl() + path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            for (const auto& [k, v] : authHeaders(_token, kDevice)) {
                request.setRawHeader(k, v);
            }
            return nam.post(request, QByteArray(R"({"status":"preparing"})"));
        };
        // Both replies are declared after the manager, so they are destroyed before it and are not
        // deleted twice.
        std::unique_ptr<QNetworkReply> held(send(QStringLiteral("/api/kds/orders/KO-1001/bump")));
        std::unique_ptr<QNetworkReply> abandoned(send(QStringLiteral("/api/kds/orders/KO-1002/bump")));
        // Both requests must have arrived before one is aborted; an earlier abort could stop the
        // request from reaching the server at all.
        QTRY_COMPARE(_sim->heldResponseCount(), 2);
        QCOMPARE(_http.get(_sim->baseUrl() + QStringLiteral("/api/health")).status, 200);
        QVERIFY(!held->isFinished());
        abandoned->abort();
        // Applied on arrival, as a register does; only the answer waits.
        QCOMPARE(trimmedString(order(QStringLiteral("KO-1001")), "status"), QStringLiteral("preparing"));

        // Answers what is held and also ends the holding, so the last request of this test is
        // answered directly.
        _sim->releaseHeldResponses();
        QTRY_VERIFY(held->isFinished());
        QCOMPARE(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(_sim->heldResponseCount(), 0);
        // No longer held.
        QCOMPARE(post(QStringLiteral("/api/kds/orders/KO-1003/bump"), R"({"status":"ready"})").status, 200);
    }

    // In the path, %20 stands for a space and %2F for a slash, so KO%209%2F1 means "KO 9/1". The
    // path has to be split at its slashes before the id is decoded, or the slash inside the id
    // would cut it in two.
    void idsArePercentDecoded() {
        bj::object ticket = order(QStringLiteral("KO-1001"));
        // The copy keeps the lines of KO-1001 but needs its own id, so that the bump below can
        // only find the new ticket.
        ticket["id"] = "KO 9/1";
        QCOMPARE(_sim->addKitchenOrder(ticket), QStringLiteral("KO 9/1"));
        const auto r = post(QStringLiteral("/api/kds/orders/KO%209%2F1/bump"), R"({"status":"ready"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(trimmedString(order(QStringLiteral("KO 9/1")), "status"), QStringLiteral("ready"));
    }
};

QTEST_GUILESS_MAIN(TstSimWrites)
#include "tst_sim_writes.moc"

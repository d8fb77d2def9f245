// The cooks' writes: what reaches the master register, how each answer becomes a result and a message,
// when a write is queued, and when the board's own copy changes.

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_canned_http_server.h"
#include "support_client.h"
#include "support_json.h"
#include "velta_master_simulator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace velta;
using velta::testing::CannedHttpServer;
using velta::testing::CannedReply;
using velta::testing::CannedRequest;
using velta::testing::FakePlatform;

namespace bj = boost::json;
namespace jr = velta::json_readers;
using velta::testing::ClientPtr;
using velta::testing::keysOf;
using velta::testing::parseObject;
using velta::testing::startSimulator;

namespace {

// The client gets this as its clock, so the times it writes are predictable: a queued record must
// say 2024-03-14T12:30:05.250, the 250 ms included.
const QDateTime kNow = QDateTime(QDate(2024, 3, 14), QTime(12, 30, 5, 250));
// Stands for "no value" in a text column. It is kept apart from an empty or blank text, which is a
// value in its own right and has its own rows.
const QString kNone = QStringLiteral("<none>");

// Only the exact marker becomes nullopt. Blank text such as "   " is passed on untouched, so that
// the client's own trimming is what gets tested.
std::optional<QString> orNone(const QString& text) {
    return text == kNone ? std::nullopt : std::optional<QString>(text);
}

// Comparing serialized text makes the JSON type count, so the text "true" does not equal the
// boolean true, and it makes the order of keys count too.
QString text(const bj::object& object) {
    return QString::fromStdString(bj::serialize(object));
}

// A client that believes it is connected to the server on `port` with `token` as its lease.
struct Rig {
    // The timeout has to be known here because the client takes its timings in the constructor.
    // Tests that let a request run into it pass a short one.
    explicit Rig(std::chrono::milliseconds requestTimeout = std::chrono::seconds(5)) {
        VeltaSatelliteClient::Timings timings;
        timings.requestTimeout = requestTimeout;
        client.reset(new VeltaSatelliteClient(fake.services, timings, [] { return kNow; }));
    }

    // The default token is enough for the canned server, whose handlers in these tests do not look
    // at it. Tests against the simulator pass a token from issueLease().
    void pointAt(quint16 port, const QString& token = QStringLiteral("lease-token")) {
        testing::pointAt(*client, port, token);
    }

    // The peer refers to the client, so assigning through a temporary one, as in
    // peer().deviceName() = ..., still changes the client itself.
    VeltaSatelliteClientTestPeer peer() { return VeltaSatelliteClientTestPeer(*client); }

    // Declared before client because members are destroyed in reverse order: the platform must
    // outlive the client built on its services.
    FakePlatform fake = testing::makeFakePlatformServices();
    ClientPtr client;
};

// A two-line ticket of the hot kitchen, both lines pending.
KitchenOrder sampleTicket(const QString& id) {
    // arg() fills every %1, so the id "KO-1" also yields the line ids "KO-1-L1" and "KO-1-L2" that
    // tests use to address a line.
    const QString json =
        QStringLiteral(
            R"({"id":"%1","order_number":"#07","status":"pending","created_at":"2024-03-14T12:20:00",
        "items":[{"id":"%1-L1","product_label":"Tajine","status":"pending","station":"hotKitchen"},
                 {"id":"%1-L2","product_label":"Harira","status":"pending","station":"hotKitchen"}]})")
            .arg(id);
    return KitchenOrder::fromMap(parseObject(json.toUtf8()), kNow);
}

// Selects the client call in runOp() and with it the meaning of the columns a, b and c.
enum class Op { bump, recall, toggle, reprint, set86 };

// Not a coroutine itself: it returns the client's own task for the caller to wait on. The meaning
// of the arguments depends on op: a is the order id, or the product number for set86; b is a
// status, a line id, a station or a flag; c is a station, a status or an operator name. Recall
// ignores b and c, reprint ignores c.
QCoro::Task<bool> runOp(VeltaSatelliteClient& client, Op op, QString a, QString b, QString c) {
    switch (op) {
    case Op::bump:
        return client.bumpKitchenOrder(a, kitchenStatusFromString(b), orNone(c));
    case Op::recall:
        return client.recallKitchenOrder(a);
    case Op::toggle:
        return client.toggleKitchenItem(a, b, kitchenStatusFromString(c));
    case Op::reprint:
        return client.reprintKitchenOrder(a, orNone(b));
    case Op::set86:
        // Any b other than exactly "true" means false, and an a that is not a number would become
        // product 0, so rows have to spell both correctly.
        return client.toggleProduct86(a.toLongLong(), b == QLatin1String("true"), c);
    }
    // The switch returns for each enumerator. An Op added without its own case would land here,
    // which is undefined behaviour and not a failed test.
    Q_UNREACHABLE();
}

} // namespace

// QTest keeps column values by metatype, so Op needs one for addColumn and QFETCH. The macro has
// to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Op)

class TstWrites : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that slot adds.
    void requestsReachTheMaster_data();
    void requestsReachTheMaster();
    void idsInPathsArePercentEncoded();
    void answers_data();
    void answers();
    void bumpAppliesOnlyAcceptedWrites_data();
    void bumpAppliesOnlyAcceptedWrites();
    void writeInFlightAtDisposeIsKept();
    void enqueueKeepsAFullQueueOfUniqueRecords();
    void demoModeAppliesLocallyAndSendsNothing();
};

// The body column is the exact text expected on the wire, key order included. Bump, recall and
// toggle carry an idempotency key; reprint and the 86 switch do not.
void TstWrites::requestsReachTheMaster_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body"); // $DEVICE: the client's device id; $KEY: the idempotency key
    // Must agree with the body column: when false, no key header is expected and the body must not
    // contain $KEY.
    QTest::addColumn<bool>("keyed");

    // The spaces around the station are the point of this row: " chaud " has to arrive as "chaud".
    QTest::newRow("bump at a station")
        << Op::bump << "KO-1001"
        << "ready"
        << " chaud "
        << "/api/kds/orders/KO-1001/bump"
        << R"({"order_id":"KO-1001","status":"ready","station":"chaud","device_id":"$DEVICE","idempotency_key":"$KEY"})"
        << true;
    // For a bump, "all" in any case and with spaces around it means no particular station, so the
    // field is left out and not sent as "ALL".
    QTest::newRow("bump for ALL stations sends no station")
        << Op::bump << "KO-1001"
        << "preparing"
        << " ALL "
        << "/api/kds/orders/KO-1001/bump"
        << R"({"order_id":"KO-1001","status":"preparing","device_id":"$DEVICE","idempotency_key":"$KEY"})"
        << true;
    QTest::newRow("bump with a blank station sends none")
        << Op::bump << "KO-1001"
        << "served"
        << "   "
        << "/api/kds/orders/KO-1001/bump"
        << R"({"order_id":"KO-1001","status":"served","device_id":"$DEVICE","idempotency_key":"$KEY"})"
        << true;
    // An absent station gives the same body as the blank one above.
    QTest::newRow("bump without station")
        << Op::bump << "KO-1002"
        << "ready" << kNone << "/api/kds/orders/KO-1002/bump"
        << R"({"order_id":"KO-1002","status":"ready","device_id":"$DEVICE","idempotency_key":"$KEY"})"
        << true;
    QTest::newRow("recall") << Op::recall << "KO-1007"
                            << ""
                            << ""
                            << "/api/kds/orders/KO-1007/recall"
                            << R"({"order_id":"KO-1007","device_id":"$DEVICE","idempotency_key":"$KEY"})"
                            << true;
    // Both ids travel twice, in the path and in the body, and the two places have to agree.
    QTest::newRow("toggle a line")
        << Op::toggle << "KO-1002"
        << "KO-1002-L1"
        << "ready"
        << "/api/kds/orders/KO-1002/items/KO-1002-L1/toggle"
        << R"({"order_id":"KO-1002","item_id":"KO-1002-L1","status":"ready","device_id":"$DEVICE","idempotency_key":"$KEY"})"
        << true;
    // Unlike a bump, a reprint gives "all" no special meaning: it is trimmed and sent as a station
    // name.
    QTest::newRow("reprint sends all like any station")
        << Op::reprint << "KO-1003"
        << " all "
        << ""
        << "/api/kds/orders/KO-1003/reprint"
        << R"({"order_id":"KO-1003","station":"all","device_id":"$DEVICE"})" << false;
    QTest::newRow("reprint without station") << Op::reprint << "KO-1003"
                                             << "  "
                                             << ""
                                             << "/api/kds/orders/KO-1003/reprint"
                                             << R"({"order_id":"KO-1003","device_id":"$DEVICE"})" << false;
    // The path is the same for any product; which one is meant is told only by the body, where the
    // text "5" has become the number 5.
    QTest::newRow("86 with an operator")
        << Op::set86 << "5"
        << "true"
        << "  Karim  "
        << "/api/menu/86"
        << R"({"product_id":5,"is_86":true,"operator_name":"Karim","device_id":"$DEVICE"})" << false;
    // A blank operator is replaced by the device name, which the test sets to "Poste grill" before
    // the call.
    QTest::newRow("86 without operator names the display")
        << Op::set86 << "5"
        << "false"
        << "  "
        << "/api/menu/86"
        << R"({"product_id":5,"is_86":false,"operator_name":"Poste grill","device_id":"$DEVICE"})" << false;
}

// Runs each kind of write against the simulated master and checks the request as it was received:
// method, headers, key and body.
void TstWrites::requestsReachTheMaster() {
    QFETCH(Op, op);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(bool, keyed);

    auto simulator = startSimulator();
    QVERIFY(simulator);
    Rig rig;
    rig.peer().deviceName() = QStringLiteral("Poste grill");
    // The lease is issued for this client's own device id, and the same token must come back in
    // the Authorization header below.
    const QString token = simulator->issueLease(rig.client->deviceId()).token;
    rig.pointAt(simulator->port(), token);

    QVERIFY(QCoro::waitFor(runOp(*rig.client, op, a, b, c)));
    QCOMPARE(rig.client->lastRpcError(), std::nullopt);
    // A bump sits in the outbox while it is being attempted, so an empty outbox shows that
    // acceptance took it out again.
    QVERIFY(rig.client->offlineOutbox().isEmpty());

    const QList<sim::SimRequestRecord> requests = simulator->requestsTo(path);
    // Exactly one request: an accepted write is not sent a second time.
    QCOMPARE(requests.size(), 1);
    const sim::SimRequestRecord& request = requests.first();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("X-Velta-Device-Id"), rig.client->deviceId().toUtf8());
    QCOMPARE(request.header("X-Velta-App-Type"), QByteArray("kds"));
    QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());

    const QString key = QString::fromUtf8(request.header("X-Idempotency-Key"));
    QCOMPARE(request.hasHeader("X-Idempotency-Key"), keyed);
    if (keyed) {
        // Text that is not a UUID parses to a null QUuid, which has neither this version nor this
        // variant, so malformed keys fail here as well.
        const QUuid uuid(key);
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(uuid.variant(), QUuid::DCE);
    }
    // The client draws the key at run time, so it is read from the header and put into the
    // expected body. That also proves header and body carry the same key. Rows without $KEY are
    // left unchanged by the second replacement.
    QString expected = body;
    expected.replace(QLatin1String("$DEVICE"), rig.client->deviceId()).replace(QLatin1String("$KEY"), key);
    QCOMPARE(QString::fromUtf8(request.body), expected);
    // Accepted once by the master register.
    QCOMPARE(simulator->appliedWriteCount(), 1);
}

// Ids are free text and must stay inside their own path segment. No handler is set, and the
// server's default reply counts as acceptance.
void TstWrites::idsInPathsArePercentEncoded() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    Rig rig;
    rig.pointAt(server.port());

    QVERIFY(
        QCoro::waitFor(rig.client->bumpKitchenOrder(QStringLiteral("KO 1/2?x#y%"), KitchenStatus::ready)));
    QVERIFY(QCoro::waitFor(rig.client->toggleKitchenItem(QStringLiteral("A/B"), QStringLiteral("L/1 é"),
                                                         KitchenStatus::served)));
    QVERIFY(QCoro::waitFor(rig.client->recallKitchenOrder(QStringLiteral("a!b'c(d)e*f~g.h_i-j"))));
    QVERIFY(QCoro::waitFor(rig.client->reprintKitchenOrder(QStringLiteral("@evil.example"))));

    QCOMPARE(server.requests.size(), 4);
    // Space, slash, question mark, hash and percent become %20, %2F, %3F, %23 and %25. Left raw,
    // the slash would add a path segment, and the question mark or hash would cut the path short
    // before "/bump".
    QCOMPARE(server.requests[0].target, QByteArray("/api/kds/orders/KO%201%2F2%3Fx%23y%25/bump"));
    // Each id is encoded by itself, so only the slashes of the route stay raw. The é is sent as
    // its two UTF-8 bytes, %C3%A9.
    QCOMPARE(server.requests[1].target, QByteArray("/api/kds/orders/A%2FB/items/L%2F1%20%C3%A9/toggle"));
    // These marks stay as they are, the same set that JavaScript's encodeURIComponent leaves
    // alone.
    QCOMPARE(server.requests[2].target, QByteArray("/api/kds/orders/a!b'c(d)e*f~g.h_i-j/recall"));
    QCOMPARE(server.requests[3].target, QByteArray("/api/kds/orders/%40evil.example/reprint"));
    // An id that starts with @ must not be read as part of the address: the request still names
    // the test server as its host.
    QCOMPARE(server.requests[3].header("Host"), "127.0.0.1:" + QByteArray::number(server.port()));
}

// How each answer (or its absence) becomes the write result, the message and, for the kinds of write
// that may wait, a queued record.
void TstWrites::answers_data() {
    QTest::addColumn<int>("status"); // HTTP status; 0: refused; -1: no answer in time; -2: no master known
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("contentType");
    // Passed to postRpc(): whether this write may wait in the outbox. It also decides whether the
    // request carries an idempotency key.
    QTest::addColumn<bool>("queue");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("expected"); // keys the result must hold; $KEY: the idempotency key
    QTest::addColumn<QString>("rpcError");
    QTest::addColumn<QString>("lastErrorCode");
    // Whether a record must remain after the call, both in the outbox in memory and in the stored
    // journal.
    QTest::addColumn<bool>("queued");
    // The failure line is expected only when a request was tried and got no answer. HTTP errors
    // and a missing master do not produce it.
    QTest::addColumn<bool>("logged");

    const QByteArray json = "application/json";
    const QString unavailable503 = QStringLiteral(
        "Caisse principale momentanément indisponible (HTTP 503) — opération mise en file d'attente.");
    // A network failure has two texts: this one when the write was queued, the next one when it
    // was not.
    const QString networkQueued =
        QStringLiteral("Erreur réseau — opération enregistrée en file d'attente pour envoi automatique.");
    const QString network =
        QStringLiteral("Erreur réseau lors de la communication avec la caisse principale.");

    // Accepted statuses.
    QTest::newRow("200 success true")
        << 200 << QByteArray(R"({"success":true,"order_status":"ready"})") << json << true << true
        << QByteArray(R"({"success":true,"order_status":"ready"})") << kNone << kNone << false << false;
    // With no body to read, the status alone decides, and the result is built as {"success":true}.
    QTest::newRow("204 without body")
        << 204 << QByteArray() << QByteArray() << true << true << QByteArray(R"({"success":true})") << kNone
        << kNone << false << false;
    // A null success is treated like a missing one and becomes true, while the other keys are
    // kept.
    QTest::newRow("200 success null")
        << 200 << QByteArray(R"({"success":null,"x":1})") << json << true << true
        << QByteArray(R"({"success":true,"x":1})") << kNone << kNone << false << false;
    // An unreadable body does not undo a 2xx status.
    QTest::newRow("200 body not JSON")
        << 200 << QByteArray("OK") << QByteArray("text/plain") << false << true
        << QByteArray(R"({"success":true})") << kNone << kNone << false << false;
    // A 2xx answer can still say no. The master's object is handed on as it is, no error text is
    // set, and the write is not queued although it could have been.
    QTest::newRow("200 success false")
        << 200 << QByteArray(R"({"success":false,"message":"Ticket déjà servi"})") << json << true << false
        << QByteArray(R"({"success":false,"message":"Ticket déjà servi"})") << kNone << kNone << false
        << false;
    // When success is present and not null, only the boolean true counts. The text "true" here and
    // the number 1 in the next row are both rejected.
    QTest::newRow("200 success as text")
        << 200 << QByteArray(R"({"success":"true"})") << json << true << false
        << QByteArray(R"({"success":"true"})") << kNone << kNone << false << false;
    QTest::newRow("201 success as 1") << 201 << QByteArray(R"({"success":1})") << json << true << false
                                      << QByteArray(R"({"success":1})") << kNone << kNone << false << false;

    // Passing failures of the master register.
    QTest::newRow("503 queued, the answer cannot claim success")
        << 503 << QByteArray(R"({"success":true,"queued":false,"error_code":"BUSY"})") << json << true
        << false
        << QByteArray(
               R"({"success":false,"queued":true,"status_code":503,"idempotency_key":"$KEY","error":"Caisse principale momentanément indisponible (HTTP 503) — opération mise en file d'attente.","error_code":"BUSY"})")
        << unavailable503 << kNone << true << false;
    // Two texts differ on purpose: the result keeps the master's "Base verrouillée", while
    // lastRpcError() tells that the write is queued. In the 503 row the reply has no error, so the
    // queue text fills both places.
    QTest::newRow("500 queued keeps the master's error in the result")
        << 500 << QByteArray(R"({"error":"Base verrouillée"})") << json << true << false
        << QByteArray(R"({"success":false,"queued":true,"status_code":500,"error":"Base verrouillée"})")
        << QStringLiteral(
               "Caisse principale momentanément indisponible (HTTP 500) — opération mise en file d'attente.")
        << kNone << true << false;
    // Without permission to wait, a 500 is handled like any refusal. The J delimiter is needed
    // because the text contains a closing parenthesis followed by a quote, which would end a plain
    // raw string.
    QTest::newRow("500 not queued is a refusal")
        << 500 << QByteArray("{}") << json << false << false
        << QByteArray(
               R"J({"success":false,"status_code":500,"error_code":null,"error":"Erreur serveur (HTTP 500)"})J")
        << QStringLiteral("Erreur serveur (HTTP 500)") << kNone << false << false;

    // Refusals.
    QTest::newRow("409 message trimmed")
        << 409
        << QByteArray(
               R"({"success":false,"error_code":"STATION_NOT_ON_ORDER","message":"  Ce ticket n'a aucune ligne pour ce poste. "})")
        << json << true << false
        << QByteArray(
               R"({"success":false,"status_code":409,"error_code":"STATION_NOT_ON_ORDER","error":"  Ce ticket n'a aucune ligne pour ce poste. "})")
        << QStringLiteral("Ce ticket n'a aucune ligne pour ce poste.") << kNone << false << false;
    // The reply has "code" and no "error_code", so the result takes "nf" from there. The row above
    // has no "error", so its result falls back on the message, untrimmed.
    QTest::newRow("404 message first for the text, error first for the result")
        << 404 << QByteArray(R"({"code":"nf","error":"Introuvable","message":"Ticket inconnu"})") << json
        << true << false
        << QByteArray(R"({"success":false,"status_code":404,"error_code":"nf","error":"Introuvable"})")
        << QStringLiteral("Ticket inconnu") << kNone << false << false;
    // With nothing usable in the reply, the text is built from the status number.
    QTest::newRow("400 without message")
        << 400 << QByteArray("{}") << json << true << false
        << QByteArray(R"J({"status_code":400,"error":"Erreur serveur (HTTP 400)"})J")
        << QStringLiteral("Erreur serveur (HTTP 400)") << kNone << false << false;
    // The bytes E9 and E0 are é and à in Latin-1 but not valid UTF-8 here, so the message reads
    // correctly only if the charset of the content type is followed.
    QTest::newRow("409 in Latin-1") << 409 << QByteArray("{\"message\":\"D\xe9j\xe0 servi\"}")
                                    << QByteArray("application/json; charset=ISO-8859-1") << true << false
                                    << QByteArray(R"({"status_code":409})") << QStringLiteral("Déjà servi")
                                    << kNone << false << false;
    // The code is recognised whatever its case: lastErrorCode() becomes INVALID_LEASE while the
    // result keeps the master's lower-case spelling. The write is not queued even though it may
    // wait.
    QTest::newRow("401 INVALID_LEASE is an authentication problem")
        << 401 << QByteArray(R"({"error_code":"invalid_lease","message":"Session expirée."})") << json << true
        << false << QByteArray(R"({"status_code":401,"error_code":"invalid_lease"})")
        << QStringLiteral("Session expirée.") << QStringLiteral("INVALID_LEASE") << false << false;
    // A bare 403 still counts as an authentication problem, and its code is made from the status:
    // HTTP_403.
    QTest::newRow("403 without code is an authentication problem")
        << 403 << QByteArray("{}") << json << false << false << QByteArray(R"({"status_code":403})")
        << QStringLiteral("Erreur serveur (HTTP 403)") << QStringLiteral("HTTP_403") << false << false;
    // The reply names a different cause, so lastErrorCode() stays unset.
    QTest::newRow("403 for another reason is only a refusal")
        << 403 << QByteArray(R"({"error_code":"STATION_LOCKED","message":"Poste verrouillé."})") << json
        << true << false << QByteArray(R"({"status_code":403,"error_code":"STATION_LOCKED"})")
        << QStringLiteral("Poste verrouillé.") << kNone << false << false;

    // No answer.
    QTest::newRow("refused, not queued")
        << 0 << QByteArray() << json << false << false
        << QByteArray(R"({"success":false,"error":")" + network.toUtf8() + "\"}") << network << kNone << false
        << true;
    // The result carries the key of the queued record, so a caller can tell which record belongs
    // to its write.
    QTest::newRow("refused, queued")
        << 0 << QByteArray() << json << true << false
        << QByteArray(R"({"success":false,"queued":true,"idempotency_key":"$KEY","error":")" +
                      networkQueued.toUtf8() + "\"}")
        << networkQueued << kNone << true << true;
    // A timeout is treated like a refused connection. The master may have received the write
    // without answering, so the queued record must keep the key that was sent.
    QTest::newRow("no answer in time, queued")
        << -1 << QByteArray() << json << true << false
        << QByteArray(R"({"success":false,"queued":true,"idempotency_key":"$KEY"})") << networkQueued << kNone
        << true << true;
    QTest::newRow("no answer in time, not queued")
        << -1 << QByteArray() << json << false << false << QByteArray(R"({"success":false})") << network
        << kNone << false << true;
    // Nothing is attempted without a master, so there is a text of its own and no log line.
    QTest::newRow("no master, not queued")
        << -2 << QByteArray() << json << false << false
        << QByteArray(R"({"success":false,"error":"Aucune caisse principale connectée."})")
        << QStringLiteral("Aucune caisse principale connectée.") << kNone << false << false;
    QTest::newRow("no master, queued")
        << -2 << QByteArray() << json << true << false
        << QByteArray(
               R"({"success":false,"queued":true,"idempotency_key":"$KEY","error":"Hors ligne — opération enregistrée dans la file d'attente locale."})")
        << QStringLiteral("Hors ligne — opération enregistrée dans la file d'attente locale.") << kNone
        << true << false;
}

// Calls postRpc() directly, so that each answer can be tried with and without permission to queue,
// then compares the result, the error fields, the log, the request and the outbox.
void TstWrites::answers() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, queue);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, expected);
    QFETCH(QString, rpcError);
    QFETCH(QString, lastErrorCode);
    QFETCH(bool, queued);
    QFETCH(bool, logged);

    CannedHttpServer server;
    QVERIFY(server.listen());
    // An empty optional leaves the request open without a reply, so the client's own timeout has
    // to end it. The lambda reads the fetched columns by reference; they are declared before the
    // server and so outlive it.
    server.handler = [&](const CannedRequest&) -> std::optional<CannedReply> {
        if (status == -1) {
            return std::nullopt;
        }
        return CannedReply{status, contentType, reply};
    };
    // Rows with status -1 wait this long in full, so it is kept short.
    Rig rig(std::chrono::milliseconds(300));
    if (status == 0) {
        // Nothing listens on this port, so the connection is refused. For -2, pointAt() is not
        // called at all and the client knows no master.
        rig.pointAt(CannedHttpServer::closedPort());
    } else if (status != -2) {
        rig.pointAt(server.port());
    }
    // A failure left over from before must not survive an accepted write.
    rig.peer().lastRpcErrorField() = QStringLiteral("earlier failure");

    testing::LogCapture log;
    const QString path = QStringLiteral("/api/kds/orders/KO-1/bump");
    // The body goes in without a key; if the write may wait, the client adds one itself.
    const bj::object result = QCoro::waitFor(
        rig.peer().postRpc(path, bj::object{{"order_id", "KO-1"}, {"status", "ready"}}, queue));

    QCOMPARE(isAcceptedWriteResult(result), accepted);
    // The result's own key is put in for $KEY, so the loop below proves only that a key is there.
    // That it matches the one sent and stored is checked further down.
    const QString key = jr::readText(result, "idempotency_key");
    const bj::object wanted = parseObject(QByteArray(expected).replace("$KEY", key.toUtf8()));
    // With an empty object the loop below would compare nothing and the row would pass without
    // testing anything.
    QVERIFY2(!wanted.empty(), expected.constData());
    // Only the listed keys are compared; the result may hold more. Each pair is wrapped in an
    // object of one key so that text() can show it and differences of type count.
    for (const auto& entry : wanted) {
        QVERIFY2(result.contains(entry.key()), entry.key().data());
        QCOMPARE(text(bj::object{{entry.key(), result.at(entry.key())}}),
                 text(bj::object{{entry.key(), entry.value()}}));
    }
    QCOMPARE(rig.client->lastRpcError(), orNone(rpcError));
    QCOMPARE(rig.client->lastErrorCode(), orNone(lastErrorCode));
    QCOMPARE(
        log.contains(QStringLiteral("[VeltaSatelliteClient] RPC POST ") + path + QStringLiteral(" failed: ")),
        logged);

    // Only a write that may wait carries a key, and the same key everywhere it goes.
    if (status > 0) {
        // A failed attempt is not repeated within the call: even a 503 leads to one request only.
        QCOMPARE(server.requests.size(), 1);
        const CannedRequest& sent = server.requests.first();
        const bj::object sentBody = parseObject(sent.body);
        QCOMPARE(sent.header("X-Idempotency-Key").has_value(), queue);
        QCOMPARE(jr::readOptionalText(sentBody, "idempotency_key").has_value(), queue);
        if (queue) {
            QCOMPARE(QString::fromUtf8(*sent.header("X-Idempotency-Key")),
                     jr::readText(sentBody, "idempotency_key"));
            // Guards against a key that is present but not a UUID, since QUuid turns such text
            // into a null value.
            QVERIFY(!QUuid(jr::readText(sentBody, "idempotency_key")).isNull());
        }
    }
    const QList<OfflineOutboxRecord>& outbox = rig.client->offlineOutbox();
    QCOMPARE(outbox.size(), queued ? 1 : 0);
    // Outcomes that are not queued must leave no journal behind, including an accepted write that
    // had been allowed to wait.
    QCOMPARE(testing::storedOutboxJournal(rig.fake).has_value(), queued);
    if (queued) {
        QVERIFY(!key.isEmpty());
        QCOMPARE(outbox.first().idempotencyKey, key);
        QCOMPARE(outbox.first().path, path);
        // What is stored is the caller's body with the key added at the end, so sending the record
        // later can repeat the same key.
        QCOMPARE(text(outbox.first().body),
                 QStringLiteral(R"({"order_id":"KO-1","status":"ready","idempotency_key":"%1"})").arg(key));
        QCOMPARE(outbox.first().createdAt, QStringLiteral("2024-03-14T12:30:05.250"));
        if (status > 0) {
            QCOMPARE(QString::fromUtf8(*server.requests.first().header("X-Idempotency-Key")), key);
        }
    }
}

// A 200 without a success key is an acceptance, while a 200 with a success that is false or text
// is not. The 503 row leaves the ticket alone but keeps the write.
void TstWrites::bumpAppliesOnlyAcceptedWrites_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("queued");

    QTest::newRow("accepted") << 200 << QByteArray(R"({"success":true,"order_status":"ready"})") << true
                              << false;
    QTest::newRow("accepted without success key") << 200 << QByteArray("{}") << true << false;
    QTest::newRow("answered success false") << 200 << QByteArray(R"({"success":false})") << false << false;
    QTest::newRow("answered success as text") << 200 << QByteArray(R"({"success":"true"})") << false << false;
    QTest::newRow("refused") << 404 << QByteArray(R"({"error_code":"ORDER_NOT_FOUND"})") << false << false;
    QTest::newRow("queued on 503") << 503 << QByteArray("{}") << false << true;
}

void TstWrites::bumpAppliesOnlyAcceptedWrites() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, applied);
    QFETCH(bool, queued);

    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [&](const CannedRequest&) {
        return std::optional<CannedReply>(CannedReply{status, "application/json", reply});
    };
    Rig rig;
    rig.pointAt(server.port());
    // The ticket is placed before the spy is created, so the signals counted can only come from
    // the bump.
    rig.peer().kitchenOrders() = {sampleTicket(QStringLiteral("KO-1"))};
    QSignalSpy changed(rig.client.get(), &VeltaSatelliteClient::changed);

    // A queued bump returns false as well: true means that the master has accepted it, not that it
    // will be sent later.
    QCOMPARE(QCoro::waitFor(rig.client->bumpKitchenOrder(QStringLiteral("KO-1"), KitchenStatus::ready)),
             applied);

    const KitchenOrder ticket = rig.client->kitchenOrders().value(0);
    QCOMPARE(ticket.status, applied ? KitchenStatus::ready : KitchenStatus::pending);
    // A bump without a station moves each line of the ticket along with it. A rejected or queued
    // one must leave no line half changed.
    for (const KitchenOrderItem& line : ticket.items) {
        QCOMPARE(line.status, applied ? KitchenStatus::ready : KitchenStatus::pending);
    }
    QCOMPARE(rig.client->offlineOutbox().size(), queued ? 1 : 0);
    // Every bump is in the outbox during its attempt (its card shows it waiting), so the board always
    // hears about it; the ticket itself changes only when accepted (above).
    QVERIFY(!changed.isEmpty());
}

// Closing the display while a bump is on its way: the master register may never have seen it.
void TstWrites::writeInFlightAtDisposeIsKept() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    // Holds the request open for the whole test, so the bump cannot be answered before the display
    // is closed.
    server.handler = [](const CannedRequest&) { return std::optional<CannedReply>(); };
    Rig rig;
    rig.pointAt(server.port());

    bool finished = false;
    // Starts as true so that the check below passes only if the bump really returned false.
    bool result = true;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda has
    // to stay alive until the coroutine has finished. Calling it in place as a temporary would
    // leave dangling captures.
    auto bump = [&]() -> QCoro::Task<void> {
        auto bump = rig.client->bumpKitchenOrder(QStringLiteral("KO-1"), KitchenStatus::ready);
        result = co_await std::move(bump);
        finished = true;
    };
    QCoro::Task<void> running = bump();
    // Disposing any earlier could hit a bump that has not been sent yet. Once the server holds the
    // request, the write is truly under way.
    QTRY_COMPARE(server.heldCount(), 1);
    rig.client->dispose();
    // The waiting coroutine must be resumed by the end of the attempt and not left hanging when
    // the client is disposed.
    QTRY_VERIFY(finished);
    QVERIFY(!result);

    const std::optional<QString> stored = testing::storedOutboxJournal(rig.fake);
    QVERIFY(stored.has_value());
    const QString sentKey =
        QString::fromUtf8(server.requests.first().header("X-Idempotency-Key").value_or(""));
    QVERIFY(!sentKey.isEmpty());
    // The journal must hold the key that was already sent, because the master can recognise a
    // repeated write only by that key.
    QVERIFY2(stored->contains(sentKey), qPrintable(*stored));
}

// Fills the outbox to its capacity, then tries a blank key, a duplicate and one record too many.
void TstWrites::enqueueKeepsAFullQueueOfUniqueRecords() {
    Rig rig;
    VeltaSatelliteClientTestPeer peer = rig.peer();
    QSignalSpy changed(rig.client.get(), &VeltaSatelliteClient::changed);
    // Keys run from k0 upwards. Each record must emit changed once, and reaching the capacity
    // exactly must not lose anything.
    for (int i = 0; i < kOfflineOutboxCapacity; ++i) {
        QCoro::waitFor(peer.enqueueOfflineWrite(bj::object{{"n", i}}, QStringLiteral("k%1").arg(i),
                                                QStringLiteral("/api/kds/orders/%1/bump").arg(i)));
    }
    QCOMPARE(rig.client->offlineOutbox().size(), kOfflineOutboxCapacity);
    QCOMPARE(changed.size(), kOfflineOutboxCapacity);
    QCOMPARE(rig.client->lostWriteCount(), 0);

    // Blank and already queued keys change nothing, not even the store.
    const std::optional<QString> before = testing::storedOutboxJournal(rig.fake);
    QCoro::waitFor(peer.enqueueOfflineWrite(bj::object{}, QStringLiteral("   "), QStringLiteral("/p")));
    // Keys are trimmed before they are compared, so " k5 " is the k5 already queued. The new body
    // with n = -1 must not replace the old one.
    QCoro::waitFor(
        peer.enqueueOfflineWrite(bj::object{{"n", -1}}, QStringLiteral(" k5 "), QStringLiteral("/p")));
    QCOMPARE(rig.client->offlineOutbox().size(), kOfflineOutboxCapacity);
    QCOMPARE(testing::storedOutboxJournal(rig.fake), before);
    QCOMPARE(changed.size(), kOfflineOutboxCapacity);

    // One more pushes out the oldest, and says so.
    QCoro::waitFor(
        peer.enqueueOfflineWrite(bj::object{{"n", 200}}, QStringLiteral(" new "), QStringLiteral("/p")));
    const QList<OfflineOutboxRecord>& outbox = rig.client->offlineOutbox();
    QCOMPARE(outbox.size(), kOfflineOutboxCapacity);
    // k0 was the oldest and is gone, so the queue now starts at k1 and the lost write is counted.
    QCOMPARE(outbox.first().idempotencyKey, QStringLiteral("k1"));
    QCOMPARE(outbox.last().idempotencyKey, QStringLiteral("new"));
    QCOMPARE(rig.client->lostWriteCount(), 1);
    // The journal gains one JSON line per added record, closed by a line feed. The line feed is a
    // literal of its own because a raw string would keep the backslash as text. The key appears
    // trimmed, as "new".
    QVERIFY(testing::storedOutboxJournal(rig.fake)->endsWith(QStringLiteral(
        R"({"add":{"idempotency_key":"new","path":"/p","body":{"n":200},"created_at":"2024-03-14T12:30:05.250"}})"
        "\n")));

    // What is stored is exactly what is queued: a start finds the same queue.
    ClientPtr restarted(new VeltaSatelliteClient(rig.fake.services, {}, [] { return kNow; }));
    // The second client shares only the fake platform with the first, so whatever it finds must
    // have come from the store.
    QCoro::waitFor(VeltaSatelliteClientTestPeer(*restarted).loadOfflineOutbox());
    QCOMPARE(keysOf(restarted->offlineOutbox()), keysOf(outbox));
}

// The simulator runs and the lease is valid, so a write that did leave the client could arrive.
// Otherwise the final check for no requests would prove nothing.
void TstWrites::demoModeAppliesLocallyAndSendsNothing() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    Rig rig;
    rig.pointAt(simulator->port(), simulator->issueLease(rig.client->deviceId()).token);
    rig.peer().isDemoMode() = true;
    rig.peer().kitchenOrders() = {sampleTicket(QStringLiteral("demo_1"))};
    // A real write left in the outbox before demo mode. It must be neither sent nor dropped.
    OfflineOutboxRecord waiting;
    waiting.idempotencyKey = QStringLiteral("k");
    waiting.path = QStringLiteral("/api/kds/orders/KO-1001/bump");
    waiting.body = bj::object{{"order_id", "KO-1001"}, {"status", "ready"}};
    rig.peer().offlineOutbox() = {waiting};
    QSignalSpy changed(rig.client.get(), &VeltaSatelliteClient::changed);

    QVERIFY(QCoro::waitFor(rig.client->toggleKitchenItem(QStringLiteral("demo_1"),
                                                         QStringLiteral("demo_1-L1"), KitchenStatus::ready)));
    QCOMPARE(rig.client->kitchenOrders().value(0).items.value(0).status, KitchenStatus::ready);
    // The second line stays pending: a toggle touches only the line it names.
    QCOMPARE(rig.client->kitchenOrders().value(0).items.value(1).status, KitchenStatus::pending);

    QVERIFY(QCoro::waitFor(rig.client->bumpKitchenOrder(QStringLiteral("demo_1"), KitchenStatus::served,
                                                        QStringLiteral("all"))));
    QCOMPARE(rig.client->kitchenOrders().value(0).status, KitchenStatus::served);

    QVERIFY(QCoro::waitFor(rig.client->recallKitchenOrder(QStringLiteral("demo_1"))));
    // Asks only that the ticket is no longer served, without fixing which status a recall leads
    // back to.
    QVERIFY(rig.client->kitchenOrders().value(0).status != KitchenStatus::served);

    QVERIFY(
        QCoro::waitFor(rig.client->reprintKitchenOrder(QStringLiteral("demo_1"), QStringLiteral("chaud"))));
    QVERIFY(QCoro::waitFor(rig.client->toggleProduct86(3, true, QStringLiteral("Chef"))));
    // Traced: toggle 1, bump 2, recall 3, the 86 switch 4.
    QCOMPARE(changed.size(), 4); // every write but the reprint changed the sample
    // Even an explicit flush sends nothing in demo mode, and the waiting record is still there
    // afterwards.
    QCOMPARE(QCoro::waitFor(rig.client->flushOfflineOutbox()), 0);

    QCOMPARE(rig.client->offlineOutbox().size(), 1);
    QVERIFY(simulator->requests().isEmpty());
}

// Gives the test a QCoreApplication without a GUI; waitFor() and the QTRY macros need its event
// loop. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TstWrites)
#include "tst_writes.moc"

// Inputs bigger or longer than anything a master register sends: an envelope over the size the display
// reads, an HTTP answer that never ends or is longer than its exchange allows, a flood of announcements
// from ever new senders. Each costs bounded memory, fails only what it belongs to, and leaves the rest
// working. Everything is served and sent on 127.0.0.1.

#include "mesh_client/http_exchange.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_live_servers.h"

#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
using velta::testing::LogCapture;
namespace live = velta::testing::live;

namespace {

const QString kLocalhost = QStringLiteral("127.0.0.1");
// The largest envelope the display reads, in UTF-8 bytes.
constexpr qsizetype kLiveMessageCap = 16 * 1024 * 1024;

// Qt's sender cuts a message into frames of this many bytes (its default outgoing frame size).
constexpr qsizetype kSenderFrameBytes = 512 * 1024;

// A ticket envelope of exactly `bytes` UTF-8 bytes, padded in its note with `pad` (one or two bytes).
// With a two-byte pad, `splitAtFrameEdge` decides whether the sender's frame edges fall inside a
// character (legal: a text frame may end mid-character, only the whole message must be UTF-8) or
// between two.
QString ticketOfSize(const QString& id, qsizetype bytes, QChar pad, bool splitAtFrameEdge = false) {
    QString head = QStringLiteral(R"({"event":"KITCHEN_ORDER_NEW","payload":{"id":"%1","status":"pending",)"
                                  R"("items":[],"note":")")
                       .arg(id);
    const QString tail = QStringLiteral(R"("}})");
    const qsizetype padBytes = QString(pad).toUtf8().size();
    // The pad starts at an even offset exactly when no frame edge (all even) cuts a two-byte character.
    if (padBytes == 2 && (head.toUtf8().size() % 2 == 1) != splitAtFrameEdge) {
        head += QLatin1Char('x');
    }
    const qsizetype frame = head.toUtf8().size() + tail.toUtf8().size();
    const qsizetype count = (bytes - frame) / padBytes;
    QString text = head + QString(count, pad);
    // An odd remainder with a two-byte pad is made up with one ASCII character, after the pad.
    if (text.toUtf8().size() + tail.size() < bytes) {
        text += QLatin1Char('x');
    }
    return text + tail;
}

// Answers every request with a 200 whose body never ends: chunked, or under a Content-Length far beyond
// anything, fed as fast as the client reads. Counts what it managed to send before the client hung up.
class EndlessHttpServer : public QObject {
public:
    enum class Framing { chunked, hugeLength };

    explicit EndlessHttpServer(Framing framing)
        : _framing(framing) {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                _serve(socket);
            }
        });
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return _server.serverPort(); }
    qint64 bodyBytesSent() const { return _sent; }
    int hungUp() const { return _hungUp; }

private:
    void _serve(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            _received[socket] += socket->readAll();
            if (!_answering.contains(socket) && _received[socket].contains("\r\n\r\n")) {
                _answering.insert(socket);
                socket->write(_framing == Framing::chunked
                                  ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                               "Transfer-Encoding: chunked\r\n\r\n")
                                  : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                               "Content-Length: 1000000000000\r\n\r\n"));
                _feed(socket);
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { _feed(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++_hungUp;
            _answering.remove(socket);
            _received.remove(socket);
            socket->deleteLater();
        });
    }

    void _feed(QTcpSocket* socket) {
        static const QByteArray piece(64 * 1024, ' ');
        while (_answering.contains(socket) && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * piece.size()) {
            if (_framing == Framing::chunked) {
                socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            } else {
                socket->write(piece);
            }
            _sent += piece.size();
        }
    }

    Framing _framing;
    QSet<QTcpSocket*> _answering;
    QHash<QTcpSocket*, QByteArray> _received;
    qint64 _sent = 0;
    int _hungUp = 0;
    // Last: it goes first, with its sockets, whose signals still reach the fields above.
    QTcpServer _server;
};

qint64 statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}
qint64 residentKb() {
    return statusKb("VmRSS:");
}
qint64 peakResidentKb() {
    return statusKb("VmHWM:");
}
// The peak starts again from the present resident size.
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// The endless server on a thread of its own, as a peer on another machine would be: the client's loop
// is not the one that feeds it.
class EndlessServerThread {
public:
    explicit EndlessServerThread(EndlessHttpServer::Framing framing) {
        _context.moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            &_context,
            [this, framing] {
                _server = new EndlessHttpServer(framing);
                _listening = _server->listen();
                _port = _server->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~EndlessServerThread() {
        QMetaObject::invokeMethod(
            &_context, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    EndlessServerThread(const EndlessServerThread&) = delete;
    EndlessServerThread& operator=(const EndlessServerThread&) = delete;

    bool listening() const { return _listening; }
    quint16 port() const { return _port; }
    int hungUp() const {
        int count = 0;
        QMetaObject::invokeMethod(
            const_cast<QObject*>(&_context), [this, &count] { count = _server->hungUp(); },
            Qt::BlockingQueuedConnection);
        return count;
    }
    qint64 bodyBytesSent() const {
        qint64 sent = 0;
        QMetaObject::invokeMethod(
            const_cast<QObject*>(&_context), [this, &sent] { sent = _server->bodyBytesSent(); },
            Qt::BlockingQueuedConnection);
        return sent;
    }

private:
    QThread _thread;
    QObject _context;
    EndlessHttpServer* _server = nullptr;
    bool _listening = false;
    quint16 _port = 0;
};

// Answers every request with the same raw bytes and hangs up, at once or a moment later: an answer
// whose body breaks off after its status.
class RawAnswerServer : public QObject {
public:
    RawAnswerServer(QByteArray answer, bool hangUpAtOnce)
        : _answer(std::move(answer))
        , _hangUpAtOnce(hangUpAtOnce) {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    _received += socket->readAll();
                    if (_received.contains("\r\n\r\n")) {
                        _received.clear();
                        ++_answered;
                        socket->write(_answer);
                        if (_hangUpAtOnce) {
                            socket->disconnectFromHost();
                        } else {
                            QTimer::singleShot(100ms, socket, [socket] { socket->disconnectFromHost(); });
                        }
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return _server.serverPort(); }
    int answered() const { return _answered; }

private:
    QByteArray _answer;
    bool _hangUpAtOnce = true;
    QByteArray _received;
    int _answered = 0;
    QTcpServer _server;
};

// A complete lease answer as JSON, so only the framing around it tells that the body broke off.
const QByteArray kLeaseBody = R"({"lease_token": "cut-token"})";

QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK\r\n" : " Refused\r\n");
}

QByteArray answerWithLength(int status, qsizetype announced) {
    return statusLine(status) +
           "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" +
           kLeaseBody;
}

QByteArray chunkedAnswer(int status, const QByteArray& afterFirstChunk) {
    return statusLine(status) + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
           QByteArray::number(kLeaseBody.size(), 16) + "\r\n" + kLeaseBody + "\r\n" + afterFirstChunk;
}

QByteArray announcement(int port) {
    return QStringLiteral(R"({"service":"velta_pos_mesh","port":%1,"store_name":"Flood"})")
        .arg(port)
        .toUtf8();
}

} // namespace

class TstBoundedInputs : public QObject {
    Q_OBJECT

private slots:
    void liveMessageSizeCap_data();
    void liveMessageSizeCap();
    void characterCutBetweenFramesReconnects();
    void endlessAnswerFailsItsExchange_data();
    void endlessAnswerFailsItsExchange();
    void answerLimitIsExact_data();
    void answerLimitIsExact();
    void endlessAuthAnswerIsANetworkError();
    void cutAnswerFailsItsExchange_data();
    void cutAnswerFailsItsExchange();
    void cutAuthAnswerStoresNoLease_data();
    void cutAuthAnswerStoresNoLease();
    void stalledAnswerEndsAtItsDeadlineQuietly();
    void announcementFloodStaysBounded();
    void overlongDatagramIsDropped();
};

void TstBoundedInputs::liveMessageSizeCap_data() {
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<QChar>("pad");
    QTest::addColumn<bool>("applied");
    QTest::newRow("at the cap: read") << kLiveMessageCap << QChar(u'x') << true;
    QTest::newRow("one byte over: dropped") << kLiveMessageCap + 1 << QChar(u'x') << false;
    // Accented text is sent in two-byte characters, split across the sender's frames.
    QTest::newRow("two-byte characters, 1 MB: read") << qsizetype(1000001) << QChar(u'é') << true;
    // Half as many characters as bytes: a limit counted in characters would let these through.
    QTest::newRow("two-byte characters, at the cap: read") << kLiveMessageCap << QChar(u'é') << true;
    QTest::newRow("two-byte characters, one byte over: dropped")
        << kLiveMessageCap + 1 << QChar(u'é') << false;
}

// What follows an oversized envelope on the same channel still arrives: a ticket and a PING, answered.
void TstBoundedInputs::liveMessageSizeCap() {
    QFETCH(qsizetype, bytes);
    QFETCH(QChar, pad);
    QFETCH(bool, applied);
    const QString big = ticketOfSize(QStringLiteral("ko-big"), bytes, pad);
    QCOMPARE(big.toUtf8().size(), bytes);

    live::ScriptedMaster master;
    QVERIFY(master.start());
    master.handler = [](const live::ScriptedRequest& r) {
        return r.path == QLatin1String("/api/mesh/auth")
                   ? live::ScriptedReply::json(200, R"({"lease_token": "scripted-token"})")
                   : live::ScriptedReply::json(404, "{}");
    };
    master.greeting = {big,
                       QStringLiteral(R"({"event":"KITCHEN_ORDER_NEW","payload":{"id":"ko-after",)"
                                      R"("status":"pending","items":[]}})"),
                       QStringLiteral(R"({"event":"PING"})")};
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = live::makeClient(fake);
    LogCapture log;

    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master.port())));
    QTRY_VERIFY2_WITH_TIMEOUT(master.webSocketMessages().contains(QStringLiteral(R"({"event":"PONG"})")),
                              qPrintable(log.text().right(2000)), 20000);

    QStringList ids;
    for (const KitchenOrder& order : client->kitchenOrders()) {
        ids.append(order.id);
    }
    QCOMPARE(ids.contains(QStringLiteral("ko-after")), true);
    QCOMPARE(ids.contains(QStringLiteral("ko-big")), applied);
    QCOMPARE(log.contains(QStringLiteral("WebSocket message dropped")), !applied);
    // The same channel is still open: no reconnection was needed.
    QCOMPARE(master.openSocketCount(), 1);
    QCOMPARE(master.requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
}

// A text frame may end inside a character; the socket of this Qt version takes that for bad UTF-8
// and closes the channel itself (1007). That end is logged with its reason and the display comes back
// on a new channel, where the next PING is answered.
void TstBoundedInputs::characterCutBetweenFramesReconnects() {
    const QString big = ticketOfSize(QStringLiteral("ko-cut"), 2 * kSenderFrameBytes, QChar(u'é'), true);
    const QByteArray bytes = big.toUtf8();
    QCOMPARE(bytes.size(), 2 * kSenderFrameBytes);
    QCOMPARE(quint8(bytes.at(kSenderFrameBytes - 1)), quint8(0xC3)); // the first half of "é"

    live::ScriptedMaster master;
    QVERIFY(master.start());
    master.handler = [](const live::ScriptedRequest& r) {
        return r.path == QLatin1String("/api/mesh/auth")
                   ? live::ScriptedReply::json(200, R"({"lease_token": "scripted-token"})")
                   : live::ScriptedReply::json(404, "{}");
    };
    master.greeting = {big};
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 200ms;
    auto client = live::makeClient(fake, timings);
    LogCapture log;

    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master.port())));
    QTRY_VERIFY2_WITH_TIMEOUT(log.contains(QStringLiteral("WebSocket closed: code 1007")),
                              qPrintable(log.text().right(2000)), 20000);
    master.greeting = {QStringLiteral(R"({"event":"PING"})")};
    QTRY_VERIFY2_WITH_TIMEOUT(master.webSocketMessages().contains(QStringLiteral(R"({"event":"PONG"})")),
                              qPrintable(log.text().right(2000)), 20000);
    QVERIFY(master.requestsTo(QStringLiteral("/api/mesh/auth")).size() >= 2);
    QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::connected);
    // The channel's address carries the lease token; no line quotes it.
    QVERIFY(!log.contains(QStringLiteral("scripted-token")));
}

void TstBoundedInputs::endlessAnswerFailsItsExchange_data() {
    QTest::addColumn<EndlessHttpServer::Framing>("framing");
    QTest::addColumn<QByteArray>("method");
    // A request with a body reaches the network thread later than a GET: its read-ahead must hold too.
    QTest::newRow("chunked without end, GET") << EndlessHttpServer::Framing::chunked << QByteArray("GET");
    QTest::newRow("chunked without end, POST") << EndlessHttpServer::Framing::chunked << QByteArray("POST");
    QTest::newRow("a terabyte announced, GET") << EndlessHttpServer::Framing::hugeLength << QByteArray("GET");
    QTest::newRow("a terabyte announced, POST")
        << EndlessHttpServer::Framing::hugeLength << QByteArray("POST");
}

// The deadline alone would let a fast peer fill the memory: the exchange ends at the byte limit, well
// before its deadline, having taken in about the limit and no more.
void TstBoundedInputs::endlessAnswerFailsItsExchange() {
    QFETCH(EndlessHttpServer::Framing, framing);
    QFETCH(QByteArray, method);
    EndlessServerThread server(framing);
    QVERIFY(server.listening());
    QNetworkAccessManager network;

    HttpRequestSpec spec;
    spec.method = method;
    spec.body = "{}";
    spec.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/mesh/snapshot").arg(server.port()));
    spec.timeout = 120s;
    const qint64 idleKb = residentKb();
    resetPeakResident();
    const HttpResponse response = QCoro::waitFor(sendHttpRequest(&network, spec));

    QCOMPARE(response.outcome, HttpResponse::Outcome::networkError);
    QVERIFY(!response.isSuccess());
    QVERIFY(response.body.isEmpty());
    QVERIFY2(response.error.contains(QStringLiteral("longer than")), qPrintable(response.error));
    QTRY_COMPARE(server.hungUp(), 1);
    // The limit and the read-ahead, not what the server managed to send (on loopback, tens of MB).
    const qint64 grownBytes = (peakResidentKb() - idleKb) * 1024;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed blocks in quarantine (256 MB by default) and surrounds each with
    // red zones, so the resident figure says little about what the exchange held: the bound is checked
    // in the plain build, the failure and the hang-up above are checked here too.
    Q_UNUSED(grownBytes);
    return;
#endif
    QVERIFY2(
        grownBytes < 4 * kDefaultMaxAnswerBytes,
        qPrintable(QStringLiteral("%1 bytes grown, %2 sent").arg(grownBytes).arg(server.bodyBytesSent())));
}

void TstBoundedInputs::answerLimitIsExact_data() {
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<bool>("announced"); // Content-Length, else chunked
    QTest::addColumn<bool>("accepted");
    for (const bool announced : {true, false}) {
        const char* framing = announced ? "with a length" : "chunked";
        QTest::addRow("at the limit, %s", framing) << 1000 << announced << true;
        QTest::addRow("one byte over, %s", framing) << 1001 << announced << false;
    }
}

// Media files are read up to the size their manifest announces: the limit is the exchange's own.
void TstBoundedInputs::answerLimitIsExact() {
    QFETCH(int, bodyBytes);
    QFETCH(bool, announced);
    QFETCH(bool, accepted);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray body(bodyBytes, 'b');
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, body, announced] {
            if (!socket->readAll().contains("\r\n\r\n")) {
                return;
            }
            if (announced) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\n\r\n" + body);
            } else {
                socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
            }
        });
    });
    QNetworkAccessManager network;
    HttpRequestSpec spec;
    spec.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/media/photo.jpg").arg(server.serverPort()));
    spec.maxAnswerBytes = 1000;
    const HttpResponse response = QCoro::waitFor(sendHttpRequest(&network, spec));

    QCOMPARE(response.isSuccess(), accepted);
    QCOMPARE(response.body, accepted ? body : QByteArray());
}

// Through the client: an endless auth answer is the auth's network failure, reported as such.
void TstBoundedInputs::endlessAuthAnswerIsANetworkError() {
    EndlessServerThread server(EndlessHttpServer::Framing::chunked);
    QVERIFY(server.listening());
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.requestTimeout = 120s;
    auto client = live::makeClient(fake, timings);

    QVERIFY(!QCoro::waitFor(client->connectToMaster(kLocalhost, server.port())));
    QCOMPARE(client->lastErrorCode(), std::optional<QString>(QStringLiteral("NETWORK_ERROR")));
    QVERIFY(client->connectionState() != SatelliteConnectionState::connected);
    QTRY_COMPARE(server.hungUp(), 1);
}

// The body framings a peer can break after its status line, whole and cut, the peer hanging up at once
// behind its last bytes or a moment later. (A chunked body cut at a chunk's edge is left out: this Qt
// version may end such a reply as if it were whole, and nothing the reply shows tells the two apart.)
void addCutAnswerRows(bool withWholeAnswers) {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hangUpAtOnce");
    QTest::addColumn<bool>("whole");
    if (withWholeAnswers) {
        QTest::newRow("200, whole, with a length")
            << answerWithLength(200, kLeaseBody.size()) << true << true;
        QTest::newRow("200, whole, chunked") << chunkedAnswer(200, "0\r\n\r\n") << true << true;
        // Qt names these two statuses with codes of the protocol and proxy ranges.
        for (const int status : {400, 404, 407}) {
            QTest::addRow("%d, whole", status) << answerWithLength(status, kLeaseBody.size()) << true << true;
        }
    }
    QTest::newRow("200, shorter than its length")
        << answerWithLength(200, kLeaseBody.size() + 100) << true << false;
    QTest::newRow("200, shorter than its length, later hang-up")
        << answerWithLength(200, kLeaseBody.size() + 100) << false << false;
    if (withWholeAnswers) {
        QTest::newRow("404, shorter than its length")
            << answerWithLength(404, kLeaseBody.size() + 100) << true << false;
    }
}

void TstBoundedInputs::cutAnswerFailsItsExchange_data() {
    addCutAnswerRows(true);
}

// Half a body is no answer, whatever its status: the exchange fails as a network error and hands out
// nothing of what arrived, so no caller can read a complete-looking lease or receipt out of it.
void TstBoundedInputs::cutAnswerFailsItsExchange() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, hangUpAtOnce);
    QFETCH(bool, whole);
    RawAnswerServer server(answer, hangUpAtOnce);
    QVERIFY(server.listen());
    QNetworkAccessManager network;
    HttpRequestSpec spec;
    spec.method = "POST";
    spec.body = "{}";
    spec.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/mesh/auth").arg(server.port()));
    const HttpResponse response = QCoro::waitFor(sendHttpRequest(&network, spec));

    QVERIFY2(response.answered() == whole, qPrintable(response.error));
    QCOMPARE(response.bodyComplete, whole);
    if (whole) {
        QCOMPARE(response.body, kLeaseBody);
    } else {
        QCOMPARE(response.outcome, HttpResponse::Outcome::networkError);
        QVERIFY(!response.isSuccess());
        QVERIFY(response.body.isEmpty());
        QVERIFY2(response.error.contains(QStringLiteral("cut off")), qPrintable(response.error));
    }
}

void TstBoundedInputs::cutAuthAnswerStoresNoLease_data() {
    addCutAnswerRows(false);
}

// Through the client: a login answer that broke off is the login's network failure; the token it seemed
// to carry is neither held nor stored.
void TstBoundedInputs::cutAuthAnswerStoresNoLease() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, hangUpAtOnce);
    RawAnswerServer server(answer, hangUpAtOnce);
    QVERIFY(server.listen());
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = live::makeClient(fake);

    QVERIFY(!QCoro::waitFor(client->connectToMaster(kLocalhost, server.port())));
    QCOMPARE(server.answered(), 1);
    QCOMPARE(client->lastErrorCode(), std::optional<QString>(QStringLiteral("NETWORK_ERROR")));
    QVERIFY(client->connectionState() != SatelliteConnectionState::connected);
    QVERIFY(!client->lease().has_value());
    QVERIFY(!fake.credentials->secrets.contains(testing::stored_keys::kTokenKey));
}

// Announcements from more master registers than anyone has: the list keeps the newest 64, the oldest
// make way, and what is left still goes by the usual age rule.
// A peer that sends half a body and then nothing: the deadline aborts the reply, and what the reply held
// is not read again once it is closed (which only prints Qt's "device not open" warning, and a QML test
// that ends with a request in flight fails on it).
void TstBoundedInputs::stalledAnswerEndsAtItsDeadlineQuietly() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (socket->readAll().contains("\r\n\r\n")) {
                socket->write(answerWithLength(200, kLeaseBody.size() + 100));
            }
        });
    });
    QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
    QNetworkAccessManager network;
    HttpRequestSpec spec;
    spec.method = "POST";
    spec.body = "{}";
    spec.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/mesh/auth").arg(server.serverPort()));
    spec.timeout = 300ms;
    const HttpResponse response = QCoro::waitFor(sendHttpRequest(&network, spec));

    QCOMPARE(response.outcome, HttpResponse::Outcome::timedOut);
    QVERIFY(response.body.isEmpty());
}

void TstBoundedInputs::announcementFloodStaysBounded() {
    FakePlatform fake = testing::makeFakePlatformServices();
    // Each announcement is a millisecond younger than the one before it.
    auto at = std::make_shared<QDateTime>(QDateTime(QDate(2024, 3, 9), QTime(19, 0)));
    VeltaSatelliteClient::Timings timings;
    timings.discoveryPruneInterval = 3600s;
    VeltaSatelliteClient client(fake.services, timings, [at] {
        *at = at->addMSecs(1);
        return *at;
    });
    const quint16 port = live::freeUdpPort();
    client.setDiscoveryPort(port);
    VeltaSatelliteClientTestPeer peer(client);
    QCoro::waitFor(client.startDiscovery());
    QVERIFY(peer.udpSocket() != nullptr);

    // Batches small enough for the socket's receive buffer, each waited for: none is lost on the way.
    constexpr int kBatches = 50;
    constexpr int kPerBatch = 20;
    QUdpSocket sender;
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int i = 0; i < kPerBatch; ++i) {
            sender.writeDatagram(announcement(1 + batch * kPerBatch + i), QHostAddress::LocalHost, port);
        }
        const QString last = QStringLiteral("127.0.0.1:%1").arg((batch + 1) * kPerBatch);
        QTRY_VERIFY(peer.discoveredMastersField().contains(last));
        QVERIFY(peer.discoveredMastersField().size() <= 64);
    }

    const QList<DiscoveredMasterPos> found = client.discoveredMasters();
    QCOMPARE(found.size(), 64);
    for (const DiscoveredMasterPos& master : found) {
        QVERIFY2(master.port > kBatches * kPerBatch - 64, qPrintable(master.key()));
    }
    // Pruning still works on what is left.
    *at = at->addSecs(3600);
    peer.pruneDiscoveredMasters();
    QVERIFY(client.discoveredMasters().isEmpty());
}

void TstBoundedInputs::overlongDatagramIsDropped() {
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    const quint16 port = live::freeUdpPort();
    client.setDiscoveryPort(port);
    VeltaSatelliteClientTestPeer peer(client);
    QCoro::waitFor(client.startDiscovery());

    QByteArray padded = announcement(7001);
    padded.insert(padded.size() - 1, ",\"pad\":\"" + QByteArray(5000, 'p') + "\"");
    QUdpSocket sender;
    sender.writeDatagram(padded, QHostAddress::LocalHost, port);
    sender.writeDatagram(announcement(7002), QHostAddress::LocalHost, port);
    QTRY_VERIFY(peer.discoveredMastersField().contains(QStringLiteral("127.0.0.1:7002")));
    QVERIFY(!peer.discoveredMastersField().contains(QStringLiteral("127.0.0.1:7001")));
}

QTEST_GUILESS_MAIN(TstBoundedInputs)
#include "tst_bounded_inputs.moc"

// The live link on its own, without a client: the heartbeat and the silence limit, the reconnection
// schedule, an opening that gets no answer, and a release while the socket is still opening.

#include "mesh_client/link/master_link.h"
#include "support/link_peers.h"
#include "support/log_capture.h"
#include "support_live_servers.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

using namespace velta;
using namespace std::chrono_literals;
namespace live = velta::testing::live;

namespace {

const QString kLocalhost = QStringLiteral("127.0.0.1");

MasterLinkTarget silentTarget(const live::SilentTcpServer& server) {
    MasterLinkTarget target;
    target.host = kLocalhost;
    target.port = server.port();
    target.token = QStringLiteral("link-token");
    target.appType = QStringLiteral("kds");
    target.deviceId = QStringLiteral("device-1");
    target.deviceName = QStringLiteral("Cuisine");
    return target;
}

// The master register's end of the channel on loopback: it accepts one socket and records its texts.
class LoopbackMaster {
public:
    bool start() {
        QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
            QWebSocket* end = _server.nextPendingConnection();
            end->setParent(&_server);
            _ends.append(end);
            QObject::connect(end, &QWebSocket::textMessageReceived, end,
                             [this](const QString& text) { received.append(text); });
        });
        return _server.listen(QHostAddress::LocalHost, 0);
    }
    MasterLinkTarget target() const {
        MasterLinkTarget t;
        t.host = kLocalhost;
        t.port = _server.serverPort();
        t.appType = QStringLiteral("kds");
        t.deviceId = QStringLiteral("device-1");
        return t;
    }
    int openEnds() const {
        return static_cast<int>(std::count_if(_ends.begin(), _ends.end(), [](const QWebSocket* end) {
            return end->state() == QAbstractSocket::ConnectedState;
        }));
    }

    // The master register's end of the first accepted socket, once there is one.
    QWebSocket* firstEnd() const { return _ends.isEmpty() ? nullptr : _ends.first(); }

    QStringList received;

private:
    QWebSocketServer _server{QStringLiteral("master"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket*> _ends;
};

bool reconnectPending(const MasterLink& link) {
    return link.reconnectTimer() != nullptr && link.reconnectTimer()->isActive();
}

} // namespace

class TstMasterLink : public QObject {
    Q_OBJECT

private slots:
    void heartbeatSilence_data();
    void heartbeatSilence();
    void reconnectDelays();
    void openingTimesOut();
    void disposeWhileOpening();
    void messagesHandedOnInOrderAsUtf8();
};

void TstMasterLink::heartbeatSilence_data() {
    QTest::addColumn<bool>("pongs");
    QTest::addColumn<QList<int>>("ticks"); // seconds after the channel opened
    QTest::addColumn<int>("silentAt");     // 1-based tick; 0: never

    QTest::newRow("no PONG: silent at the third tick") << false << QList<int>{30, 60, 90} << 3;
    QTest::newRow("75 s of silence is still alive") << false << QList<int>{75, 76} << 2;
    QTest::newRow("each PONG keeps it alive") << true << QList<int>{30, 60, 90, 120, 150} << 0;
}

void TstMasterLink::heartbeatSilence() {
    QFETCH(bool, pongs);
    QFETCH(QList<int>, ticks);
    QFETCH(int, silentAt);

    LoopbackMaster master;
    QVERIFY(master.start());
    const QDateTime opened(QDate(2024, 3, 14), QTime(12, 0, 5, 123));
    QDateTime now = opened;
    MasterLink link(MasterLink::Timings{}, [&now] { return now; });
    QSignalSpy silent(&link, &MasterLink::silenceExceeded);
    QSignalSpy ended(&link, &MasterLink::ended);
    auto opening = link.open(master.target());
    QVERIFY(QCoro::waitFor(opening));
    QTRY_COMPARE(master.openEnds(), 1);
    QVERIFY(link.heartbeatTimer() != nullptr && link.heartbeatTimer()->isActive());

    for (int i = 0; i < ticks.size(); ++i) {
        now = opened.addSecs(ticks.at(i));
        link.heartbeatTick();
        const int tick = i + 1;
        if (tick == silentAt) {
            QCOMPARE(silent.count(), 1);
            QVERIFY(link.socket() == nullptr);
            QVERIFY(link.heartbeatTimer() == nullptr);
            QTRY_COMPARE(master.openEnds(), 0);
            QCOMPARE(master.received.size(), tick - 1); // no PING once silent
            QCOMPARE(ended.count(), 0);                 // a close of its own reaches nobody
            return;
        }
        QCOMPARE(silent.count(), 0);
        QTRY_COMPARE(master.received.size(), tick);
        QVERIFY(master.received.last().contains(QLatin1String(R"("event":"PING")")));
        if (pongs) {
            link.notePong();
        }
    }
    QCOMPARE(silentAt, 0);
    QCOMPARE(master.openEnds(), 1);
    QCOMPARE(ended.count(), 0);
}

void TstMasterLink::reconnectDelays() {
    MasterLink link(MasterLink::Timings{}, {}); // the documented delays: no timer fires within the test
    QSignalSpy due(&link, &MasterLink::reconnectDue);
    QPointer<QTimer> previous;
    const QList<int> expected{4000, 8000, 12000, 12000, 12000};
    for (int i = 0; i < expected.size(); ++i) {
        link.scheduleReconnect(QStringLiteral("10.0.0.5"));
        QCOMPARE(link.reconnectAttempt(), i + 1);
        QVERIFY(reconnectPending(link));
        QCOMPARE(link.reconnectTimer()->interval(), expected.at(i));
        QVERIFY(link.reconnectTimer()->isSingleShot());
        // One timer at a time: the one it replaces is cancelled.
        if (previous) {
            QVERIFY(!previous->isActive());
        }
        previous = link.reconnectTimer();
    }
    link.resetReconnectAttempts();
    link.scheduleReconnect(QStringLiteral("10.0.0.5"));
    QCOMPARE(link.reconnectTimer()->interval(), 4000);
    link.release();
    QVERIFY(link.reconnectTimer() == nullptr);
    QCOMPARE(due.count(), 0);
}

void TstMasterLink::openingTimesOut() {
    live::SilentTcpServer silent;
    QVERIFY(silent.start());
    MasterLink::Timings timings;
    timings.openTimeout = 150ms;
    MasterLink link(timings, {});
    QSignalSpy ended(&link, &MasterLink::ended);
    testing::LogCapture log;

    QElapsedTimer clock;
    clock.start();
    auto opening = link.open(silentTarget(silent));
    QVERIFY(!QCoro::waitFor(opening));
    QVERIFY(clock.elapsed() < 1500);
    QCOMPARE(log.lines(),
             QStringList{"[VeltaSatelliteClient] WebSocket connect failed: timed out after 150 ms"});
    QVERIFY(link.socket() == nullptr);
    QVERIFY(link.heartbeatTimer() == nullptr);
    QVERIFY(!link.isOpen());
    QVERIFY(!link.send(QStringLiteral("{}")));
    // A socket left "connecting" would hold the connection open: it was aborted.
    QTRY_COMPARE(silent.closedCount(), 1);
    QCOMPARE(ended.count(), 0); // a failed opening is the opener's answer, not an end of the channel
}

void TstMasterLink::disposeWhileOpening() {
    live::SilentTcpServer silent;
    QVERIFY(silent.start());
    MasterLink::Timings timings;
    timings.openTimeout = 10s;
    MasterLink link(timings, {});
    QSignalSpy ended(&link, &MasterLink::ended);
    QSignalSpy received(&link, &MasterLink::messageReceived);

    auto opening = link.open(silentTarget(silent));
    QTRY_COMPARE(silent.acceptedCount(), 1);
    link.release();
    // Resumed by the release, long before its own time limit.
    QTRY_VERIFY_WITH_TIMEOUT(opening.isReady(), 500);
    QVERIFY(!QCoro::waitFor(opening));
    QTRY_COMPARE(silent.closedCount(), 1);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(received.count(), 0);
    QVERIFY(link.heartbeatTimer() == nullptr);
    // Released for good: a new opening does not even start.
    auto again = link.open(silentTarget(silent));
    QVERIFY(!QCoro::waitFor(again));
    QCOMPARE(silent.acceptedCount(), 1);
}

// What the master register sends is handed on as UTF-8, in order, including what it sent just before it
// closed the channel (a revocation then the close): the end does not swallow messages already received.
void TstMasterLink::messagesHandedOnInOrderAsUtf8() {
    LoopbackMaster master;
    QVERIFY(master.start());
    MasterLink link({}, [] { return QDateTime::currentDateTimeUtc(); });
    QSignalSpy received(&link, &MasterLink::messageReceived);
    QSignalSpy ended(&link, &MasterLink::ended);
    // As the client does: an ended channel's socket is taken out at once.
    QObject::connect(&link, &MasterLink::ended, &link, [&link] { link.drop(); });
    auto opening = link.open(master.target());
    QVERIFY(QCoro::waitFor(opening));
    QTRY_VERIFY(master.firstEnd() != nullptr);

    const QStringList sent{QStringLiteral(R"({"event":"A"})"),
                           QStringLiteral(R"({"event":"B","payload":{"note":"Crème brûlée, sans œuf 🍮"}})"),
                           QStringLiteral(R"({"event":"SESSION_REVOKED"})")};
    for (const QString& text : sent) {
        master.firstEnd()->sendTextMessage(text);
    }
    master.firstEnd()->close();

    QTRY_COMPARE(ended.count(), 1);
    QTRY_COMPARE(received.count(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QCOMPARE(received.at(i).at(0).toByteArray(), sent.at(i).toUtf8());
    }
    link.release();
}

QTEST_GUILESS_MAIN(TstMasterLink)
#include "tst_master_link.moc"

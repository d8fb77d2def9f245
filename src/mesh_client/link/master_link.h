#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

namespace velta {

// Who opens the live channel, and where: everything the channel's address and its heartbeat carry.
struct MasterLinkTarget {
    QString host;
    int port = 0;
    // The lease token; it travels in the address, so it is kept out of every log line.
    std::optional<QString> token;
    QString appType;
    QString deviceId;
    QString deviceName;
    std::optional<QString> stationFilter;
};

// The one WebSocket to the master register, from the moment it starts opening to its end: its
// generations, the heartbeat (PING out, PONG in, the silence limit) and the reconnection schedule.
// It hands every text it receives on as UTF-8, a loop turn later and in order (`messageReceived`), and says
// when the channel ended
// (`ended`) or fell silent (`silenceExceeded`); what the texts mean and what an end changes is its
// owner's business.
//
// One socket at a time, from the moment it starts opening. Each socket has a generation number: taking
// a socket out moves the generation on, so an opening that was cut short knows it lost its place, and
// signals of a socket that was replaced reach nothing.
class MasterLink : public QObject {
    Q_OBJECT

public:
    struct Timings {
        std::chrono::milliseconds openTimeout{8000};
        std::chrono::milliseconds heartbeatInterval{30000};
        std::chrono::milliseconds heartbeatSilenceLimit{75000};
        std::chrono::milliseconds reconnectStep{4000}; // delay = step x min(max(attempt, 1), cap)
        int reconnectAttemptCap = 3;
    };
    using Clock = std::function<QDateTime()>;

    MasterLink(Timings timings, Clock clock, QObject* parent = nullptr);
    ~MasterLink() override;

    void setTimings(Timings timings) { _timings = timings; }
    // Whether a heartbeat beat should do anything now (the owner's connection is live); always by default.
    void setHeartbeatCondition(std::function<bool()> wanted) { _heartbeatWanted = std::move(wanted); }

    // Opens the channel to `target`, replacing any socket still there; true once it is open. The
    // heartbeat starts with it. False when the address is unusable, the opening failed or timed out, or a
    // newer opening or a close took its place meanwhile.
    QCoro::Task<bool> open(MasterLinkTarget target);
    // Closes the channel politely (a short grace, then the socket is cut). Its end reaches nobody.
    QCoro::Task<void> close();
    // Takes the socket out at once, without waiting; the heartbeat stops. Its end reaches nobody.
    void drop();
    // Releases the timers and the socket for good (an opening socket is aborted, an open one closed).
    void release();

    bool isOpen() const;
    // Sends a text on the open channel; false when it is not open or the text did not go.
    bool send(const QString& text);
    QWebSocket* socket() const { return _ws; }

    // --- heartbeat ---
    // A sign of life from the master register.
    void notePong() { _lastPongAt = _clock(); }
    std::optional<QDateTime> lastPongAt() const { return _lastPongAt; }
    QTimer* heartbeatTimer() const { return _heartbeatTimer; }
    // One beat: a PING while the master register was heard within the silence limit, else the socket
    // is closed and `silenceExceeded` follows. A PING that cannot be sent ends the channel.
    void heartbeatTick();

    // --- reconnection schedule ---
    // Starts (or restarts) the one reconnection timer: attempt n waits step x min(n, cap), then
    // `reconnectDue(address)` follows.
    void scheduleReconnect(const QString& address);
    void cancelReconnect();
    int reconnectAttempt() const { return _reconnectAttempt; }
    // A connection succeeded: the next failure starts the schedule from the first step again.
    void resetReconnectAttempts() { _reconnectAttempt = 0; }
    QTimer* reconnectTimer() const { return _reconnectTimer; }

signals:
    // One message of the live channel, as UTF-8.
    void messageReceived(const QByteArray& message);
    // The open socket of the current generation closed or failed, or a PING could not be sent.
    void ended();
    // The master register stayed silent past the limit; the socket is closed already.
    void silenceExceeded();
    void reconnectDue(QString address);

private:
    friend struct MasterLinkTestPeer;

    // The socket creation, in one place: every setting of the socket belongs here.
    QWebSocket* _createSocket();
    void _startHeartbeat();
    void _cancelHeartbeatTimer();
    void _unsubscribe();
    void _handOn(QByteArray message);
    void _onSocketEnded(quint64 generation);
    QString _withoutToken(QString text) const;

    Timings _timings;
    Clock _clock;
    std::function<bool()> _heartbeatWanted;
    MasterLinkTarget _target;

    QWebSocket* _ws = nullptr;
    QList<QMetaObject::Connection> _subscription;
    QTimer* _heartbeatTimer = nullptr;
    QTimer* _reconnectTimer = nullptr;
    int _reconnectAttempt = 0;
    std::optional<QDateTime> _lastPongAt;
    quint64 _generation = 0;
    bool _released = false;
};

} // namespace velta

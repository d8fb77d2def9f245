#pragma once

// The live channel's server side: every connected display's socket, the heartbeat in both directions,
// snapshot requests, and the broadcast of every change.

#include "sim_json.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>

namespace velta::sim {

struct SimWsSession {
    QString deviceId;
    QString deviceName;
    QString appType;
    QString stationFilter;
};

struct SimWsMessageRecord {
    QString deviceId;
    QString text;
    qint64 atMs = 0;
};

class SimWebSocketHub : public QObject {
    Q_OBJECT
public:
    explicit SimWebSocketHub(QObject* parent = nullptr);
    ~SimWebSocketHub() override;

    void adopt(std::unique_ptr<QWebSocket> socket, const SimWsSession& session);

    void broadcast(const QString& text);
    int sendTo(const QString& deviceId, const QString& text);
    // Ends the device's sockets with a close frame (after anything already sent to them).
    void closeDevice(const QString& deviceId);
    // Cuts every socket without a close frame, as a crashed or unplugged register would.
    void dropAll();

    int count() const { return int(_sessions.size()); }
    QStringList deviceIds() const;

    void setAnswerPings(bool answer) { _answerPings = answer; }
    bool answerPings() const { return _answerPings; }
    void setPingInterval(std::chrono::milliseconds interval);
    void sendPings();
    int pongCount() const { return _pongs; }
    void setSnapshotProvider(std::function<bj::object()> provider) { _snapshot = std::move(provider); }

    QList<SimWsMessageRecord> messages() const { return _messages; }
    void clearMessages() { _messages.clear(); }

Q_SIGNALS:
    void connected(const QString& deviceId);
    void disconnected(const QString& deviceId);
    void messageReceived(const QString& deviceId, const QString& text);

private:
    void _onText(QWebSocket* socket, const QString& text);
    void _onGone(QWebSocket* socket);

    QHash<QWebSocket*, SimWsSession> _sessions;
    QTimer _pingTimer;
    bool _answerPings = true;
    int _pongs = 0;
    std::function<bj::object()> _snapshot;
    QList<SimWsMessageRecord> _messages;
};

} // namespace velta::sim

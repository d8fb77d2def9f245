#pragma once

// Announces the master register on UDP, as Velta POS does, so displays on the LAN find it.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <functional>

namespace velta::sim {

class SimAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit SimAnnouncer(QObject* parent = nullptr);

    void setTarget(const QHostAddress& host, quint16 port);
    void setInterval(std::chrono::milliseconds interval) { _timer.setInterval(interval); }
    void setPayload(std::function<QByteArray()> payload) { _payload = std::move(payload); }

    void start();
    void stop() { _timer.stop(); }
    bool isRunning() const { return _timer.isActive(); }
    // One announcement now (also sent at start).
    void announce();
    int sentCount() const { return _sent; }

private:
    QUdpSocket _socket;
    QTimer _timer;
    QHostAddress _host = QHostAddress::LocalHost;
    quint16 _port = 8090;
    std::function<QByteArray()> _payload;
    int _sent = 0;
};

} // namespace velta::sim

/*
 * Sends the bytes returned by the payload callback as one UDP datagram, at once on start and then
 * on each tick of a timer set to two seconds.
 */
#include "sim_announcer.h"

namespace velta::sim {

SimAnnouncer::SimAnnouncer(QObject* parent)
    : QObject(parent) {
    _timer.setInterval(std::chrono::seconds(2));
    connect(&_timer, &QTimer::timeout, this, &SimAnnouncer::announce);
}

void SimAnnouncer::setTarget(const QHostAddress& host, quint16 port) {
    _host = host;
    _port = port;
}

void SimAnnouncer::start() {
    announce();
    _timer.start();
}

void SimAnnouncer::announce() {
    if (!_payload) {
        return;
    }
    // The call returns -1 on failure, so a failed send is not counted and the next tick tries
    // again.
    if (_socket.writeDatagram(_payload(), _host, _port) >= 0) {
        ++_sent;
    }
}

} // namespace velta::sim

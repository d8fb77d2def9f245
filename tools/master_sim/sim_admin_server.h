#pragma once

// The simulator's control API for scripts and manual trials, on its own port and only ever on the
// loopback address: faults, pushed events, the snapshot, revocations and the log of what the displays
// sent (with lease tokens masked).

#include "velta_master_simulator.h"

#include <QHttpServer>
#include <QObject>

#include <memory>

namespace velta::sim {

class SimAdminServer : public QObject {
    Q_OBJECT
public:
    explicit SimAdminServer(VeltaMasterSimulator& simulator, QObject* parent = nullptr);

    bool listen(quint16 port, QString* error = nullptr);
    quint16 port() const { return _port; }

    // A request as the control API shows it: lease tokens in headers, query and body masked.
    static bj::object redacted(const SimRequestRecord& request);

private:
    SimReply _route(const QString& method, const QStringList& segments, const QByteArray& body);
    SimReply _state() const;
    SimReply _requests() const;
    SimReply _faults(const bj::object& body);
    SimReply _events(const bj::object& body);
    SimReply _devices(const QString& action, const bj::object& body);
    SimReply _pairing(const bj::object& body);
    SimReply _update(const bj::object& body);

    VeltaMasterSimulator& _sim;
    std::unique_ptr<QHttpServer> _http;
    quint16 _port = 0;
};

} // namespace velta::sim

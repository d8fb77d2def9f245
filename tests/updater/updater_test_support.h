#pragma once

// Shared pieces of the updater's tests: a small scripted HTTP server on loopback (answers chosen per path,
// with or without a length, slow or stalled), the simulator on a free port, and a way to wait for a
// coroutine's result without hanging the test when it never comes.

#include "support/fake_platform.h"
#include "updater/velta_desktop_updater.h"
#include "velta_master_simulator.h"

#include <boost/json.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

namespace velta::testing {

struct ScriptedReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool withLength = true;      // false: the end of the body is the end of the connection
    int delayMs = 0;             // before anything is sent
    int chunkSize = 0;           // > 0: the body goes out in pieces of this size, one per loop turn
    bool stallAfterHead = false; // headers and the first piece, then nothing more (connection kept open)
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    bool listen();
    quint16 port() const { return _server.serverPort(); }
    QString url(const QString& path) const;
    void setReply(const QString& path, ScriptedReply reply) { _replies.insert(path, std::move(reply)); }
    void setJson(const QString& path, const boost::json::value& json);
    int hits(const QString& path) const { return _hits.value(path); }
    void close();

private:
    void _serve(QTcpSocket* socket);
    void _sendBody(QPointer<QTcpSocket> socket, QByteArray rest, int chunkSize, bool closeAtEnd);

    QTcpServer _server;
    QHash<QString, ScriptedReply> _replies;
    QHash<QString, int> _hits;
    QList<QPointer<QTcpSocket>> _sockets;
};

// Where the tests' scripted servers serve the manifest.
inline const QString kManifestPath = QStringLiteral("/velta/pos/version.json");

// An updater over these layers with the test timings, its manifest address `manifestUrl` (the built-in
// one when empty).
std::unique_ptr<VeltaDesktopUpdater> makeUpdater(FakePlatform& fake, const QString& manifestUrl,
                                                 VeltaDesktopUpdater::Clock clock = {});

// Waits (running the loop) until the task has finished; false after the limit.
template <typename Task> bool waitReady(const Task& task, int limitMs = 15000) {
    return QTest::qWaitFor([&task] { return task.isReady(); }, limitMs);
}

// The simulator on a free loopback port, without announcements.
std::unique_ptr<sim::VeltaMasterSimulator> startUpdateSimulator(sim::MasterSimConfig config = {});

// Timings for tests: checks and exits in milliseconds, the check limit short.
VeltaDesktopUpdater::Timings fastTimings();

// A manifest offering `version`/`build` with a Linux and a Windows download of `url`.
boost::json::object manifestFor(const QString& version, qint64 build, const QString& url,
                                const QString& sha256, bool mandatory = false);

QString sha256Hex(const QByteArray& bytes);

} // namespace velta::testing

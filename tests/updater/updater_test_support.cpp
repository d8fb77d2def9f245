/*
 * Provides a scripted HTTP server on the local machine, together with the manifests, digests,
 * short timings and updater instances that the tests are built from. A connection passes to
 * _serve(), which collects the request head, looks up the scripted reply by path and writes it, in
 * paced pieces through _sendBody() if asked. All of this runs on the event loop of the test, so
 * nothing is answered while a test blocks. A reply has to be scripted before its request arrives,
 * and addresses are valid only after listen().
 */
#include "updater_test_support.h"

#include "core/models/json_readers.h"

#include <QCryptographicHash>
#include <QTimer>

namespace velta::testing {

namespace bj = boost::json;

ScriptedHttpServer::ScriptedHttpServer() {
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            _sockets.append(socket);
            // Moves ownership from the QTcpServer to this object, so sockets live until it is
            // destroyed unless deleted earlier. _sockets only observes them.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _serve(socket); });
        }
    });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    close();
}

bool ScriptedHttpServer::listen() {
    return _server.listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpServer::url(const QString& path) const {
    // The port is filled in first and the path last. A path containing %2F would otherwise have
    // its %2 taken for a place marker by the next arg().
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void ScriptedHttpServer::setJson(const QString& path, const bj::value& json) {
    ScriptedReply reply;
    reply.body = json_readers::toJsonText(json).toUtf8();
    setReply(path, reply);
}

// Drops connections without sending pending data, which a client sees as a lost connection.
// Scripted replies and hit counts stay, so listen() can resume with them.
void ScriptedHttpServer::close() {
    _server.close();
    for (const QPointer<QTcpSocket>& socket : std::as_const(_sockets)) {
        if (socket) {
            socket->abort();
        }
    }
    _sockets.clear();
}

void ScriptedHttpServer::_serve(QTcpSocket* socket) {
    // One request is answered per connection; later bytes are read and thrown away.
    if (socket->property("served").toBool()) {
        socket->readAll();
        return;
    }
    // A request head may arrive in several parts, so they are collected on the socket until the
    // blank line is seen.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) {
        return;
    }
    socket->setProperty("served", true);
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    // Counted before the lookup and the delay, so unscripted paths count too.
    _hits[path] += 1;
    ScriptedReply reply;
    if (_replies.contains(path)) {
        reply = _replies.value(path);
    } else {
        reply.status = 404;
        reply.contentType = "text/plain";
        reply.body = "not found";
    }
    QPointer<QTcpSocket> guard(socket);
    // The reply is copied into the handler, so a later setReply() does not alter an answer already
    // under way.
    QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
        if (!guard) {
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        if (reply.withLength) {
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        guard->write(head);
        // Content-Length still names the full size, so the client knows that data is missing.
        // Without a chunk size half the body is sent, for example 5000 of 10000 bytes.
        if (reply.stallAfterHead) {
            const int first = reply.chunkSize > 0 ? reply.chunkSize : int(reply.body.size() / 2);
            guard->write(reply.body.left(first));
            return;
        }
        _sendBody(guard, reply.body, reply.chunkSize, true);
    });
}

void ScriptedHttpServer::_sendBody(QPointer<QTcpSocket> socket, QByteArray rest, int chunkSize,
                                   bool closeAtEnd) {
    if (!socket) {
        return;
    }
    // The last piece may be exactly chunkSize long, so no empty piece follows. Closing marks the
    // end of a body sent without a length.
    if (chunkSize <= 0 || rest.size() <= chunkSize) {
        socket->write(rest);
        if (closeAtEnd) {
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(rest.left(chunkSize));
    socket->flush();
    const QByteArray remaining = rest.mid(chunkSize);
    QTimer::singleShot(5, this, [this, socket, remaining, chunkSize, closeAtEnd] {
        _sendBody(socket, remaining, chunkSize, closeAtEnd);
    });
}

std::unique_ptr<sim::VeltaMasterSimulator> startUpdateSimulator(sim::MasterSimConfig config) {
    // Overrides the caller's values: a free port is chosen by the system.
    config.port = 0;
    config.announce = false;
    auto simulator = std::make_unique<sim::VeltaMasterSimulator>(std::move(config));
    QString error;
    if (!simulator->start(&error)) {
        qWarning() << "simulator did not start:" << error;
        return nullptr;
    }
    return simulator;
}

VeltaDesktopUpdater::Timings fastTimings() {
    VeltaDesktopUpdater::Timings timings;
    timings.initialCheckDelay = std::chrono::milliseconds(40);
    timings.checkInterval = std::chrono::milliseconds(150);
    timings.checkTimeout = std::chrono::milliseconds(1500);
    timings.downloadTimeout = std::chrono::milliseconds(3000);
    timings.exitDelay = std::chrono::milliseconds(30);
    return timings;
}

bj::object manifestFor(const QString& version, qint64 build, const QString& url, const QString& sha256,
                       bool mandatory) {
    // Both platforms get the same entry, so the offer does not depend on where the tests run.
    const bj::object download{{"url", json_readers::toJsonValue(url)},
                              {"sha256", json_readers::toJsonValue(sha256)}};
    bj::object manifest;
    manifest["version"] = json_readers::toJsonValue(version);
    manifest["buildNumber"] = build;
    manifest["title"] = "Nouvelle version";
    manifest["changelog"] = bj::array{"Tickets plus lisibles", "Corrections"};
    manifest["mandatory"] = mandatory;
    manifest["suite"] = bj::object{{"kds", bj::object{{"windows", download}, {"linux", download}}}};
    return manifest;
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::unique_ptr<VeltaDesktopUpdater> makeUpdater(FakePlatform& fake, const QString& manifestUrl,
                                                 VeltaDesktopUpdater::Clock clock) {
    // The address must be stored before the updater is built. An empty one leaves the preferences
    // untouched.
    if (!manifestUrl.isEmpty()) {
        fake.preferences->values.insert(QString::fromLatin1(updater_keys::kManifestUrl), manifestUrl);
    }
    return std::make_unique<VeltaDesktopUpdater>(fake.services, nullptr, fastTimings(), std::move(clock));
}

} // namespace velta::testing

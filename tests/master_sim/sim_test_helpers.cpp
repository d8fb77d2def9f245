/*
 * Turns Qt's asynchronous HTTP and WebSocket calls into blocking ones for the simulator tests. The
 * waits run the event loop, so other objects in the test's thread keep working meanwhile. A test
 * usually starts a simulator, posts a body from authBody, and passes the lease token from the
 * answer to authHeaders or wsUrl. HTTP calls end in one send method, while the WebSocket client
 * collects texts as they arrive and hands them out through a read position that moves forward.
 */
#include "sim_test_helpers.h"

#include <QBuffer>

namespace velta::sim::testing {

QByteArray HttpResult::header(const QByteArray& name) const {
    // The first match wins, and names are compared without regard to case, as HTTP defines them. A
    // missing header and an empty one both give an empty array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

HttpResult HttpClient::get(const QString& url, const SimHeaders& headers) {
    return send("GET", url, {}, headers);
}

HttpResult HttpClient::post(const QString& url, const QByteArray& body, const SimHeaders& headers) {
    SimHeaders all = headers;
    // Appended last, and setRawHeader replaces an earlier value, so this type wins over one passed
    // by the caller.
    all.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return send("POST", url, body, all);
}

HttpResult HttpClient::send(const QByteArray& verb, const QString& url, const QByteArray& body,
                            const SimHeaders& headers) {
    QNetworkRequest request{QUrl(url)};
    for (const auto& [key, value] : headers) {
        request.setRawHeader(key, value);
    }
    // The network manager reads the body from this buffer while sending, so it must outlive the
    // reply. Declared first, it is destroyed last.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QNetworkReply> reply(_nam.sendCustomRequest(request, verb, &buffer));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished would not signal again, and the wait would run its full 10
    // s.
    if (!reply->isFinished()) {
        finished.wait(10000);
    }
    HttpResult result;
    // Without an HTTP answer the attribute is invalid and the status becomes 0; the cause is then
    // in the error field.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.json = parseObject(result.body).value_or(bj::object{});
    return result;
}

std::unique_ptr<VeltaMasterSimulator> startSimulator(MasterSimConfig config) {
    // Port 0 lets the system pick a free port. Both values replace whatever the caller's
    // configuration held.
    config.port = 0;
    config.announce = false;
    auto sim = std::make_unique<VeltaMasterSimulator>(std::move(config));
    QString error;
    if (!sim->start(&error)) {
        qWarning() << "simulator did not start:" << error;
        // Callers must check for null before using the simulator.
        return nullptr;
    }
    return sim;
}

// The device id is not checked against the token, which lets tests send a lease under another
// device's name.
SimHeaders authHeaders(const QString& token, const QString& deviceId) {
    return {{"X-Velta-Device-Id", deviceId.toUtf8()},
            {"X-Velta-App-Type", "kds"},
            {"Authorization", "Bearer " + token.toLatin1()}};
}

QByteArray authBody(const QString& deviceId, const std::optional<QString>& code,
                    const std::optional<QString>& existingToken) {
    // The pairing code is always a member, null when none is given, whereas the existing lease is
    // left out entirely.
    bj::object body{{"device_id", toJson(deviceId)},
                    {"device_name", "Poste grill"},
                    {"app_type", "kds"},
                    {"pairing_code", toJsonOrNull(code)},
                    {"station_filter", "grill"}};
    if (existingToken) {
        body["existing_lease_token"] = toJson(*existingToken);
    }
    return toBytes(body);
}

WsClient::WsClient() {
    connect(&_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { _texts.append(text); });
}

bool WsClient::open(const QString& url) {
    // Both spies exist before the socket opens, so neither outcome can be missed.
    QSignalSpy connected(&_socket, &QWebSocket::connected);
    QSignalSpy disconnected(&_socket, &QWebSocket::disconnected);
    _socket.open(QUrl(url));
    QDeadlineTimer deadline(5000);
    while (connected.isEmpty() && disconnected.isEmpty() && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    // A channel that opened and was closed again straight away counts as refused.
    return connected.count() > 0 && isOpen();
}

void WsClient::send(const bj::object& envelope) {
    _socket.sendTextMessage(QString::fromUtf8(toBytes(envelope)));
}

void WsClient::sendText(const QString& text) {
    _socket.sendTextMessage(text);
}

// Messages with other names are skipped for good, so waits must follow the order of arrival.
// Skipped texts can still be read through texts().
std::optional<bj::object> WsClient::waitForEvent(const QString& event, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        for (; _consumed < _texts.size(); ++_consumed) {
            auto message = parseObject(_texts.at(_consumed).toUtf8());
            if (message && trimmedString(*message, "event") == event) {
                // Returning bypasses the loop's own increment; without this step the next call
                // would find the same message again.
                ++_consumed;
                return message;
            }
        }
        // Checked after the scan, so a message that has already arrived is found even with a
        // timeout of 0.
        if (deadline.hasExpired()) {
            return std::nullopt;
        }
        QTest::qWait(5);
    }
}

// Returns true at once for a socket that was never opened.
bool WsClient::waitForClose(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    return _socket.state() == QAbstractSocket::UnconnectedState;
}

QString wsUrl(const VeltaMasterSimulator& sim, const QString& token, const QString& deviceId) {
    QString url = sim.baseUrl();
    url.replace(0, 4, QStringLiteral("ws"));
    return url + QStringLiteral("/ws?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)) +
           QStringLiteral("&app_type=kds&device_id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(deviceId)) +
           QStringLiteral("&device_name=Poste%20grill");
}

} // namespace velta::sim::testing

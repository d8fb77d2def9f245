#pragma once

// Small synchronous HTTP and WebSocket clients for the simulator's tests, talking to it over real
// loopback sockets.

#include "sim_json.h"
#include "velta_master_simulator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace velta::sim::testing {

struct HttpResult {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    bj::object json; // empty when the body is not an object

    QString errorCode() const { return trimmedString(json, "error_code"); }
    QByteArray header(const QByteArray& name) const;
};

class HttpClient {
public:
    HttpResult get(const QString& url, const SimHeaders& headers = {});
    HttpResult post(const QString& url, const QByteArray& body, const SimHeaders& headers = {});
    HttpResult send(const QByteArray& verb, const QString& url, const QByteArray& body,
                    const SimHeaders& headers);

private:
    QNetworkAccessManager _nam;
};

// A simulator on a free loopback port, without announcements, with a known pairing code.
std::unique_ptr<VeltaMasterSimulator> startSimulator(MasterSimConfig config = {});

SimHeaders authHeaders(const QString& token, const QString& deviceId);
QByteArray authBody(const QString& deviceId, const std::optional<QString>& code = std::nullopt,
                    const std::optional<QString>& existingToken = std::nullopt);

// A WebSocket client that keeps every text message it receives.
class WsClient : public QObject {
    Q_OBJECT
public:
    WsClient();
    // True when the channel opened; false when it was refused or failed.
    bool open(const QString& url);
    void send(const bj::object& envelope);
    void sendText(const QString& text);
    // Waits for the next message whose "event" is the given name; none after the timeout.
    std::optional<bj::object> waitForEvent(const QString& event, int timeoutMs = 5000);
    bool waitForClose(int timeoutMs = 5000);
    bool isOpen() const { return _socket.state() == QAbstractSocket::ConnectedState; }
    QStringList texts() const { return _texts; }

private:
    QWebSocket _socket;
    QStringList _texts;
    int _consumed = 0;
};

QString wsUrl(const VeltaMasterSimulator& sim, const QString& token, const QString& deviceId);

} // namespace velta::sim::testing

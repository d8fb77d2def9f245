#include "mesh_client/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <coroutine>

#include <algorithm>
#include <memory>

namespace velta {

namespace {

// How much of an answer the network layer may read ahead of this loop.
constexpr qint64 kReplyBufferBytes = 1024 * 1024;

// Resumes the waiting coroutine directly from the reply's finished signal. QCoro's own wait resumes on a
// later loop turn, so a reply aborted while its owner is being disposed would leave the coroutine
// suspended for good when the owner is deleted before the loop turns again.
struct ReplyFinished {
    QNetworkReply* reply;
    QMetaObject::Connection connection;

    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        connection = QObject::connect(reply, &QNetworkReply::finished, reply, [this, waiting] {
            QObject::disconnect(connection);
            waiting.resume();
        });
    }
    void await_resume() const noexcept {}
};

QNetworkRequest buildRequest(const HttpRequestSpec& spec) {
    QNetworkRequest request(spec.url);
    for (const auto& [name, value] : spec.headers) {
        request.setRawHeader(name, value);
    }
    // The master register is a peer on the LAN: a redirect elsewhere is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkReply* startRequest(QNetworkAccessManager* network, const HttpRequestSpec& spec) {
    const QNetworkRequest request = buildRequest(spec);
    if (spec.method == "GET") {
        return network->get(request);
    }
    if (spec.method == "POST") {
        return network->post(request, spec.body);
    }
    return network->sendCustomRequest(request, spec.method, spec.body);
}

// Errors of the transport, a proxy or the protocol, as opposed to the ones Qt derives from an error
// status (mostly codes of 200 and up, but a 400 and a 407 are named in the protocol and proxy ranges).
bool isCutOff(QNetworkReply::NetworkError error, int status) {
    if ((status == 400 && error == QNetworkReply::ProtocolInvalidOperationError) ||
        (status == 407 && error == QNetworkReply::ProxyAuthenticationRequiredError)) {
        return false;
    }
    const int code = static_cast<int>(error);
    return (code > 0 && code < 200) || (code >= 300 && code < 400);
}

// Qt ends a reply without an error when the peer hangs up right behind the last bytes it sent, even
// when fewer arrived than the Content-Length announced: the lengths are compared here. (A compressed
// body is announced by its compressed length and arrives unpacked; an answer to HEAD, a 204 and a 304
// have no body whatever they announce.)
bool isShortOfItsLength(const QNetworkReply& reply, const QByteArray& method, qint64 received) {
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!announced.isValid() || method == "HEAD" || status == 204 || status == 304 ||
        (!encoding.isEmpty() && encoding != "identity")) {
        return false;
    }
    return received < announced.toLongLong();
}

} // namespace

QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager* network, HttpRequestSpec spec,
                                          std::function<void(QNetworkReply*)> track) {
    HttpResponse response;
    if (network == nullptr) {
        response.error = QStringLiteral("no HTTP client");
        co_return response;
    }
    QNetworkReply* reply = startRequest(network, spec);
    if (track) {
        track(reply);
    }
    // Shared with the timer's slot, which may outlive nothing: the timer dies with this frame.
    auto timedOut = std::make_shared<bool>(false);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline.start(spec.timeout);
    // The body is taken out of the reply as it arrives and counted: an announced or received length over
    // the limit ends the exchange at once. The reply's own buffer is kept small, so it stops reading from
    // the network while this loop is busy instead of piling up what a fast peer sends. (Progress signals
    // are throttled: they would come too late.)
    auto tooLong = std::make_shared<bool>(false);
    auto body = std::make_shared<QByteArray>();
    const qint64 limit = spec.maxAnswerBytes;
    const qint64 readAhead = std::min<qint64>(limit + 1, kReplyBufferBytes);
    reply->setReadBufferSize(readAhead);
    // The network thread learns the read-ahead by a signal that only reaches it once it holds the
    // request. A GET is handed over while it is created, so the setting above arrives; a request with a
    // body is handed over a loop turn later, after its body is queued, and the setting is lost: the
    // answer is then read ahead without any bound (hundreds of MB a second on a LAN). It is said again
    // once the request is surely there: when its body goes out, and when the answer's head arrives.
    const auto repeatReadAhead = [reply, readAhead] { reply->setReadBufferSize(readAhead); };
    if (!spec.body.isEmpty() || spec.method != "GET") {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, repeatReadAhead,
                         Qt::SingleShotConnection);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, repeatReadAhead,
                         Qt::SingleShotConnection);
    }
    const auto takeBody = [reply, tooLong, body, limit] {
        if (*tooLong) {
            return;
        }
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limit) {
            *tooLong = true;
        } else if (reply->isOpen()) {
            // An aborted reply (the client closing, the deadline) is closed: reading it only warns.
            body->append(reply->readAll());
            *tooLong = body->size() > limit;
        }
        if (*tooLong) {
            body->clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, takeBody);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeBody);
    co_await ReplyFinished{reply, {}};
    deadline.stop();

    // What the last read left in the reply counts too.
    takeBody();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*tooLong) {
        response.outcome = HttpResponse::Outcome::networkError;
        response.bodyComplete = false;
        response.error = QStringLiteral("answer longer than %1 bytes").arg(limit);
    } else if (*timedOut) {
        response.outcome = HttpResponse::Outcome::timedOut;
        response.error = QStringLiteral("timed out after %1 ms").arg(spec.timeout.count());
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        response.outcome = HttpResponse::Outcome::aborted;
        response.bodyComplete = false;
        response.error = QStringLiteral("request cancelled");
    } else if (status.isValid() && status.toInt() > 0 &&
               (isCutOff(reply->error(), status.toInt()) ||
                isShortOfItsLength(*reply, spec.method, body->size()))) {
        // Transport, proxy and protocol errors after the status mean a cut body (shorter than its
        // Content-Length, broken chunking, connection lost): whatever it held, 2xx or not, is not the
        // answer, so the exchange failed like one that never got a status. Nothing reads half a lease or
        // takes half a write's answer for its receipt.
        response.outcome = HttpResponse::Outcome::networkError;
        response.bodyComplete = false;
        response.error = QStringLiteral("network error %1: answer cut off after status %2")
                             .arg(static_cast<int>(reply->error()))
                             .arg(status.toInt());
    } else if (status.isValid() && status.toInt() > 0) {
        // An error status (404, 500...) is an answer of its own.
        response.outcome = HttpResponse::Outcome::answered;
        response.status = status.toInt();
        response.body = std::move(*body);
        response.contentType = reply->rawHeader("Content-Type");
    } else {
        response.outcome = HttpResponse::Outcome::networkError;
        // errorString() carries the URL, which may carry the lease token: log the code only.
        response.error = QStringLiteral("network error %1").arg(static_cast<int>(reply->error()));
    }
    reply->deleteLater();
    co_return response;
}

void abortPendingReplies(const QList<QPointer<QNetworkReply>>& replies) {
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply.isNull()) {
            continue;
        }
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

void OutstandingReplies::track(QNetworkReply* reply) {
    _replies.removeIf([](const QPointer<QNetworkReply>& r) { return r.isNull() || r->isFinished(); });
    _replies.append(reply);
}

void OutstandingReplies::abortAll() {
    const QList<QPointer<QNetworkReply>> replies = std::exchange(_replies, {});
    abortPendingReplies(replies);
}

QStringConverter::Encoding httpBodyEncoding(const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    QByteArray charset;
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0) {
            charset = charset.left(end).trimmed();
        }
        charset.replace('"', "");
    }
    if (charset.isEmpty()) {
        // Only JSON proper defaults to UTF-8; any other type without a charset is read as Latin-1.
        const qsizetype parameters = type.indexOf(';');
        const QByteArray mediaType = (parameters < 0 ? type : type.left(parameters)).trimmed();
        return mediaType == "application/json" ? QStringConverter::Utf8 : QStringConverter::Latin1;
    }
    return QStringConverter::encodingForName(charset.constData()).value_or(QStringConverter::Latin1);
}

std::optional<QString> decodeHttpBody(const QByteArray& body, const QByteArray& contentType) {
    QStringDecoder decoder(httpBodyEncoding(contentType), QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace velta

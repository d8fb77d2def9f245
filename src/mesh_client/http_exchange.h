#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringConverter>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velta {

// Coroutine notes (the one place they are written; other code points here).
// - GCC 12 mishandles temporaries made inside a co_await expression (an argument destroyed twice, or
//   never; a lambda turned into std::function freed twice). Whenever a call's arguments are not trivial,
//   name the task first and await it by move: `auto task = f(args); co_await std::move(task);`. Two
//   awaits in one conditional expression are miscompiled too: one statement each.
// - After every co_await the object may be disposed (check `_disposed`) or gone (hold a QPointer and
//   check it) before touching any member.

// Ordered request headers: (name, value).
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// What an answer may hold unless the request says otherwise: five times a large restaurant's snapshot
// (about 1.7 MB). A longer answer fails its exchange as soon as the excess arrives, so an endless body
// costs this much memory and no more.
constexpr qint64 kDefaultMaxAnswerBytes = 8 * 1024 * 1024;

struct HttpRequestSpec {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // A total deadline for the whole exchange, not a silence timer.
    std::chrono::milliseconds timeout{8000};
    // The most body bytes read; past it the exchange ends as a network error.
    qint64 maxAnswerBytes = kDefaultMaxAnswerBytes;
};

struct HttpResponse {
    enum class Outcome {
        answered,     // an HTTP status and the whole body arrived (any status, 2xx or not)
        timedOut,     // the deadline passed first
        networkError, // refused, unreachable, reset, TLS..., or the body was cut off after its status
        aborted,      // cancelled from outside (disposal)
    };
    Outcome outcome = Outcome::networkError;
    int status = 0;
    QByteArray body;
    // The Content-Type header as sent (for the charset rules of the callers).
    QByteArray contentType;
    // False when the status arrived but the body did not arrive whole (connection lost, broken chunking,
    // longer than allowed, aborted mid-body): the outcome is then not `answered`, `body` is empty and
    // `error` says why.
    bool bodyComplete = true;
    // Human-readable reason for timedOut / networkError / aborted / an incomplete body / an answer over
    // its limit. Never holds the URL.
    QString error;

    bool answered() const { return outcome == Outcome::answered; }
    bool isSuccess() const { return answered() && status >= 200 && status <= 299; }
};

// Sends one request and waits for the whole answer or the deadline. `track` (optional) is called with
// the reply as soon as it exists, so an owner can abort everything it has in flight when it is disposed.
QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager* network, HttpRequestSpec spec,
                                          std::function<void(QNetworkReply*)> track = {});

// Ends every request still running: each `sendHttpRequest` waiting on one resumes at once, with the
// outcome `aborted`, before the owner deletes its network manager.
void abortPendingReplies(const QList<QPointer<QNetworkReply>>& replies);

// The requests an owner has in flight, so that its dispose can end them all: a coroutine waiting on a
// reply of a deleted network manager would never resume.
class OutstandingReplies {
public:
    void track(QNetworkReply* reply);
    // The `track` argument of `sendHttpRequest` for this owner.
    std::function<void(QNetworkReply*)> tracker() {
        return [this](QNetworkReply* reply) { track(reply); };
    }
    // Aborts every request still running; each waiting `sendHttpRequest` resumes with `aborted`.
    void abortAll();

private:
    QList<QPointer<QNetworkReply>> _replies;
};

// Body text by the answer's character set: UTF-8 when the type is JSON without a charset or names UTF-8,
// Latin-1 when it names Latin-1 or no type is known; none when the bytes are not valid in that charset.
std::optional<QString> decodeHttpBody(const QByteArray& body, const QByteArray& contentType);
// The character set decodeHttpBody reads the body in.
QStringConverter::Encoding httpBodyEncoding(const QByteArray& contentType);

} // namespace velta

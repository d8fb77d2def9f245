/*
 * Walks a list of base addresses in order, skips the one in use, and offers the caller each that
 * shows signs of life until the caller accepts one or stops the walk. The run awaits one probe at
 * a time, and a probe makes up to two GET requests through the injected exchange. The caller's
 * switch callback then decides whether the walk goes on. Because the object can be disposed or
 * destroyed during any wait, each resumption checks for that before touching members.
 */
#include "mesh_client/link/standby_failover.h"

#include "core/models/json_readers.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

// The answer's code is trimmed and upper-cased before comparing, so " invalid_lease " matches
// "INVALID_LEASE"; the codes passed in must therefore be upper case.
bool errorCodeIn(const bj::object& body, std::initializer_list<const char*> codes) {
    const QString errorCode = jr::readText(body, "error_code").trimmed().toUpper();
    return std::any_of(codes.begin(), codes.end(),
                       [&](const char* c) { return errorCode == QLatin1String(c); });
}

} // namespace

StandbyFailover::StandbyFailover(Exchange exchange, Headers headers, QObject* parent)
    : QObject(parent)
    , _exchange(std::move(exchange))
    , _headers(std::move(headers)) {}

std::optional<QString> StandbyFailover::normalizeUrl(std::optional<QString> value) {
    QString text = value.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) {
        text.prepend(QStringLiteral("http://"));
    }
    const QUrl url(text);
    const QString host = url.host().trimmed();
    if (!url.isValid() || host.isEmpty()) {
        return std::nullopt;
    }
    const int port = url.port(kDefaultPort);
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    // An IPv6 address keeps its brackets, or the port could not be told from it.
    const QString hostPart =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return url.scheme() + QStringLiteral("://") + hostPart + QLatin1Char(':') + QString::number(port);
}

void StandbyFailover::setStandbyUrl(std::optional<QString> standby) {
    standby = normalizeUrl(std::move(standby));
    // A changed or cleared standby takes its old address out of the list first, so later runs no
    // longer probe it.
    if (_standbyUrl.has_value() && _standbyUrl != standby) {
        _urls.removeAll(*_standbyUrl);
    }
    _standbyUrl = standby;
    if (standby.has_value() && !_urls.contains(*standby)) {
        _urls.append(*standby);
    }
}

QCoro::Task<std::pair<HttpResponse, bj::object>> StandbyFailover::_get(QString url) {
    HttpRequestSpec request;
    request.url = QUrl(url);
    request.headers = _headers();
    request.timeout = _probeTimeout;
    QCoro::Task<HttpResponse> exchange = _exchange(std::move(request));
    HttpResponse response = co_await std::move(exchange);
    bj::object body;
    // Without a complete answer the object stays empty, so callers must check the response before
    // reading meaning into it.
    if (response.answered()) {
        body = jr::parseObject(decodeHttpBody(response.body, response.contentType).value_or(QString()));
    }
    co_return std::pair<HttpResponse, bj::object>(std::move(response), std::move(body));
}

// None means nothing usable replied. A candidate with `answered` false is still alive: it refused
// the request with a known 401 code.
QCoro::Task<std::optional<StandbyCandidate>> StandbyFailover::_probe(QString url) {
    const QPointer<StandbyFailover> self(this);
    const QUrl parsed(url);
    StandbyCandidate candidate;
    candidate.host = parsed.host().trimmed();
    if (!parsed.isValid() || candidate.host.isEmpty()) {
        co_return std::nullopt;
    }
    candidate.port = parsed.port(kDefaultPort);

    bool alive = false;
    auto snapshotProbe = _get(url + QStringLiteral("/api/snapshot"));
    const auto [snapshotAnswer, snapshotBody] = co_await std::move(snapshotProbe);
    if (!self || _disposed) {
        co_return std::nullopt;
    }
    if (snapshotAnswer.answered() && snapshotAnswer.status == 200) {
        alive = candidate.answered = true;
        if (const bj::value* s = jr::find(snapshotBody, "snapshot"); s && s->is_object()) {
            candidate.snapshot = s->as_object();
        }
    } else if (snapshotAnswer.answered() && snapshotAnswer.status == 401 &&
               errorCodeIn(snapshotBody, {"INVALID_LEASE", "MISSING_TOKEN"})) {
        alive = true;
    }
    // A refused or failed snapshot request still leaves the board to try. A 200 here sets
    // `answered` without a snapshot, and a failure here does not undo `alive` from the first
    // request.
    if (!candidate.answered) {
        auto boardProbe = _get(url + QStringLiteral("/api/tv/board"));
        const auto [boardAnswer, boardBody] = co_await std::move(boardProbe);
        if (!self || _disposed) {
            co_return std::nullopt;
        }
        if (boardAnswer.answered() && boardAnswer.status == 200) {
            alive = candidate.answered = true;
        } else if (boardAnswer.answered() && boardAnswer.status == 401 &&
                   errorCodeIn(boardBody, {"TV_TOKEN_REQUIRED", "INVALID_LEASE", "MISSING_TOKEN"})) {
            alive = true;
        }
    }
    if (!alive) {
        co_return std::nullopt;
    }
    co_return candidate;
}

QCoro::Task<bool> StandbyFailover::run(QString currentBaseUrl, Switch switchTo) {
    if (_disposed || _urls.isEmpty() || _inProgress) {
        co_return false;
    }
    const QPointer<StandbyFailover> self(this);
    _inProgress = true;
    // Every exit after the flag is set goes through here; otherwise later runs would be refused.
    // The flag is left alone once the object is gone.
    const auto stop = [&](bool result) {
        if (self) {
            _inProgress = false;
        }
        return result;
    };
    const auto gone = [&] { return !self || _disposed; };
    const QString current = currentBaseUrl.toLower();
    // A copy, since `setStandbyUrl` may change the list while this coroutine waits.
    const QStringList urls = _urls;
    try {
        for (const QString& url : urls) {
            if (gone()) {
                co_return stop(false);
            }
            // The comparison is textual apart from case, so `currentBaseUrl` must have the same
            // form as the list entries.
            if (!current.isEmpty() && url.toLower() == current) {
                continue;
            }
            auto probing = _probe(url);
            std::optional<StandbyCandidate> candidate = co_await std::move(probing);
            if (gone()) {
                co_return stop(false);
            }
            if (!candidate.has_value()) {
                continue;
            }
            auto switching = switchTo(std::move(*candidate));
            const Step step = co_await std::move(switching);
            if (gone()) {
                co_return stop(false);
            }
            // `next` tries the following address; any other step ends the run, and only `moved`
            // makes it true.
            if (step != Step::next) {
                co_return stop(step == Step::moved);
            }
        }
    } catch (...) {
        stop(false);
        throw;
    }
    co_return stop(false);
}

} // namespace velta

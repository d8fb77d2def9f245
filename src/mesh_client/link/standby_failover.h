#pragma once

#include "mesh_client/http_exchange.h"

#include <boost/json/object.hpp>

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace velta {

// A standby register that answered its probes: where it is, whether it answered as a register that knows
// this display, and the snapshot it handed out on the way.
struct StandbyCandidate {
    QString host;
    int port = 0;
    // It answered 200 (not only "who are you?"): it is the master register now, even if it refuses the
    // display for a while.
    bool answered = false;
    std::optional<boost::json::object> snapshot;
};

// What the owner's switch to a standby decided: go on with the next address, or stop with a result.
enum class StandbyStep { next, moved, stop };

// The standby registers this display may fall back to: the list (the snapshot's standby address
// replaces the previous one in it), the probes that tell a living register from a dead address, and
// the walk over the list that hands each living one to the owner's switch.
class StandbyFailover : public QObject {
    Q_OBJECT

public:
    // The owner's HTTP exchange (its network manager, its reply tracking) and its authorisation headers.
    using Exchange = std::function<QCoro::Task<HttpResponse>(HttpRequestSpec)>;
    using Headers = std::function<HttpHeaders()>;
    using Step = StandbyStep;
    using Switch = std::function<QCoro::Task<Step>(StandbyCandidate)>;

    static constexpr int kDefaultPort = 8089;

    StandbyFailover(Exchange exchange, Headers headers, QObject* parent = nullptr);

    void setProbeTimeout(std::chrono::milliseconds timeout) { _probeTimeout = timeout; }
    // Stops every walk at its next step.
    void dispose() { _disposed = true; }

    // "scheme://host:port" (http by default, port 8089 by default, IPv6 in brackets); none for a blank
    // text, an address without a host or a port out of range.
    static std::optional<QString> normalizeUrl(std::optional<QString> value);

    // The snapshot's standby address: it replaces the previous one in the list; null forgets it.
    void setStandbyUrl(std::optional<QString> standby);
    std::optional<QString> standbyUrl() const { return _standbyUrl; }
    const QStringList& urls() const { return _urls; }
    void setUrls(QStringList urls) { _urls = std::move(urls); }
    bool isInProgress() const { return _inProgress; }

    // Probes each address but `currentBaseUrl` in order and hands every living one to `switchTo` until
    // it reports `moved` (true) or `stop` (false). One walk at a time: a second one returns false at once.
    QCoro::Task<bool> run(QString currentBaseUrl, Switch switchTo);

private:
    friend struct StandbyFailoverTestPeer;

    // Snapshot first, then the board: a register answers one of them even when it does not know us.
    QCoro::Task<std::optional<StandbyCandidate>> _probe(QString url);
    QCoro::Task<std::pair<HttpResponse, boost::json::object>> _get(QString url);

    Exchange _exchange;
    Headers _headers;
    std::chrono::milliseconds _probeTimeout{4000};
    QStringList _urls;
    std::optional<QString> _standbyUrl;
    bool _inProgress = false;
    bool _disposed = false;
};

} // namespace velta

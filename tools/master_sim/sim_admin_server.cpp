/*
 * Serves an HTTP control interface on loopback through which tests or a person steer a running
 * simulator and look into it. After listen(), each request goes from the handler, which splits and
 * decodes the path, to _route(), which picks an action by method and path and hands larger ones to
 * a helper. The helpers turn JSON members into simulator calls and return a SimReply that the
 * handler writes out. The simulated state itself lives in the simulator, which is held by
 * reference and must outlive this object.
 */
#include "sim_admin_server.h"

#include <QTcpServer>
#include <QUrlQuery>

namespace velta::sim {

namespace {

// Shared body for actions that have nothing to report but success.
const bj::object kOk{{"success", true}};
const char kMask[] = "[masqué]";

SimReply badRequest(const QString& message) {
    return SimReply::error(400, "BAD_REQUEST", message);
}

// Gives an array of name and value pairs instead of an object, so a header sent twice keeps both
// entries and their order.
bj::array headersJson(const SimHeaders& headers) {
    bj::array out;
    for (const auto& [key, value] : headers) {
        // Header names are case-insensitive in HTTP, so "authorization" has to match too. The
        // value shown starts with "Bearer " whatever scheme the request used.
        const bool secret = key.compare("Authorization", Qt::CaseInsensitive) == 0;
        const QByteArray shown = secret ? QByteArray("Bearer ") + kMask : value;
        out.push_back(bj::array{toJson(QString::fromLatin1(key)), toJson(QString::fromUtf8(shown))});
    }
    return out;
}

} // namespace

SimAdminServer::SimAdminServer(VeltaMasterSimulator& simulator, QObject* parent)
    : QObject(parent)
    , _sim(simulator) {}

// Binds first and builds the HTTP server only on success, so a failure leaves _http and _port as
// they were. `error` may be null and is written only on failure.
bool SimAdminServer::listen(quint16 port, QString* error) {
    auto tcp = std::make_unique<QTcpServer>();
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        if (error) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(tcp->errorString());
        }
        return false;
    }
    // Read before release() empties the pointer; for port 0 this is the port the system chose.
    _port = tcp->serverPort();
    _http = std::make_unique<QHttpServer>();
    // QHttpServer takes over the TCP server, hence the release().
    _http->bind(tcp.release());
    // No routes are registered, so the handler for unmatched requests receives all of them and
    // _route() alone decides what exists.
    _http->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        QStringList segments;
        // Splits while still encoded and decodes afterwards, so an encoded slash does not break a
        // segment in two. Empty parts are dropped: "/admin//state/" gives "admin" and "state".
        for (const QString& s :
             request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
        }
        // Methods other than GET and POST are folded into one name, which _route() answers with
        // 405 under "admin".
        const QString method = request.method() == QHttpServerRequest::Method::Get ? QStringLiteral("GET")
                               : request.method() == QHttpServerRequest::Method::Post
                                   ? QStringLiteral("POST")
                                   : QStringLiteral("OTHER");
        const SimReply reply = _route(method, segments, request.body());
        responder.write(reply.body, reply.contentType,
                        static_cast<QHttpServerResponder::StatusCode>(reply.status));
    });
    return true;
}

// Builds the JSON view of one recorded request, with the mask in place of the values handled
// below; it edits copies, so the simulator's record keeps the original.
bj::object SimAdminServer::redacted(const SimRequestRecord& request) {
    QUrlQuery query(request.query);
    if (query.hasQueryItem(QStringLiteral("token"))) {
        // All "token" items are removed before one masked item is added, so several tokens show as
        // one, at the end of the query.
        query.removeAllQueryItems(QStringLiteral("token"));
        query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(kMask));
    }
    QByteArray body = request.body;
    // Only a body that parses as an object with this member is written anew; any other body is
    // shown as it was recorded, including its spacing.
    if (auto object = parseObject(body); object && object->contains("existing_lease_token")) {
        (*object)["existing_lease_token"] = kMask;
        body = toBytes(*object);
    }
    return {{"method", toJson(request.method)},
            {"path", toJson(request.path)},
            {"query", toJson(query.toString(QUrl::FullyEncoded))},
            {"headers", headersJson(request.headers)},
            {"body", toJson(QString::fromUtf8(body))},
            {"at_ms", request.atMs}};
}

// The order of the checks decides which error is seen. A DELETE on an unknown name under "admin"
// gives 405 and not 404, and a POST with a malformed body gives 400 before its name is looked at.
SimReply SimAdminServer::_route(const QString& method, const QStringList& s, const QByteArray& raw) {
    if (s.isEmpty() || s.first() != QLatin1String("admin")) {
        return SimReply::error(404, "NOT_FOUND", QStringLiteral("Unknown control path."));
    }
    // The rest of the path becomes one name to compare: "admin", "requests", "clear" gives
    // "requests/clear".
    const QString what = s.mid(1).join(QLatin1Char('/'));
    if (method == QLatin1String("GET")) {
        if (what == QLatin1String("state")) {
            return _state();
        }
        if (what == QLatin1String("requests")) {
            return _requests();
        }
        if (what == QLatin1String("snapshot")) {
            return SimReply::json(200, _sim.snapshot());
        }
        return SimReply::error(404, "NOT_FOUND", QStringLiteral("Unknown control path."));
    }
    if (method != QLatin1String("POST")) {
        return SimReply::error(405, "METHOD_NOT_ALLOWED", QStringLiteral("Use GET or POST."));
    }
    // A blank body counts as an empty object, so actions without parameters can be posted with no
    // body at all.
    const auto body = raw.trimmed().isEmpty() ? std::optional<bj::object>(bj::object{}) : parseObject(raw);
    if (!body) {
        return SimReply::error(400, "INVALID_JSON", QStringLiteral("The body must be a JSON object."));
    }
    if (what == QLatin1String("requests/clear")) {
        // Both lists are cleared because GET "requests" reports them together.
        _sim.clearRequests();
        _sim.clearWebSocketMessages();
        return SimReply::json(200, kOk);
    }
    if (what == QLatin1String("snapshot")) {
        _sim.replaceSnapshot(*body);
        return SimReply::json(200, kOk);
    }
    if (what == QLatin1String("tickets")) {
        // Without an "order" member the simulator makes up a ticket itself. The id returned tells
        // the caller which order to look for; an empty one is answered with 400.
        const bj::object* order = objectMember(*body, "order");
        const QString id = order ? _sim.addKitchenOrder(*order) : _sim.generateTicket();
        return id.isEmpty() ? badRequest(QStringLiteral("The order needs an id."))
                            : SimReply::json(200, {{"success", true}, {"order_id", toJson(id)}});
    }
    if (what == QLatin1String("events")) {
        return _events(*body);
    }
    if (what == QLatin1String("faults")) {
        return _faults(*body);
    }
    if (what == QLatin1String("drop-websockets")) {
        _sim.dropAllWebSockets();
        return SimReply::json(200, kOk);
    }
    if (what == QLatin1String("stop-listening")) {
        // Stops only the simulator's own listener. This control server has a separate socket, so
        // "start-listening" can still be reached afterwards.
        _sim.stopListening();
        return SimReply::json(200, kOk);
    }
    if (what == QLatin1String("start-listening")) {
        QString error;
        return _sim.startListening(&error) ? SimReply::json(200, kOk)
                                           : SimReply::error(500, "LISTEN_FAILED", error);
    }
    if (what == QLatin1String("pairing")) {
        return _pairing(*body);
    }
    if (what == QLatin1String("update")) {
        return _update(*body);
    }
    // Whatever name is left goes to _devices(), which also gives the 404 for unknown ones; a new
    // action must be tested above this line or be added there.
    return _devices(what, *body);
}

SimReply SimAdminServer::_state() const {
    bj::array devices;
    for (const SimDevice& d : _sim.devices()) {
        // Boost.JSON makes an object from a braced list only if every element is a pair that
        // starts with a string; one element of another shape would turn the entry into an array.
        devices.push_back({{"device_id", toJson(d.deviceId)},
                           {"device_name", toJson(d.deviceName)},
                           {"app_type", toJson(d.appType)},
                           {"station_filter", toJson(d.stationFilter)},
                           {"last_auth_ms", d.lastAuthMs}});
    }
    bj::array sockets;
    for (const QString& id : _sim.connectedDeviceIds()) {
        sockets.push_back(toJson(id));
    }
    bj::array keys;
    for (const QString& key : _sim.appliedIdempotencyKeys()) {
        keys.push_back(toJson(key));
    }
    return SimReply::json(200, {{"port", _sim.port()},
                                {"listening", _sim.isListening()},
                                {"pairing_code", toJsonOrNull(_sim.pairingCode())},
                                {"devices", std::move(devices)},
                                {"websockets", std::move(sockets)},
                                {"applied_writes", _sim.appliedWriteCount()},
                                {"idempotent_replays", _sim.idempotentReplayCount()},
                                {"idempotency_keys", std::move(keys)},
                                {"reprints", _sim.reprintCount()}});
}

// Reading does not empty the lists, so repeated calls show the same entries until "requests/clear"
// is posted.
SimReply SimAdminServer::_requests() const {
    bj::array out;
    for (const auto& r : _sim.requests()) {
        out.push_back(redacted(r));
    }
    bj::array ws;
    for (const auto& m : _sim.webSocketMessages()) {
        ws.push_back({{"device_id", toJson(m.deviceId)}, {"text", toJson(m.text)}, {"at_ms", m.atMs}});
    }
    return SimReply::json(200, {{"requests", std::move(out)}, {"websocket_messages", std::move(ws)}});
}

// Each member is optional, and one left out keeps its present setting, so a test can change a
// single fault at a time.
SimReply SimAdminServer::_faults(const bj::object& body) {
    if (const auto status = integerMember(body, "write_status")) {
        // 100 and 599 are accepted, 99 and 600 refused. write_failures is read only together with
        // write_status and is passed as -1 when left out.
        if (*status < 100 || *status > 599) {
            return badRequest(QStringLiteral("write_status must be an HTTP status."));
        }
        _sim.setWriteFailure(int(*status), int(integerMember(body, "write_failures").value_or(-1)));
    }
    // Comes after the setting above, so a body with both write_status and clear_write_failure ends
    // with the failure cleared.
    if (boolMember(body, "clear_write_failure").value_or(false)) {
        _sim.clearWriteFailure();
    }
    if (const auto delay = integerMember(body, "delay_ms")) {
        // A negative delay is raised to 0, so -50 acts like 0. delay_path has no effect without
        // delay_ms.
        _sim.setResponseDelay(std::chrono::milliseconds(qMax<qint64>(0, *delay)),
                              stringMember(body, "delay_path").value_or(QString()));
    }
    if (const auto answer = boolMember(body, "answer_ping")) {
        _sim.setAnswerPings(*answer);
    }
    if (const auto reject = boolMember(body, "reject_websockets")) {
        _sim.setRejectWebSockets(*reject);
    }
    if (const auto corrupt = boolMember(body, "corrupt_media")) {
        _sim.setCorruptMedia(*corrupt);
    }
    if (const auto mode = stringMember(body, "download_mode")) {
        const auto parsed = downloadModeFromText(*mode);
        if (!parsed) {
            return badRequest(QStringLiteral("download_mode must be normal, no-length or html."));
        }
        _sim.setDownloadMode(*parsed);
    }
    return SimReply::json(200, kOk);
}

SimReply SimAdminServer::_events(const bj::object& body) {
    // Takes precedence over "event" and sends the text unwrapped, which lets a test push messages
    // that are not valid JSON.
    if (const auto raw = stringMember(body, "raw")) {
        _sim.pushRawText(*raw);
        return SimReply::json(200, kOk);
    }
    const QString event = trimmedString(body, "event");
    if (event.isEmpty()) {
        return badRequest(QStringLiteral("An event name is needed."));
    }
    const bj::value* payload = body.if_contains("payload");
    // A missing payload is sent as JSON null, the same as an explicit null.
    _sim.pushEvent(event, payload ? *payload : bj::value(nullptr));
    return SimReply::json(200, kOk);
}

SimReply SimAdminServer::_devices(const QString& action, const bj::object& body) {
    const QString deviceId = trimmedString(body, "device_id");
    const bool known = action == QLatin1String("revoke") || action == QLatin1String("reauthorize") ||
                       action == QLatin1String("refresh-lease");
    // Checked before the device id, so an unknown path gives 404 even when the body has no
    // device_id.
    if (!known) {
        return SimReply::error(404, "NOT_FOUND", QStringLiteral("Unknown control path."));
    }
    if (deviceId.isEmpty()) {
        return badRequest(QStringLiteral("device_id is needed."));
    }
    if (action == QLatin1String("revoke")) {
        _sim.revokeDevice(deviceId, trimmedString(body, "reason"));
    } else if (action == QLatin1String("reauthorize")) {
        _sim.reauthorizeDevice(deviceId);
    } else {
        // Only "refresh-lease" can get here; a name added to `known` without its own branch would
        // end up refreshing the lease.
        _sim.refreshLease(deviceId);
    }
    // No result of the calls above is looked at, so 200 means the action was passed on, not that
    // the device is known.
    return SimReply::json(200, kOk);
}

SimReply SimAdminServer::_pairing(const bj::object& body) {
    const bj::value* code = body.if_contains("code");
    // A missing member counts like null, so posting an empty body turns the code off.
    if (!code || code->is_null()) {
        _sim.setPairingCode(std::nullopt);
        return SimReply::json(200, kOk);
    }
    // A code must come as a string, which keeps leading zeros as in "012345"; a JSON number
    // becomes empty text before the check.
    const QString text = code->is_string() ? toQString(code->get_string()) : QString();
    if (!SimLeaseAuthority::isValidPairingCode(text)) {
        return badRequest(QStringLiteral("code must be 6 digits, or null for no code."));
    }
    _sim.setPairingCode(text);
    return SimReply::json(200, kOk);
}

SimReply SimAdminServer::_update(const bj::object& body) {
    // Starts from a copy of the current offer, so {"mandatory": true} changes that flag and keeps
    // version and build. The simulator sees the changes together, in the single setUpdateOffer()
    // call.
    SimUpdateOffer offer = _sim.updateOffer();
    if (const auto version = stringMember(body, "version")) {
        offer.version = version->trimmed();
    }
    if (const auto build = integerMember(body, "build_number")) {
        offer.buildNumber = int(*build);
    }
    if (const auto mandatory = boolMember(body, "mandatory")) {
        offer.mandatory = *mandatory;
    }
    // Has three cases: left out keeps the present override, a string sets it, and null or any
    // other type removes it.
    if (const bj::value* digest = body.if_contains("sha256_override")) {
        offer.sha256Override =
            digest->is_string() ? std::optional<QString>(toQString(digest->get_string())) : std::nullopt;
    }
    QString error;
    return _sim.setUpdateOffer(offer, &error) ? SimReply::json(200, kOk)
                                              : SimReply::error(400, "BAD_UPDATE", error);
}

} // namespace velta::sim

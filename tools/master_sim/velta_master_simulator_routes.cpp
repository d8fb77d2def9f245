// The HTTP exchanges of the master register: health, authentication, snapshot, failover probes,
// kitchen and menu writes, media files and the update manifest and archive.

#include "velta_master_simulator.h"

#include <QDateTime>
#include <QUrlQuery>

namespace velta::sim {

namespace {

// Upper bound on remembered replies to applied writes. Once 10000 keys are stored, the next new
// key pushes out the oldest, and a write repeated with that dropped key is applied again instead
// of replayed.
constexpr int kMaxIdempotencyKeys = 10000;

SimReply notFound() {
    return SimReply::error(404, "NOT_FOUND", QStringLiteral("Ressource inconnue sur la caisse principale."));
}

// HTTP expects a 405 to say what is accepted, so the one method the route takes goes out in the
// Allow header.
SimReply methodNotAllowed(const char* allowed) {
    SimReply reply = SimReply::error(405, "METHOD_NOT_ALLOWED", QStringLiteral("Méthode non autorisée ici."));
    reply.headers.append(QPair<QByteArray, QByteArray>("Allow", allowed));
    return reply;
}

SimReply invalidJson() {
    return SimReply::error(400, "INVALID_JSON", QStringLiteral("Corps de requête JSON invalide."));
}

// Returns the token after "Bearer ", or a null string when the header is absent or uses another
// scheme. The prefix is 7 characters and its case is ignored, so "bearer abc" gives "abc". A
// header holding just the scheme is trimmed to 6 characters and fails the size test before left
// and mid are used.
QString bearerToken(const SimRequestRecord& request) {
    const QByteArray value = request.header("Authorization").trimmed();
    if (value.size() < 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0) {
        return {};
    }
    return QString::fromLatin1(value.mid(7)).trimmed();
}

const QString kRevokedMessage = QStringLiteral(
    "Cet appareil a été révoqué par la caisse principale. Demandez une réautorisation dans Velta POS.");

} // namespace

// Matches on the path first and the method second, so a known path with the wrong method gets 405
// while an unknown path gets 404. Lease checks are left to the handlers: health, authentication
// and the two update routes answer without one.
SimReply VeltaMasterSimulator::_route(const SimRequestRecord& request) {
    const QStringList& s = request.segments;
    const bool get = request.method == QLatin1String("GET");
    const bool post = request.method == QLatin1String("POST");
    // Compares the request segments with a pattern in which "*" accepts any one segment. The
    // lengths must be equal, which also keeps s.at(i) in range: {"api", "media", "*"} matches
    // /api/media/a.png but not /api/media or /api/media/x/a.png.
    const auto path = [&](std::initializer_list<const char*> parts) {
        if (qsizetype(parts.size()) != s.size()) {
            return false;
        }
        qsizetype i = 0;
        for (const char* p : parts) {
            if (*p != '*' && s.at(i) != QLatin1String(p)) {
                return false;
            }
            ++i;
        }
        return true;
    };
    // The handler is passed as a callable so that it runs only when the method fits; a GET on a
    // write route therefore changes nothing.
    const auto onlyGet = [&](auto&& answer) { return get ? answer() : methodNotAllowed("GET"); };
    const auto onlyPost = [&](auto&& answer) { return post ? answer() : methodNotAllowed("POST"); };

    if (path({"api", "health"})) {
        return onlyGet([&] { return _health(request); });
    }
    if (path({"api", "mesh", "auth"})) {
        return onlyPost([&] { return _auth(request); });
    }
    if (path({"api", "snapshot"})) {
        return onlyGet([&] { return _snapshotRoute(request); });
    }
    if (path({"api", "tv", "board"})) {
        return onlyGet([&] { return _tvBoard(request); });
    }
    // The last segment is left open here and checked below. An action other than these three falls
    // through to the final 404, whatever the method.
    if (path({"api", "kds", "orders", "*", "*"})) {
        const QString id = s.at(3);
        const QString action = s.at(4);
        if (action == QLatin1String("bump")) {
            return onlyPost(
                [&] { return _write(request, [&](const auto& b) { return _restaurant.bump(id, b); }); });
        }
        if (action == QLatin1String("recall")) {
            return onlyPost(
                [&] { return _write(request, [&](const auto& b) { return _restaurant.recall(id, b); }); });
        }
        if (action == QLatin1String("reprint")) {
            return onlyPost(
                [&] { return _write(request, [&](const auto& b) { return _restaurant.reprint(id, b); }); });
        }
    }
    // Seven segments, so it cannot collide with the five-segment pattern above. For
    // /api/kds/orders/A/items/B/toggle, s.at(3) is the order A and s.at(5) the item B.
    if (path({"api", "kds", "orders", "*", "items", "*", "toggle"})) {
        return onlyPost([&] {
            return _write(request,
                          [&](const auto& b) { return _restaurant.toggleItem(s.at(3), s.at(5), b); });
        });
    }
    if (path({"api", "menu", "86"})) {
        return onlyPost([&] { return _write(request, [&](const auto& b) { return _restaurant.set86(b); }); });
    }
    if (path({"api", "media", "*"})) {
        return onlyGet([&] { return _mediaFile(request, s.at(2)); });
    }
    if (path({"velta", "pos", "version.json"})) {
        return onlyGet([&] { return _updateManifest(request); });
    }
    if (path({"velta", "pos", "downloads", "*"})) {
        return onlyGet([&] { return _updateDownload(s.at(3)); });
    }
    return notFound();
}

// Prefers the bound host and, when that text is empty, falls back to the host the client put in
// its own request, which is an address that display has already reached. The result can still be
// empty if the request URL carries no host.
QString VeltaMasterSimulator::_advertisedHost(const SimRequestRecord& request) const {
    const QString bound = _boundHostText();
    return bound.isEmpty() ? request.url.host() : bound;
}

QString VeltaMasterSimulator::_requestBaseUrl(const SimRequestRecord& request) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    const QString host = _advertisedHost(request);
    url.setHost(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
    // Uses _port rather than _config.port, because the configured value may be 0 when a free port
    // is picked.
    url.setPort(_port);
    return url.isValid() ? url.toString() : baseUrl();
}

// Shared by the UDP announcement and the health answer, so a field added here appears in both.
// pairing_code_required is read from the lease authority on each call and follows a code set or
// cleared while running.
bj::object VeltaMasterSimulator::_identityJson() const {
    const SimStoreIdentity& id = _config.identity;
    bj::object o;
    o["service"] = "velta_pos_mesh";
    const QString host = _boundHostText();
    if (!host.isEmpty()) {
        o["ip"] = toJson(host); // without it, displays use the datagram's sender address
    }
    o["port"] = _port;
    o["store_name"] = toJson(id.storeName);
    o["master_hwid"] = toJson(id.masterHwid);
    o["tenant_slug"] = toJson(id.tenantSlug);
    o["pairing_code_required"] = _leases.pairingRequired();
    o["currency_symbol"] = toJson(id.currencySymbol);
    o["version"] = toJson(id.version);
    return o;
}

QByteArray VeltaMasterSimulator::_announcement() const {
    return toBytes(_identityJson());
}

SimReply VeltaMasterSimulator::_health(const SimRequestRecord& request) const {
    bj::object o{{"app", "Velta POS"}, {"protocol", 2}, {"status", "online"}};
    // Identity fields are copied over the fixed ones, so an identity key with the same name would
    // win.
    for (const auto& entry : _identityJson()) {
        o[entry.key()] = entry.value();
    }
    // Set after the merge because the identity may have no ip. Here a request is at hand, so its
    // host can fill the gap.
    o["ip"] = toJson(_advertisedHost(request));
    return SimReply::json(200, o);
}

// Returns nothing when the request may go on, otherwise the refusal to send back. Handlers call it
// before anything else, so a refused request neither reads data nor uses up a simulated failure.
std::optional<SimReply> VeltaMasterSimulator::_authorize(const SimRequestRecord& request) const {
    const SimLeaseVerdict verdict = _leases.verify(bearerToken(request));
    switch (verdict.check) {
    case SimLeaseCheck::Missing:
        return SimReply::error(401, "MISSING_TOKEN", QStringLiteral("Jeton de session manquant."));
    case SimLeaseCheck::Revoked:
        return SimReply::error(403, "DEVICE_REVOKED", kRevokedMessage);
    case SimLeaseCheck::Invalid:
        break;
    case SimLeaseCheck::Valid: {
        // The lease must belong to the display that presents it.
        const QString claimed = QString::fromUtf8(request.header("X-Velta-Device-Id")).trimmed();
        // The device header is compared only when it is present. A mismatch leaves the switch and
        // gets the same 401 as an invalid lease, so the display sees one answer for both cases.
        if (claimed.isEmpty() || claimed == verdict.deviceId) {
            return std::nullopt;
        }
        break;
    }
    }
    return SimReply::error(401, "INVALID_LEASE",
                           QStringLiteral("Session invalide ou expirée. Reconnectez l'appareil."));
}

SimReply VeltaMasterSimulator::_auth(const SimRequestRecord& request) {
    const auto body = parseObject(request.body);
    if (!body) {
        return invalidJson();
    }
    const QString deviceId = trimmedString(*body, "device_id");
    if (deviceId.isEmpty()) {
        return SimReply::error(400, "MISSING_DEVICE_ID", QStringLiteral("Identifiant d'appareil manquant."));
    }
    // Checked before the old lease and the pairing code, so a correct code does not bring a
    // revoked device back; reauthorizeDevice does that.
    if (_leases.isRevoked(deviceId)) {
        return SimReply::error(403, "DEVICE_REVOKED", kRevokedMessage);
    }
    const auto existing = _leases.verify(stringMember(*body, "existing_lease_token").value_or(QString()));
    // A lease that is still valid and belongs to this same device replaces the pairing code. An
    // expired lease, or one issued to another device, leads back to the code check.
    const bool renewing = existing.check == SimLeaseCheck::Valid && existing.deviceId == deviceId;
    if (!renewing && _leases.pairingRequired()) {
        const QString code = stringMember(*body, "pairing_code").value_or(QString()).trimmed();
        if (code.isEmpty()) {
            return SimReply::error(
                401, "PAIRING_REQUIRED",
                QStringLiteral("Code d'appairage requis par la caisse principale. Saisissez le "
                               "code à 6 chiffres affiché dans Velta POS."));
        }
        if (!_leases.pairingCodeMatches(code)) {
            return SimReply::error(
                401, "INVALID_PAIRING_CODE",
                QStringLiteral("Code d'appairage incorrect ou expiré. Vérifiez le code affiché "
                               "sur la caisse principale."));
        }
    }
    SimDevice device;
    device.deviceId = deviceId;
    device.deviceName = trimmedString(*body, "device_name");
    if (device.deviceName.isEmpty()) {
        device.deviceName = QStringLiteral("Terminal");
    }
    device.appType = trimmedString(*body, "app_type");
    device.stationFilter = trimmedString(*body, "station_filter");
    device.lastAuthMs = _leases.nowMs();
    // Reached only after every check has passed, so refused attempts do not appear in devices(). A
    // repeated authentication replaces the earlier entry for the same id.
    _devices.insert(deviceId, device);

    const SimIssuedLease issued = _leases.issue(deviceId, device.deviceName, _advertisedHost(request), _port);
    bj::object answer;
    answer["success"] = true;
    answer["lease"] = issued.lease;
    answer["lease_token"] = toJson(issued.token);
    answer["store_name"] = toJson(_config.identity.storeName);
    answer["currency_symbol"] = toJson(_config.identity.currencySymbol);
    // The full snapshot travels with the lease, so a display can start without a second request.
    answer["snapshot"] = snapshot();
    return SimReply::json(200, answer);
}

SimReply VeltaMasterSimulator::_snapshotRoute(const SimRequestRecord& request) const {
    if (auto refusal = _authorize(request)) {
        return *refusal;
    }
    return SimReply::json(200, {{"success", true}, {"snapshot", snapshot()}});
}

SimReply VeltaMasterSimulator::_tvBoard(const SimRequestRecord& request) const {
    if (auto refusal = _authorize(request)) {
        return *refusal;
    }
    bj::array active;
    const bj::array* orders = arrayMember(_restaurant.snapshot(), "kitchen_orders");
    for (const bj::value& v : orEmpty(orders)) {
        const bj::object* o = v.if_object();
        const QString status = o ? trimmedString(*o, "status") : QString();
        // Everything except served and cancelled counts as active, including an order with no
        // status, since its text is empty. Entries that are not objects are skipped.
        if (o && status != QLatin1String("served") && status != QLatin1String("cancelled")) {
            active.push_back(*o);
        }
    }
    return SimReply::json(200, {{"success", true},
                                {"store_name", toJson(_config.identity.storeName)},
                                {"kitchen_orders", std::move(active)}});
}

// Common path of all writes: lease, simulated failure, body, idempotency key, then apply. The
// order matters, as a failure injected before the key lookup stores nothing, and a retry with the
// same key is still applied once.
SimReply VeltaMasterSimulator::_write(const SimRequestRecord& request,
                                      const std::function<SimOutcome(const bj::object&)>& apply) {
    if (auto refusal = _authorize(request)) {
        return *refusal;
    }
    if (_writeFailureCount > 0) {
        --_writeFailureCount;
        return SimReply::error(
            _writeFailureStatus, "SIMULATED_FAILURE",
            QStringLiteral("Caisse principale momentanément indisponible (panne simulée)."));
    }
    const auto body = parseObject(request.body);
    if (!body) {
        return invalidJson();
    }
    // The header wins over the body field. Without either, the write is applied every time it
    // arrives. Keys are not tied to a route or device, so each distinct write needs its own.
    QString key = QString::fromUtf8(request.header("X-Idempotency-Key")).trimmed();
    if (key.isEmpty()) {
        key = trimmedString(*body, "idempotency_key");
    }
    if (!key.isEmpty()) {
        if (const auto it = _idempotentResults.constFind(key); it != _idempotentResults.cend()) {
            ++_idempotentReplays;
            // The mark goes on a copy, leaving the stored reply as first sent. A replay returns
            // here without applying, broadcasting or emitting writeApplied, so other displays do
            // not hear the event twice.
            SimReply replay = *it;
            replay.headers.append(QPair<QByteArray, QByteArray>("X-Idempotent-Replay", "true"));
            return replay;
        }
    }
    SimOutcome outcome = apply(*body);
    SimReply reply = SimReply::json(outcome.status, outcome.body);
    // A refused write is not remembered, so the same key can succeed later once the state allows
    // it.
    if (!outcome.applied()) {
        return reply;
    }
    ++_appliedWrites;
    if (!key.isEmpty()) {
        // The map and the order list must change together. The key is new at this point, so the
        // list holds no duplicates, and its front is the oldest applied write; replays do not move
        // a key back.
        if (_idempotencyOrder.size() >= kMaxIdempotencyKeys) {
            _idempotentResults.remove(_idempotencyOrder.takeFirst());
        }
        _idempotentResults.insert(key, reply);
        _idempotencyOrder.append(key);
    }
    _broadcast(outcome.events);
    Q_EMIT writeApplied(request.path);
    return reply;
}

SimReply VeltaMasterSimulator::_mediaFile(const SimRequestRecord& request, const QString& name) const {
    if (auto refusal = _authorize(request)) {
        return *refusal;
    }
    auto bytes = _media.read(name);
    if (!bytes) {
        return SimReply::error(404, "MEDIA_NOT_FOUND", QStringLiteral("Fichier média introuvable."));
    }
    if (_corruptMedia) {
        bytes->append('\n'); // no longer matches the advertised digest
    }
    SimReply reply;
    reply.contentType = SimMediaLibrary::contentType(name);
    reply.body = *bytes;
    return reply;
}

SimReply VeltaMasterSimulator::_updateManifest(const SimRequestRecord& request) const {
    return SimReply::json(200, _update.manifest(_config.update, _requestBaseUrl(request)));
}

SimReply VeltaMasterSimulator::_updateDownload(const QString& name) const {
    // The name must equal the current package's file name exactly, and this is tested before the
    // download mode, so an outdated name gets 404 in every mode.
    if (name != _update.fileName()) {
        return notFound();
    }
    SimReply reply;
    // Fault mode: the archive's address answers with a web page, and no error status is set, so a
    // display has to notice from the type or content that this is no archive.
    if (_downloadMode == SimDownloadMode::HtmlPage) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = QStringLiteral("<!DOCTYPE html><html lang=\"fr\"><head><title>Introuvable</title></head>"
                                    "<body><h1>Fichier introuvable</h1></body></html>\n")
                         .toUtf8();
        return reply;
    }
    reply.contentType = "application/gzip";
    reply.body = _update.archive();
    // Only the length header is affected in this mode; the body is the same archive as in a normal
    // download.
    reply.withoutContentLength = _downloadMode == SimDownloadMode::NoContentLength;
    return reply;
}

} // namespace velta::sim

// The pairing texts a user pastes to reach a master register: a JSON object, a velta:// or http(s)
// link, or a bare address with or without a port.

#include "mesh_client/pairing_payload.h"

#include "mesh_client/session/device_session.h"

#include "core/models/json_readers.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

bool isPortInRange(qint64 port) {
    return port >= 1 && port <= 65535;
}

std::optional<QString> noneWhenEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Text form of the first present key, trimmed; empty when none is present.
QString firstPresentText(const bj::object& map, std::initializer_list<std::string_view> keys) {
    const bj::value* value = jr::findFirstPresent(map, keys);
    return value == nullptr ? QString() : jr::textForm(*value).trimmed();
}

std::optional<PairingPayload> parseJsonPayload(const QString& text) {
    const std::optional<bj::value> parsed = jr::parseJson(text);
    if (!parsed.has_value() || !parsed->is_object()) {
        return std::nullopt;
    }
    const bj::object& map = parsed->as_object();
    PairingPayload payload;
    payload.ip = firstPresentText(map, {"ip", "host"});
    if (payload.ip.isEmpty()) {
        return std::nullopt;
    }
    std::optional<qint64> port = qint64(DeviceSession::kDefaultMasterPort);
    const bj::value* portValue = jr::find(map, "port");
    if (!jr::isAbsent(portValue)) {
        if (portValue->is_int64()) {
            port = portValue->as_int64();
        } else if (portValue->is_uint64()) {
            port = std::nullopt; // beyond any port
        } else if (const auto read = jr::parseDecimalInteger(jr::textForm(*portValue))) {
            port = *read;
        }
    }
    if (!port.has_value() || !isPortInRange(*port)) {
        return std::nullopt;
    }
    payload.port = static_cast<int>(*port);
    payload.pairingCode = noneWhenEmpty(firstPresentText(map, {"pin", "pairing_code"}));
    payload.storeName = noneWhenEmpty(firstPresentText(map, {"store", "store_name"}));
    return payload;
}

// A query parameter as a web form sends it ("+" is a space); none when the key is missing.
std::optional<QString> queryParameter(const QUrlQuery& query, const QString& key) {
    if (!query.hasQueryItem(key)) {
        return std::nullopt;
    }
    QString encoded = query.queryItemValue(key, QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// The first of the keys whose trimmed value is not blank; empty when there is none.
QString firstQueryText(const QUrlQuery& query, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QString value = queryParameter(query, QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

std::optional<PairingPayload> parseLinkPayload(const QString& text) {
    // Tolerant: a link typed or copied as plain text may carry a raw blank or "%" in a store name,
    // which is percent-encoded rather than turning down an otherwise usable address.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QUrlQuery query(url);
    PairingPayload payload;
    payload.ip = firstQueryText(query, {"ip", "host"});
    if (payload.ip.isEmpty()) {
        // An http(s) link names its master register by its own host; a velta:// link must say it.
        if (url.scheme() == QLatin1String("velta")) {
            return std::nullopt;
        }
        payload.ip = url.host().trimmed();
        if (payload.ip.isEmpty()) {
            return std::nullopt;
        }
    }
    std::optional<qint64> port;
    if (const std::optional<QString> portText = queryParameter(query, QStringLiteral("port"))) {
        port = jr::parseDecimalInteger(portText->trimmed());
    } else {
        port = url.port() >= 0 ? url.port() : DeviceSession::kDefaultMasterPort;
    }
    if (!port.has_value() || !isPortInRange(*port)) {
        return std::nullopt;
    }
    payload.port = static_cast<int>(*port);
    payload.pairingCode = noneWhenEmpty(firstQueryText(query, {"pin", "pairing_code"}));
    payload.storeName = noneWhenEmpty(firstQueryText(query, {"store", "store_name"}));
    return payload;
}

std::optional<PairingPayload> parseBarePayload(const QString& text) {
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
        return std::nullopt;
    }
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && colon < text.size() - 1) {
        const QString ip = text.left(colon).trimmed();
        const std::optional<qint64> port = jr::parseDecimalInteger(text.mid(colon + 1).trimmed());
        if (ip.isEmpty() || !port.has_value() || !isPortInRange(*port)) {
            return std::nullopt;
        }
        return PairingPayload{ip, std::nullopt, static_cast<int>(*port), std::nullopt};
    }
    static const QRegularExpression hostName(QStringLiteral("^[a-zA-Z0-9._-]+$"));
    if (!hostName.match(text).hasMatch()) {
        return std::nullopt;
    }
    return PairingPayload{text, std::nullopt, DeviceSession::kDefaultMasterPort, std::nullopt};
}

} // namespace

std::optional<PairingPayload> parsePairingPayload(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}'))) {
        return parseJsonPayload(trimmed);
    }
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("velta://")) || lower.startsWith(QLatin1String("http://")) ||
        lower.startsWith(QLatin1String("https://"))) {
        return parseLinkPayload(trimmed);
    }
    return parseBarePayload(trimmed);
}

} // namespace velta

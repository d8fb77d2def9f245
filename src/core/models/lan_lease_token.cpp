/*
 * Turns a lease into its bearer text and back, and tells whether it still runs at a given time.
 * Encoding goes from the fields through toJson() and the serialized UTF-8 text to base64url;
 * decodeToken() walks the same path backwards and gives none at the first stage that fails.
 * Reading and writing share one set of key constants, so the two cannot drift apart. Decoding does
 * not look at the end of the lease: a decoded lease may have run out, and isValidAt() is the
 * separate test for that.
 */
#include "core/models/lan_lease_token.h"

#include "core/models/json_readers.h"

#include <QByteArray>

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

constexpr std::string_view kDeviceId = "device_id";
constexpr std::string_view kDeviceName = "device_name";
constexpr std::string_view kAppType = "app_type";
constexpr std::string_view kClientName = "client_name";
constexpr std::string_view kTenantSlug = "tenant_slug";
constexpr std::string_view kMasterHwid = "master_hwid";
constexpr std::string_view kMasterIp = "master_ip";
constexpr std::string_view kMasterPort = "master_port";
constexpr std::string_view kTier = "tier";
constexpr std::string_view kCurrencySymbol = "currency_symbol";
constexpr std::string_view kIssuedAtMs = "issued_at_ms";
constexpr std::string_view kValidUntilMs = "valid_until_ms";
constexpr std::string_view kSignature = "signature";

// Base64url bytes with or without "=" padding (the standard alphabet is accepted too); none when the
// text is not base64.
std::optional<QByteArray> decodeBase64Url(const QString& text) {
    // Characters outside Latin-1 become '?', which the strict decoding below rejects.
    QByteArray data = text.toLatin1();
    // Padding goes first so that the length test below counts data characters only: "QUI=" and
    // "QUI" both become three characters and decode to "AB".
    while (data.endsWith('=')) {
        data.chop(1);
    }
    // A single character left over after the last full group carries no whole byte.
    if (data.size() % 4 == 1) {
        return std::nullopt;
    }
    // The decoder runs with the URL alphabet and aborts on any foreign character, so without this
    // mapping a token holding "+" or "/" would be refused.
    data.replace('+', '-').replace('/', '_');
    auto result = QByteArray::fromBase64Encoding(data, QByteArray::Base64UrlEncoding |
                                                           QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return std::move(result.decoded);
}

} // namespace

// Each field of the fresh lease serves as its own fallback, which keeps the defaults in the struct
// alone. The app type differs: its reader turns none or an unknown code into kds.
LanLeaseToken LanLeaseToken::fromJson(const bj::object& map) {
    LanLeaseToken lease;
    lease.deviceId = jr::readText(map, kDeviceId, lease.deviceId);
    lease.deviceName = jr::readText(map, kDeviceName, lease.deviceName);
    lease.appType = satelliteAppTypeFromCode(jr::readOptionalText(map, kAppType));
    lease.clientName = jr::readText(map, kClientName, lease.clientName);
    lease.tenantSlug = jr::readText(map, kTenantSlug, lease.tenantSlug);
    lease.masterHwid = jr::readText(map, kMasterHwid, lease.masterHwid);
    lease.masterIp = jr::readText(map, kMasterIp, lease.masterIp);
    lease.masterPort = jr::readFlexibleInteger(map, kMasterPort, lease.masterPort);
    lease.tier = jr::readText(map, kTier, lease.tier);
    lease.currencySymbol = jr::readText(map, kCurrencySymbol, lease.currencySymbol);
    lease.issuedAtMs = jr::readFlexibleInteger(map, kIssuedAtMs, lease.issuedAtMs);
    lease.validUntilMs = jr::readFlexibleInteger(map, kValidUntilMs, lease.validUntilMs);
    lease.signature = jr::readText(map, kSignature, lease.signature);
    return lease;
}

// A Boost.JSON object keeps insertion order, so the order of these assignments is the key order of
// the encoded text.
bj::object LanLeaseToken::toJson() const {
    bj::object map;
    map[kDeviceId] = jr::toJsonValue(deviceId);
    map[kDeviceName] = jr::toJsonValue(deviceName);
    map[kAppType] = jr::toJsonValue(code(appType));
    map[kClientName] = jr::toJsonValue(clientName);
    map[kTenantSlug] = jr::toJsonValue(tenantSlug);
    map[kMasterHwid] = jr::toJsonValue(masterHwid);
    map[kMasterIp] = jr::toJsonValue(masterIp);
    map[kMasterPort] = static_cast<std::int64_t>(masterPort);
    map[kTier] = jr::toJsonValue(tier);
    map[kCurrencySymbol] = jr::toJsonValue(currencySymbol);
    map[kIssuedAtMs] = static_cast<std::int64_t>(issuedAtMs);
    map[kValidUntilMs] = static_cast<std::int64_t>(validUntilMs);
    map[kSignature] = jr::toJsonValue(signature);
    return map;
}

QString LanLeaseToken::encodeToken() const {
    const std::string json = bj::serialize(toJson());
    const QByteArray utf8(json.data(), static_cast<qsizetype>(json.size()));
    // Base64 output is plain ASCII, so the Latin-1 conversion loses nothing. Padding stays on: the
    // two bytes "{}" become "e30=".
    return QString::fromLatin1(utf8.toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<LanLeaseToken> LanLeaseToken::decodeToken(const QString& text) {
    const std::optional<QByteArray> bytes = decodeBase64Url(text.trimmed());
    if (!bytes) {
        return std::nullopt;
    }
    // The JSON parser also rejects bytes that are not UTF-8.
    const std::optional<bj::value> json =
        jr::parseJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    // Well-formed JSON of another kind, such as "[]" or a bare number, is refused here because
    // fromJson() needs an object. An empty object passes and gives a lease with the defaults,
    // whose validUntilMs is 0.
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    return fromJson(json->get_object());
}

// The end is exclusive: with validUntilMs at 1000, 999 is inside the lease and 1000 is not.
// Validity is tested first because the milliseconds of an invalid QDateTime mean nothing.
bool LanLeaseToken::isValidAt(const QDateTime& time) const {
    return time.isValid() && time.toMSecsSinceEpoch() < validUntilMs;
}

bool LanLeaseToken::isValidNow() const {
    return isValidAt(QDateTime::currentDateTimeUtc());
}

} // namespace velta

/*
 * Issues signed leases, checks the tokens displays present and keeps track of revocations. A lease
 * is a JSON object carrying an HMAC-SHA256 over its other fields, and the token is that object in
 * URL-safe Base64; verify recomputes the signature with the same secret instead of looking the
 * lease up. Issued signatures are remembered per device so that revoking can kill them. The
 * callback runs after each issue, revocation or reauthorization, and state() and restoreState()
 * carry the secret and the signature sets over a restart.
 */
#include "sim_lease_authority.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace velta::sim {

namespace {

// The order here is part of the signature, because Boost.JSON serializes members in the order they
// were inserted. Moving or adding a key invalidates the leases already handed out.
constexpr std::string_view kTextKeys[] = {"device_id",   "device_name", "app_type", "client_name",
                                          "tenant_slug", "master_hwid", "master_ip"};

// The signed content: every field but the signature, rebuilt in wire order from the typed values,
// so a display that re-encodes its lease (same values, other spacing) still presents a valid one.
std::optional<bj::object> canonicalContent(const bj::object& lease) {
    bj::object out;
    for (auto key : kTextKeys) {
        const bj::value* v = lease.if_contains(key);
        if (!v || !v->is_string()) {
            return std::nullopt;
        }
        out[key] = *v;
    }
    const auto port = integerMember(lease, "master_port");
    const bj::value* tier = lease.if_contains("tier");
    const bj::value* currency = lease.if_contains("currency_symbol");
    const auto issued = integerMember(lease, "issued_at_ms");
    const auto until = integerMember(lease, "valid_until_ms");
    // One missing or mistyped field makes the whole lease unsignable. A port written as 8089.0 is
    // a double to the parser and fails here as well.
    if (!port || !tier || !tier->is_string() || !currency || !currency->is_string() || !issued || !until) {
        return std::nullopt;
    }
    out["master_port"] = *port;
    out["tier"] = *tier;
    out["currency_symbol"] = *currency;
    out["issued_at_ms"] = *issued;
    out["valid_until_ms"] = *until;
    return out;
}

// Goes through all bytes even after a difference, so the time taken does not tell how many leading
// characters were right. Only a difference in length returns early.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

} // namespace

SimLeaseAuthority::SimLeaseAuthority()
    : _nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    // The buffer must have its size before the pointers are taken. Its 32 bytes are filled as 8
    // random 32-bit words.
    _secret.resize(32);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(_secret.data()),
                                         reinterpret_cast<quint32*>(_secret.data() + _secret.size()));
}

// Returns 64 hex characters, or an empty array for a lease that lacks a field. Callers must treat
// empty as a failure and not as a signature.
QByteArray SimLeaseAuthority::_sign(const bj::object& lease) const {
    const auto content = canonicalContent(lease);
    if (!content) {
        return {};
    }
    return QMessageAuthenticationCode::hash(toBytes(*content), _secret, QCryptographicHash::Sha256).toHex();
}

SimIssuedLease SimLeaseAuthority::issue(const QString& deviceId, const QString& deviceName,
                                        const QString& masterIp, int masterPort) {
    const qint64 now = _nowMs();
    bj::object lease;
    lease["device_id"] = toJson(deviceId);
    lease["device_name"] = toJson(deviceName);
    lease["app_type"] = "kds";
    lease["client_name"] = toJson(_identity.storeName);
    lease["tenant_slug"] = toJson(_identity.tenantSlug);
    lease["master_hwid"] = toJson(_identity.masterHwid);
    lease["master_ip"] = toJson(masterIp);
    lease["master_port"] = masterPort;
    lease["tier"] = toJson(_identity.tier);
    lease["currency_symbol"] = toJson(_identity.currencySymbol);
    lease["issued_at_ms"] = now;
    // With a validity of 43200000 ms the lease ends exactly 12 hours after now. Both times come
    // from the same reading of the clock.
    lease["valid_until_ms"] = now + qint64(_validity.count());
    const QByteArray signature = _sign(lease);
    lease["signature"] = bj::string(std::string_view(signature.constData(), std::size_t(signature.size())));
    // Recorded before the callback runs, so a listener that reads state() already finds the new
    // lease in it.
    _signaturesByDevice[deviceId].insert(signature);
    _changed();
    return {lease, encodeToken(lease)};
}

// The signature is checked before anything in the lease is believed. A blank token returns the
// verdict as it was initialized, which lets callers tell "no lease" from a bad one.
SimLeaseVerdict SimLeaseAuthority::verify(const QString& token) const {
    SimLeaseVerdict verdict;
    if (token.trimmed().isEmpty()) {
        return verdict;
    }
    verdict.check = SimLeaseCheck::Invalid;
    const auto lease = decodeToken(token);
    if (!lease) {
        return verdict;
    }
    const auto presented = stringMember(*lease, "signature");
    const QByteArray expected = _sign(*lease);
    // The empty test is needed: a lease that cannot be signed gives an empty expected value, and
    // an empty "signature" member would otherwise match it.
    if (!presented || expected.isEmpty() || !constantTimeEquals(presented->toLatin1(), expected)) {
        return verdict;
    }
    verdict.deviceId = stringMember(*lease, "device_id").value_or(QString());
    verdict.lease = lease;
    // Tested before dead signatures and expiry, so a revoked device gets Revoked and not Invalid
    // even when its lease has also run out.
    if (_revokedDevices.contains(verdict.deviceId)) {
        verdict.check = SimLeaseCheck::Revoked;
        return verdict;
    }
    // The end time can be read without a check because _sign has already required it. A lease is
    // over at the very millisecond of valid_until_ms, not one later.
    if (_deadSignatures.contains(expected) || *integerMember(*lease, "valid_until_ms") <= _nowMs()) {
        return verdict;
    }
    verdict.check = SimLeaseCheck::Valid;
    return verdict;
}

bool SimLeaseAuthority::pairingCodeMatches(const QString& candidate) const {
    // No code set means that pairing is open, so any candidate passes, an empty one included.
    if (!_pairingCode) {
        return true;
    }
    return constantTimeEquals(candidate.trimmed().toUtf8(), _pairingCode->toUtf8());
}

QString SimLeaseAuthority::randomPairingCode() {
    // Draws 0 to 999999 and pads with zeros to six digits: 42 becomes "000042", which
    // isValidPairingCode accepts.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

bool SimLeaseAuthority::isValidPairingCode(const QString& code) {
    if (code.size() != 6) {
        return false;
    }
    // Compares with the ASCII digits because QChar::isDigit would also accept digits of other
    // scripts.
    for (QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

void SimLeaseAuthority::revokeDevice(const QString& deviceId) {
    _revokedDevices.insert(deviceId);
    // take() removes the device's entry while its signatures move to the dead set, so each is held
    // in one place only.
    for (const QByteArray& signature : _signaturesByDevice.take(deviceId)) {
        _deadSignatures.insert(signature);
    }
    _changed();
}

// Lifts the block on the device but leaves its old signatures dead. A lease from before the
// revocation now gives Invalid, and the display needs a newly issued one.
void SimLeaseAuthority::reauthorizeDevice(const QString& deviceId) {
    _revokedDevices.remove(deviceId);
    _changed();
}

void SimLeaseAuthority::_changed() const {
    if (_onChange) {
        _onChange();
    }
}

namespace {

// Every element a string; none otherwise.
std::optional<QStringList> stringList(const bj::value* value) {
    const bj::array* array = value ? value->if_array() : nullptr;
    if (!array) {
        return std::nullopt;
    }
    QStringList out;
    for (const bj::value& v : *array) {
        if (!v.is_string()) {
            return std::nullopt;
        }
        out.append(toQString(v.as_string()));
    }
    return out;
}

QStringList latin1Texts(const QSet<QByteArray>& bytes) {
    QStringList out;
    for (const QByteArray& b : bytes) {
        out.append(QString::fromLatin1(b));
    }
    return out;
}

// Sorted, so the file does not change from one save to the next without a reason.
bj::array sortedTexts(QStringList texts) {
    texts.sort();
    bj::array out;
    for (const QString& t : texts) {
        out.push_back(toJson(t));
    }
    return out;
}

QSet<QByteArray> latin1Set(const QStringList& texts) {
    QSet<QByteArray> out;
    for (const QString& t : texts) {
        out.insert(t.toLatin1());
    }
    return out;
}

} // namespace

// The result contains the signing secret as hex, so whoever stores it must keep it private.
bj::object SimLeaseAuthority::state() const {
    bj::object leases;
    for (auto it = _signaturesByDevice.cbegin(); it != _signaturesByDevice.cend(); ++it) {
        leases[it.key().toStdString()] = sortedTexts(latin1Texts(it.value()));
    }
    bj::object out;
    out["secret"] = toJson(QString::fromLatin1(_secret.toHex()));
    out["issued_signatures"] = std::move(leases);
    out["dead_signatures"] = sortedTexts(latin1Texts(_deadSignatures));
    out["revoked_devices"] = sortedTexts(QStringList(_revokedDevices.cbegin(), _revokedDevices.cend()));
    return out;
}

// Reads and checks all parts into locals before touching a member, so a refused state leaves the
// current secret and sets as they were. Success replaces them and does not run the change
// callback.
bool SimLeaseAuthority::restoreState(const bj::object& state) {
    const QByteArray secret =
        QByteArray::fromHex(stringMember(state, "secret").value_or(QString()).toLatin1());
    const auto dead = stringList(state.if_contains("dead_signatures"));
    const auto revoked = stringList(state.if_contains("revoked_devices"));
    const bj::object* issued = objectMember(state, "issued_signatures");
    // A short secret would make every lease easy to forge: such a file is not ours.
    if (secret.size() < 32 || !dead || !revoked || !issued) {
        return false;
    }
    QHash<QString, QSet<QByteArray>> byDevice;
    for (const auto& entry : *issued) {
        const auto list = stringList(&entry.value());
        if (!list) {
            return false;
        }
        byDevice.insert(toQString(entry.key()), latin1Set(*list));
    }
    _secret = secret;
    _signaturesByDevice = std::move(byDevice);
    _deadSignatures = latin1Set(*dead);
    _revokedDevices = QSet<QString>(revoked->cbegin(), revoked->cend());
    return true;
}

QString SimLeaseAuthority::encodeToken(const bj::object& lease) {
    // The URL-safe alphabet uses "-" and "_" in place of "+" and "/", so those two need no
    // escaping when a token travels in a query.
    return QString::fromLatin1(toBytes(lease).toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<bj::object> SimLeaseAuthority::decodeToken(const QString& token) {
    // By default Qt skips characters outside the alphabet; the abort flag makes a damaged token
    // fail here instead of decoding to something else.
    const auto decoded = QByteArray::fromBase64Encoding(
        token.trimmed().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return parseObject(*decoded);
}

} // namespace velta::sim

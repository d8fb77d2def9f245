/*
 * Turns the state of the client's link into the text, colour and error line that a screen binds
 * to. Nothing is cached: a change of the client or the palette only emits `changed`, and the
 * getters then read both objects afresh. Either object may be null or be destroyed first, since
 * the guarded pointers then read as null and the getters fall back to defaults.
 */
#include "app/shell_placeholder_model.h"

#include "kds/theme/kds_live_palette.h"
#include "mesh_client/velta_satellite_client.h"

#include <utility>

namespace velta {

ShellPlaceholderModel::ShellPlaceholderModel(VeltaSatelliteClient* client, KdsLivePalette* palette,
                                             QString title, QString subtitle, QObject* parent)
    : QObject(parent)
    , _client(client)
    , _palette(palette)
    , _title(std::move(title))
    , _subtitle(std::move(subtitle)) {
    if (client != nullptr) {
        connect(client, &VeltaSatelliteClient::changed, this, &ShellPlaceholderModel::_safeNotifyListeners);
    }
    if (palette != nullptr) {
        connect(palette, &KdsLivePalette::changed, this, &ShellPlaceholderModel::_safeNotifyListeners);
    }
}

QString ShellPlaceholderModel::statusTextFor(SatelliteConnectionState state, const QString& storeName) {
    switch (state) {
    case SatelliteConnectionState::disconnected:
        return QStringLiteral("En attente de connexion");
    case SatelliteConnectionState::discovering:
        return QStringLiteral("Recherche des caisses Velta POS sur le LAN…");
    case SatelliteConnectionState::authenticating:
        return QStringLiteral("Vérification de la connexion…");
    case SatelliteConnectionState::pairingRequired:
        return QStringLiteral("Code d'appairage requis");
    case SatelliteConnectionState::connected:
        return QStringLiteral("Connecté à ") + storeName;
    case SatelliteConnectionState::revoked:
        return QStringLiteral("Terminal révoqué par la caisse");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new state is not handled.
    return QString();
}

QColor ShellPlaceholderModel::statusColorFor(SatelliteConnectionState state, const KdsLivePalette& palette) {
    switch (state) {
    case SatelliteConnectionState::disconnected:
        return palette.mutedInk();
    // Both states are work in progress and share the accent colour, so only the text tells them
    // apart.
    case SatelliteConnectionState::discovering:
    case SatelliteConnectionState::authenticating:
        return palette.accent();
    case SatelliteConnectionState::pairingRequired:
        return palette.attention();
    case SatelliteConnectionState::connected:
        return palette.connected();
    case SatelliteConnectionState::revoked:
        return palette.danger();
    }
    return palette.mutedInk();
}

SatelliteConnectionState ShellPlaceholderModel::_state() const {
    // Without a client the link counts as disconnected, so the status line still has a text and a
    // colour.
    return _client != nullptr ? _client->connectionState() : SatelliteConnectionState::disconnected;
}

QString ShellPlaceholderModel::statusText() const {
    return statusTextFor(_state(), _client != nullptr ? _client->storeName() : QString());
}

QColor ShellPlaceholderModel::statusColor() const {
    // Without a palette the result is an invalid QColor, not a fallback colour.
    return _palette != nullptr ? statusColorFor(_state(), *_palette) : QColor();
}

QString ShellPlaceholderModel::errorText() const {
    if (_client == nullptr) {
        return QString();
    }
    // A message made only of spaces becomes empty here, which also makes `hasError` false.
    return _client->lastErrorMessage().value_or(QString()).trimmed();
}

void ShellPlaceholderModel::dispose() {
    // The connections stay in place and the getters keep working; only the notifications stop, and
    // nothing turns them on again.
    _disposed = true;
}

void ShellPlaceholderModel::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta

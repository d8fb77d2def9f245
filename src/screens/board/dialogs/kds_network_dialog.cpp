/*
 * Prepares what the network dialog shows and runs its two actions. rebuild() reads the client and
 * stores the link state, the store name and the rows, which the getters then serve to QML. A
 * resynchronisation runs behind a busy flag. A disconnection takes two steps:
 * confirmAndDisconnect() raises the question, then a yes through answerDisconnect() closes the
 * dialog before the action starts. showKdsNetworkModal() creates the model and hands it to
 * runKdsDialog(), which owns it from there.
 */
#include "screens/board/dialogs/kds_network_dialog.h"

#include "core/models/kitchen_order.h"
#include "mesh_client/velta_satellite_client.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "screens/board/dialogs/kds_dialog_host.h"
#include "ui/kds_live_palette.h"
#include "ui/velta_busy_mark.h"

#include <QPointer>
#include <QQuickItem>

namespace velta {

namespace {

// The strings are the contract with the readers of the rows: rowValue() finds a row by "key" and
// returns its "value", so a renamed entry must change there too.
QVariantMap infoRow(const QString& key, const QString& label, const QString& value, const QColor& valueColor,
                    bool tabular) {
    return {
        {QStringLiteral("key"), key},         {QStringLiteral("label"), label},
        {QStringLiteral("value"), value},     {QStringLiteral("valueColor"), valueColor},
        {QStringLiteral("tabular"), tabular},
    };
}

} // namespace

// The map holds only what is listed here; a field added to the struct does not reach QML until it
// gets an entry.
QVariantMap KdsNetworkDialogLayout::toVariantMap() const {
    return {
        {QStringLiteral("compact"), compact},
        {QStringLiteral("isShort"), isShort},
        {QStringLiteral("maxWidth"), maxWidth},
        {QStringLiteral("edgeMargin"), edgeMargin},
        {QStringLiteral("borderWidth"), borderWidth},
        {QStringLiteral("radius"), radius},
        {QStringLiteral("titleFontSize"), titleFontSize},
        {QStringLiteral("buttonHeight"), buttonHeight},
        {QStringLiteral("confirmEdgeMargin"), confirmEdgeMargin},
        {QStringLiteral("confirmMaxWidth"), confirmMaxWidth},
    };
}

KdsNetworkDialogModel::KdsNetworkDialogModel(VeltaSatelliteClient* client, KdsDialogAction onDisconnect,
                                             KdsDialogAction onResync, KdsSurfacePalette palette,
                                             QObject* parent)
    : KdsDialogModel(client, parent)
    , _onDisconnect(std::move(onDisconnect))
    , _onResync(std::move(onResync))
    , _palette(palette) {
    // Called from this constructor, where the virtual call reaches the override below and the
    // palette it reads is already set. The rows are thus filled before a view binds to them.
    rebuild();
}

KdsNetworkDialogLayout KdsNetworkDialogModel::layout(qreal screenWidth, qreal screenHeight) {
    KdsNetworkDialogLayout l;
    // Both limits are strict: 520 wide is not compact, 500 high is not short. At 800 by 480 only
    // isShort holds, so the edge margin drops to 14 while the title stays at 16 and the
    // confirmation margin at 24.
    l.compact = screenWidth < 520;
    l.isShort = screenHeight < 500;
    l.edgeMargin = l.compact || l.isShort ? 14 : 24;
    l.titleFontSize = l.compact ? 14.5 : 16;
    l.confirmEdgeMargin = l.compact ? 14 : 24;
    return l;
}

QVariantMap KdsNetworkDialogModel::layoutFor(qreal screenWidth, qreal screenHeight) const {
    return layout(screenWidth, screenHeight).toVariantMap();
}

QString KdsNetworkDialogModel::shortIdentifier(const QString& deviceId) {
    // "ab12cd34ef" gives "AB12CD34"; "ab12" gives "AB12".
    return (deviceId.size() > 7 ? deviceId.left(8) : deviceId).toUpper();
}

QString KdsNetworkDialogModel::addressText(const std::optional<QString>& masterIp, int masterPort) {
    // A missing address and one made only of spaces are treated alike. The port is then left out,
    // which is why rebuild() can pass 0 when there is no client.
    const QString ip = masterIp.value_or(QString()).trimmed();
    if (ip.isEmpty()) {
        return tr("Réseau local");
    }
    return ip + QLatin1Char(':') + QString::number(masterPort);
}

QString KdsNetworkDialogModel::lastSyncText(const std::optional<QDateTime>& lastSnapshotAt) {
    if (!lastSnapshotAt.has_value()) {
        return tr("En direct");
    }
    return KdsBoardLogic::formatLiveClock(*lastSnapshotAt);
}

QString KdsNetworkDialogModel::stationText(const std::optional<QString>& stationFilter) {
    return KdsStationTab::shortLabelFor(kitchenStationFromDefaultSetting(stationFilter));
}

QColor KdsNetworkDialogModel::statusColor() const {
    return kds_dialog_colors::linkStatusInk(_connected, _palette.isLight());
}

// The fixed texts are translated at each call and not stored. After a language change, rebuild()
// emits changed, the notifier of their properties, and QML reads them again.
QString KdsNetworkDialogModel::title() {
    return tr("RÉSEAU LAN · CAISSE PRINCIPALE");
}

QString KdsNetworkDialogModel::rowValue(const QString& key) const {
    // The first match wins. An unknown key and a row with an empty value look the same to the
    // caller.
    for (const QVariant& row : _rows) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("key")).toString() == key) {
            return map.value(QStringLiteral("value")).toString();
        }
    }
    return {};
}

QString KdsNetworkDialogModel::syncLabel() {
    return tr("Actualiser la synchronisation");
}

QString KdsNetworkDialogModel::disconnectLabel() {
    return tr("Changer de caisse / Déconnecter");
}

QString KdsNetworkDialogModel::closeLabel() {
    return tr("Fermer");
}

QString KdsNetworkDialogModel::confirmTitle() {
    return tr("Déconnecter cet écran cuisine ?");
}

// The name is put in after tr(), so a translation can place %1 where its sentence needs it. It is
// the name stored by the last rebuild().
QString KdsNetworkDialogModel::confirmText() const {
    return tr("L'appareil sera dissocié de la caisse principale (%1) et reviendra à l'écran d'appairage LAN.")
        .arg(_storeName);
}

QString KdsNetworkDialogModel::confirmCancelLabel() {
    return tr("Annuler");
}

QString KdsNetworkDialogModel::confirmActionLabel() {
    return tr("Déconnecter");
}

void KdsNetworkDialogModel::rebuild() {
    if (!isOpen()) {
        return;
    }
    // Null once the client is gone; each read below has a fallback for that, which leaves the
    // dialog offline with empty names, "Réseau local" and "En direct".
    const VeltaSatelliteClient* source = client();
    // Any state other than connected is shown as offline. This is set before the rows are built
    // because statusColor() reads it for the status row.
    _connected = source != nullptr && source->connectionState() == SatelliteConnectionState::connected;
    _storeName = source != nullptr ? source->storeName() : QString();
    const QColor normal = _palette.mainInk();
    const QString deviceName = source != nullptr ? source->deviceName() : QString();
    const QString deviceId = source != nullptr ? source->deviceId() : QString();
    _rows = {
        infoRow(QStringLiteral("kds_network_row_store"), tr("ÉTABLISSEMENT"), _storeName, normal, false),
        infoRow(QStringLiteral("kds_network_row_status"), tr("STATUT"),
                _connected ? tr("Connecté (Temps réel)") : tr("Hors ligne"), statusColor(), false),
        infoRow(QStringLiteral("kds_network_row_address"), tr("ADRESSE CAISSE"),
                source != nullptr ? addressText(source->masterIp(), source->masterPort())
                                  : addressText({}, 0),
                normal, true),
        infoRow(QStringLiteral("kds_network_row_terminal"), tr("TERMINAL KDS"),
                deviceName + QStringLiteral(" (") + shortIdentifier(deviceId) + QLatin1Char(')'), normal,
                true),
        infoRow(QStringLiteral("kds_network_row_station"), tr("POSTE ACTIF"),
                stationText(source != nullptr ? source->stationFilter() : std::nullopt), normal, false),
        infoRow(QStringLiteral("kds_network_row_last_sync"), tr("DERNIÈRE SYNC"),
                lastSyncText(source != nullptr ? source->lastSnapshotAt() : std::nullopt), normal, true),
    };
    // Emitted on each rebuild, even when the values came out the same.
    _safeNotifyListeners();
}

void KdsNetworkDialogModel::refresh() {
    _handleRefresh();
}

QCoro::Task<void> KdsNetworkDialogModel::_handleRefresh() {
    if (!isOpen() || _refreshing) {
        co_return;
    }
    // Lives as long as the coroutine, so _refreshing stays up during the wait and a second press
    // stops at the guard above.
    const VeltaBusyMark refreshing(
        this,
        [this](bool on) {
            _refreshing = on;
            _safeNotifyListeners();
        },
        [this] { return isOpen(); });
    // Copied into the coroutine's frame: the dialog may close and this model be deleted while the
    // action is waiting, and the callable must not go with it.
    const KdsDialogAction action = _onResync;
    if (action) {
        co_await action();
    }
}

void KdsNetworkDialogModel::confirmAndDisconnect() {
    if (!isOpen() || _confirming) {
        return;
    }
    // Set before the signal, so that an answer given directly from the slot finds the question
    // open and is not dropped as a stray one.
    _confirming = true;
    _safeNotifyListeners();
    emit confirmationRequested();
}

void KdsNetworkDialogModel::answerDisconnect(bool confirmed) {
    _answerDisconnect(confirmed);
}

QCoro::Task<void> KdsNetworkDialogModel::_answerDisconnect(bool confirmed) {
    if (!_confirming) {
        co_return; // no question is open: a stray or repeated answer
    }
    // Cleared for a no as well, so the question can be asked again. A yes that comes after the
    // dialog has closed disconnects nothing.
    _confirming = false;
    _safeNotifyListeners();
    if (!confirmed || !isOpen()) {
        co_return;
    }
    // Taken before the dialog closes: closing releases this model soon after.
    const KdsDialogAction action = _onDisconnect;
    // Ends the wait in runKdsDialog(), which then schedules the popup and this model for deletion.
    // From here on only the local action is used, since members may be gone when the wait below
    // resumes.
    close();
    if (action) {
        co_await action();
    }
}

QCoro::Task<void> showKdsNetworkModal(VeltaSatelliteClient* client, QQuickItem* context,
                                      KdsDialogAction onDisconnect, KdsDialogAction onResync,
                                      KdsLivePalette* palette) {
    // The model gets the surface colours of this moment, while the live palette goes to the popup
    // as its theme. With no palette, runKdsDialog() makes no popup and deletes the model, so the
    // dark fallback only serves to construct it.
    const KdsSurfacePalette surface = palette != nullptr ? palette->palette() : KdsSurfacePalette::dark();
    auto* model = new KdsNetworkDialogModel(client, std::move(onDisconnect), std::move(onResync), surface);
    QCoro::Task<void> shown = runKdsDialog(context, QStringLiteral("KdsNetworkDialog"), model, palette);
    co_await std::move(shown);
}

} // namespace velta

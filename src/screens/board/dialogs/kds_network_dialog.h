#pragma once

// The network dialog: how this display is linked to the master register (store, live link, address,
// terminal name and short identifier, station, last synchronisation), a resynchronisation, and the
// disconnection that forgets the master register after a confirmation.

#include "screens/board/dialogs/kds_dialog_model.h"
#include "ui/kds_surface_palette.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQuickItem;

namespace velta {

class KdsLivePalette;
class VeltaSatelliteClient;

using KdsDialogAction = std::function<QCoro::Task<void>()>;

struct KdsNetworkDialogLayout {
    bool compact = false; // screen narrower than 520
    bool isShort = false; // lower than 500
    qreal maxWidth = 520;
    qreal edgeMargin = 24;
    qreal borderWidth = 1;
    qreal radius = 14;
    qreal titleFontSize = 16;
    qreal buttonHeight = 56;
    qreal confirmEdgeMargin = 24;
    qreal confirmMaxWidth = 460;

    QVariantMap toVariantMap() const;
};

class KdsNetworkDialogModel : public KdsDialogModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog that shows it")
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Six maps {key, label, value, valueColor, tabular} in display order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString syncLabel READ syncLabel NOTIFY changed)
    Q_PROPERTY(QColor syncFill READ syncFill CONSTANT)
    Q_PROPERTY(QString disconnectLabel READ disconnectLabel NOTIFY changed)
    Q_PROPERTY(QColor dangerColor READ dangerColor CONSTANT)
    // Red text on the dialog's surface (the outlined "disconnect" action): lighter on the dark one.
    Q_PROPERTY(QColor dangerInk READ dangerInk CONSTANT)
    Q_PROPERTY(QColor onFill READ onFill CONSTANT)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(QString confirmCancelLabel READ confirmCancelLabel NOTIFY changed)
    Q_PROPERTY(QString confirmActionLabel READ confirmActionLabel NOTIFY changed)

public:
    KdsNetworkDialogModel(VeltaSatelliteClient* client, KdsDialogAction onDisconnect,
                          KdsDialogAction onResync, KdsSurfacePalette palette = KdsSurfacePalette::dark(),
                          QObject* parent = nullptr);

    static KdsNetworkDialogLayout layout(qreal screenWidth, qreal screenHeight);
    Q_INVOKABLE QVariantMap layoutFor(qreal screenWidth, qreal screenHeight) const;

    // --- the pure rules ---
    // The first 8 characters of an identifier longer than 7, else all of it; upper case.
    static QString shortIdentifier(const QString& deviceId);
    // "192.168.1.20:8089", or "Réseau local" without an address.
    static QString addressText(const std::optional<QString>& masterIp, int masterPort);
    // "En direct" before the first snapshot, else the time of the last one.
    static QString lastSyncText(const std::optional<QDateTime>& lastSnapshotAt);
    // The short label of the station the display serves ("Tous" without a filter).
    static QString stationText(const std::optional<QString>& stationFilter);

    bool connected() const { return _connected; }
    QColor statusColor() const;
    static QString title();
    QVariantList rows() const { return _rows; }
    // The value of the row with this key ("kds_network_row_address"...); empty when there is none.
    QString rowValue(const QString& key) const;
    bool refreshing() const { return _refreshing; }
    static QString syncLabel();
    static QColor syncFill() { return kds_dialog_colors::syncTeal(); }
    static QString disconnectLabel();
    static QColor dangerColor() { return kds_dialog_colors::danger(); }
    QColor dangerInk() const { return kds_dialog_colors::linkStatusInk(false, _palette.isLight()); }
    static QColor onFill() { return kds_dialog_colors::onFill(); }
    static QString closeLabel();
    bool confirming() const { return _confirming; }
    static QString confirmTitle();
    QString confirmText() const;
    static QString confirmCancelLabel();
    static QString confirmActionLabel();

    void rebuild() override;

    // "Actualiser la synchronisation": one resynchronisation at a time.
    Q_INVOKABLE void refresh();
    QCoro::Task<void> _handleRefresh();
    // "Changer de caisse / Déconnecter": asks for the confirmation; its answer comes back through
    // `answerDisconnect` (false also when the confirmation is closed by a tap outside).
    Q_INVOKABLE void confirmAndDisconnect();
    Q_INVOKABLE void answerDisconnect(bool confirmed);
    // A yes while the dialog is shown closes it, then runs the disconnection and waits for it.
    QCoro::Task<void> _answerDisconnect(bool confirmed);

signals:
    // The view opens the confirmation dialog.
    void confirmationRequested();

private:
    KdsDialogAction _onDisconnect;
    KdsDialogAction _onResync;
    KdsSurfacePalette _palette;
    bool _refreshing = false;
    bool _confirming = false;
    bool _connected = false;
    QString _storeName;
    QVariantList _rows;
};

// Opens the network dialog as a modal over `context` and completes when it closes.
QCoro::Task<void> showKdsNetworkModal(VeltaSatelliteClient* client, QQuickItem* context,
                                      KdsDialogAction onDisconnect, KdsDialogAction onResync,
                                      KdsLivePalette* palette);

} // namespace velta

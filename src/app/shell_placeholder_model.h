#pragma once

#include "mesh_client/satellite_connection_state.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

namespace velta {

class KdsLivePalette;
class VeltaSatelliteClient;

// What the two interim screens show: the pairing screen's title and subtitle with the link's state and
// last error, and the board's one line. Follows the client's notifications.
class ShellPlaceholderModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString boardTitle READ boardTitle CONSTANT)

public:
    ShellPlaceholderModel(VeltaSatelliteClient* client, KdsLivePalette* palette, QString title,
                          QString subtitle, QObject* parent = nullptr);

    // The status line and the colour of its dot for each state of the link.
    static QString statusTextFor(SatelliteConnectionState state, const QString& storeName);
    static QColor statusColorFor(SatelliteConnectionState state, const KdsLivePalette& palette);

    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    QString statusText() const;
    QColor statusColor() const;
    // The client's last error, trimmed; empty when there is none.
    QString errorText() const;
    bool hasError() const { return !errorText().isEmpty(); }
    QString boardTitle() const { return QStringLiteral("Écran Cuisine"); }

    void dispose();

signals:
    void changed();

private:
    void _safeNotifyListeners();

    SatelliteConnectionState _state() const;

    QPointer<VeltaSatelliteClient> _client;
    QPointer<KdsLivePalette> _palette;
    QString _title;
    QString _subtitle;
    bool _disposed = false;
};

} // namespace velta

#pragma once

// The service history and its screen as the application root holds them: the history file in the
// display's data folder, the writer thread, the recorder watching the client, the screen's controller,
// and whether the screen is open over the board.

#include "platform/platform_services.h"
#include "screens/stats/kds_stats_screen.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velta {

class ServiceHistoryWriter;
class ServiceRecorder;
class VeltaSatelliteClient;

namespace stats_keys {
// Days of history kept; rows first seen longer ago are removed at start. 90 when unset or not a
// positive number.
inline constexpr char kRetentionDays[] = "velta_kds_stats_retention_days";
} // namespace stats_keys

class KdsStatsHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(velta::KdsStatsScreen* screen READ screen CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)

public:
    static constexpr int kDefaultRetentionDays = 90;
    static inline const QString fileName = QStringLiteral("service_history.sqlite");

    KdsStatsHost(VeltaSatelliteClient* client, const PlatformServices& services, QObject* parent = nullptr);
    ~KdsStatsHost() override;

    KdsStatsScreen* screen() const { return _screen; }
    bool isOpen() const { return _open; }
    ServiceRecorder* recorder() const { return _recorder; }
    ServiceHistoryWriter* writer() const { return _writer; }

    // Opens the screen over whatever is shown, with the history read afresh.
    Q_INVOKABLE void show();
    Q_INVOKABLE void hide();
    // Writes what the recorder holds and stops watching the client; the writer finishes its queue
    // when this object goes.
    void dispose();

signals:
    void changed();

private:
    ServiceHistoryWriter* _writer = nullptr;
    ServiceRecorder* _recorder = nullptr;
    KdsStatsScreen* _screen = nullptr;
    bool _open = false;
    bool _disposed = false;
};

} // namespace velta

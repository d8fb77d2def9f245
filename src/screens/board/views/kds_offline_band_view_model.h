#pragma once

// What the offline band across the top of the board shows while the register cannot be reached: since
// when the link is lost, when the next attempt comes, how many actions wait to be sent (and how many a
// full outbox gave up), and how old the board's data is. After a while without the link, with tickets
// open, it raises the alarm: the band pulses (unless motion is reduced) and a cue sounds at intervals
// while the sound is on.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velta {

class MotionSettings;
class PreferencesStore;
class VeltaSatelliteClient;
class VeltaSoundCue;

struct KdsOfflineBandTimings {
    std::chrono::milliseconds alarmAfter{60000}; // link lost this long, with open tickets: the alarm
    std::chrono::milliseconds cueEvery{30000};
    std::chrono::milliseconds tick{1000};
};

class KdsOfflineBandViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board screen")

    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString lostText READ lostText NOTIFY changed)
    Q_PROPERTY(QString reconnectText READ reconnectText NOTIFY changed)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    Q_PROPERTY(QString lostWritesText READ lostWritesText NOTIFY changed)
    Q_PROPERTY(QString dataAgeText READ dataAgeText NOTIFY changed)
    Q_PROPERTY(bool alarming READ isAlarming NOTIFY changed)
    Q_PROPERTY(bool pulsing READ isPulsing NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    using Timings = KdsOfflineBandTimings;

    // How long the link may be lost, in seconds, before the alarm; read once when the board opens.
    static inline const QString alarmSecondsKey = QStringLiteral("velta_kds_offline_alarm_seconds");
    static constexpr int minAlarmSeconds = 10; // below this, every short drop of the link would alarm
    static constexpr int maxAlarmSeconds = 3600;

    // `defaults` with the stored alarm delay when there is a usable one; a missing setting keeps the
    // default silently, an unreadable or out-of-range one keeps it with a log line.
    static Timings timingsFrom(PreferencesStore* store, Timings defaults = {});

    KdsOfflineBandViewModel(VeltaSatelliteClient* client, QObject* parent = nullptr, Timings timings = {},
                            Clock clock = {}, std::shared_ptr<MotionSettings> motion = {},
                            std::shared_ptr<VeltaSoundCue> cue = {});

    bool isVisible() const { return _lostAt.has_value(); }
    QString lostText() const { return _lostText; }
    QString reconnectText() const { return _reconnectText; }
    QString pendingText() const { return _pendingText; }
    QString lostWritesText() const { return _lostWritesText; }
    QString dataAgeText() const { return _dataAgeText; }
    bool isAlarming() const { return _alarming; }
    bool isPulsing() const;
    // The moment the band saw the link go, none while connected.
    std::optional<QDateTime> lostAt() const { return _lostAt; }

    void setClient(VeltaSatelliteClient* client);
    // Re-reads the client and the clock: on every change of the client and every second while offline.
    void refresh();
    void dispose();

    // The texts, from their figures.
    static QString lostSinceText(std::chrono::seconds elapsed);
    static QString reconnectInText(std::optional<std::chrono::milliseconds> remaining);
    static QString pendingWritesText(int count);
    static QString lostWritesCountText(int count);
    static QString dataAgeAt(const QDateTime& time);

signals:
    void changed();

private:
    void _soundCueIfDue(const QDateTime& now);

    QPointer<VeltaSatelliteClient> _client;
    Timings _timings;
    Clock _clock;
    std::shared_ptr<MotionSettings> _motion;
    std::shared_ptr<VeltaSoundCue> _cue;
    QTimer* _tick = nullptr;
    bool _disposed = false;

    std::optional<QDateTime> _lostAt;
    std::optional<QDateTime> _lastCueAt;
    QString _lostText;
    QString _reconnectText;
    QString _pendingText;
    QString _lostWritesText;
    QString _dataAgeText;
    bool _alarming = false;
};

} // namespace velta

/*
 * Turns the satellite client's connection state into the texts and alarm state of an offline band.
 * Everything runs through `refresh`, which is called when a client is set, when the client signals
 * a change and on each timer tick. The first refresh that finds the link down records the start of
 * the outage and starts the timer; the one that finds it back clears both. The static text
 * functions below hold no state and only format the values `refresh` passes them.
 */
#include "screens/board/views/kds_offline_band_view_model.h"

#include "mesh_client/velta_satellite_client.h"
#include "platform/motion_settings.h"
#include "platform/preferences_store.h"
#include "ui/velta_sound_cue.h"

#include <QLoggingCategory>
#include <QTimer>

#include <exception>

namespace velta {

Q_LOGGING_CATEGORY(lcOfflineBand, "velta.board.offline")

using namespace std::chrono;

// Only `alarmAfter` can be overridden by the store; the other timings come back as passed in. A
// missing store, an absent setting, a read that throws or a value out of range all give the
// defaults.
KdsOfflineBandTimings KdsOfflineBandViewModel::timingsFrom(PreferencesStore* store, Timings defaults) {
    if (store == nullptr) {
        return defaults;
    }
    const qint64 defaultSeconds = duration_cast<seconds>(defaults.alarmAfter).count();
    std::optional<qint64> stored;
    try {
        // Checked first so that a setting nobody has made returns the defaults without a warning
        // in the log.
        if (!store->value(alarmSecondsKey).has_value()) {
            return defaults;
        }
        stored = store->getInt(alarmSecondsKey);
    } catch (const std::exception& error) {
        qCWarning(lcOfflineBand).noquote()
            << QStringLiteral("[KdsOfflineBand] Alarm delay setting %1 unreadable (%2), using %3 s")
                   .arg(alarmSecondsKey, QString::fromUtf8(error.what()))
                   .arg(defaultSeconds);
        return defaults;
    }
    // Both bounds are themselves accepted.
    if (!stored.has_value() || *stored < minAlarmSeconds || *stored > maxAlarmSeconds) {
        qCWarning(lcOfflineBand).noquote()
            << QStringLiteral("[KdsOfflineBand] Alarm delay setting %1 is not a number of seconds from %2 "
                              "to %3, using %4 s")
                   .arg(alarmSecondsKey)
                   .arg(minAlarmSeconds)
                   .arg(maxAlarmSeconds)
                   .arg(defaultSeconds);
        return defaults;
    }
    defaults.alarmAfter = seconds(*stored);
    return defaults;
}

KdsOfflineBandViewModel::KdsOfflineBandViewModel(VeltaSatelliteClient* client, QObject* parent,
                                                 Timings timings, Clock clock,
                                                 std::shared_ptr<MotionSettings> motion,
                                                 std::shared_ptr<VeltaSoundCue> cue)
    : QObject(parent)
    , _timings(timings)
    , _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , _motion(std::move(motion))
    , _cue(std::move(cue))
    , _tick(new QTimer(this)) {
    _tick->setInterval(_timings.tick);
    connect(_tick, &QTimer::timeout, this, &KdsOfflineBandViewModel::refresh);
    // Last, because it calls `refresh` at once, which needs the timer and the clock.
    setClient(client);
}

// Accepts null, which `refresh` treats as not offline. The old client is disconnected first so
// that its changes no longer drive this band.
void KdsOfflineBandViewModel::setClient(VeltaSatelliteClient* client) {
    if (_client) {
        QObject::disconnect(_client, nullptr, this, nullptr);
    }
    _client = client;
    if (_client) {
        connect(_client, &VeltaSatelliteClient::changed, this, &KdsOfflineBandViewModel::refresh);
    }
    refresh();
}

// Without motion settings the pulse is allowed.
bool KdsOfflineBandViewModel::isPulsing() const {
    return _alarming && (_motion == nullptr || _motion->animationsAllowed());
}

// Can be called repeatedly. Afterwards `refresh` returns at once, so the last texts stay as they
// were.
void KdsOfflineBandViewModel::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _tick->stop();
    if (_client) {
        QObject::disconnect(_client, nullptr, this, nullptr);
    }
}

void KdsOfflineBandViewModel::refresh() {
    if (_disposed) {
        return;
    }
    const QDateTime now = _clock();
    // No client and demo mode count as online; any state other than connected counts as offline.
    const bool offline = _client && !_client->isDemoMode() &&
                         _client->connectionState() != SatelliteConnectionState::connected;
    if (!offline) {
        // Read before the reset, so that client changes during a working link emit nothing.
        const bool wasShown = _lostAt.has_value();
        _lostAt.reset();
        _lastCueAt.reset();
        _alarming = false;
        _dataAgeText.clear();
        _tick->stop();
        if (wasShown) {
            emit changed();
        }
        return;
    }
    // Later refreshes keep this start, otherwise the elapsed time would never grow.
    if (!_lostAt.has_value()) {
        _lostAt = now;
        _tick->start();
    }
    // A clock set back gives 0, not a negative span. Part seconds are dropped: 59,999 ms counts as
    // 59 s.
    const seconds elapsed = duration_cast<seconds>(milliseconds(std::max<qint64>(0, _lostAt->msecsTo(now))));
    _lostText = lostSinceText(elapsed);
    _reconnectText = reconnectInText(_client->nextReconnectIn());
    _pendingText = pendingWritesText(_client->pendingWriteCount());
    _lostWritesText = lostWritesCountText(_client->lostWriteCount());
    // Restored tickets are as old as the run that kept them, not as this start.
    _dataAgeText = dataAgeAt(_client->restoredDataAt().value_or(*_lostAt));
    // A long outage alone raises no alarm: at least one active order is needed, and the alarm ends
    // when the last one goes.
    _alarming =
        elapsed >= duration_cast<seconds>(_timings.alarmAfter) && !_client->activeKitchenOrders().isEmpty();
    _soundCueIfDue(now);
    emit changed();
}

// Sounds on the first refresh of an alarm, then at most once per `cueEvery`. Leaving the alarm
// forgets the last cue, so the next alarm sounds at once.
void KdsOfflineBandViewModel::_soundCueIfDue(const QDateTime& now) {
    if (!_alarming) {
        _lastCueAt.reset();
        return;
    }
    if (_lastCueAt.has_value() && _lastCueAt->msecsTo(now) < _timings.cueEvery.count()) {
        return;
    }
    // Set even when the cue is disabled, so enabling it during an alarm waits for the next due
    // time.
    _lastCueAt = now;
    if (_cue && _cue->enabled()) {
        _cue->urgentAlert();
    }
}

// Two units at most: 125 s gives "2 min 5 s", 3725 s gives "1 h 2 min" with the seconds dropped.
QString KdsOfflineBandViewModel::lostSinceText(seconds elapsed) {
    const qint64 total = elapsed.count();
    QString span;
    if (total < 60) {
        span = tr("%1 s").arg(total);
    } else if (total < 3600) {
        span = tr("%1 min %2 s").arg(total / 60).arg(total % 60);
    } else {
        span = tr("%1 h %2 min").arg(total / 3600).arg((total % 3600) / 60);
    }
    return tr("Liaison perdue depuis %1").arg(span);
}

QString KdsOfflineBandViewModel::reconnectInText(std::optional<milliseconds> remaining) {
    if (!remaining.has_value()) {
        return tr("Reconnexion en cours…");
    }
    // Rounded up: "dans 0 s" would read as a promise already broken.
    const qint64 secondsLeft = (remaining->count() + 999) / 1000;
    // 1001 ms shows 2 s; a remaining time of zero or below still shows 1 s.
    return tr("Reconnexion dans %1 s").arg(std::max<qint64>(1, secondsLeft));
}

QString KdsOfflineBandViewModel::pendingWritesText(int count) {
    if (count <= 0) {
        return tr("Aucune action en attente d'envoi");
    }
    return count == 1 ? tr("1 action en attente d'envoi") : tr("%1 actions en attente d'envoi").arg(count);
}

// Empty when nothing was lost, unlike the pending text, which has wording for zero.
QString KdsOfflineBandViewModel::lostWritesCountText(int count) {
    if (count <= 0) {
        return QString();
    }
    return count == 1 ? tr("1 action perdue") : tr("%1 actions perdues").arg(count);
}

QString KdsOfflineBandViewModel::dataAgeAt(const QDateTime& time) {
    return tr("Données de %1").arg(time.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
}

} // namespace velta

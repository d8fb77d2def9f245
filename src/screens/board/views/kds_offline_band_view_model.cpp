#include "screens/board/views/kds_offline_band_view_model.h"

#include "mesh_client/velta_satellite_client.h"
#include "platform/motion_settings.h"
#include "ui/velta_sound_cue.h"

#include <QTimer>

namespace velta {

using namespace std::chrono;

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
    setClient(client);
}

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

bool KdsOfflineBandViewModel::isPulsing() const {
    return _alarming && (_motion == nullptr || _motion->animationsAllowed());
}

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
    const bool offline = _client && !_client->isDemoMode() &&
                         _client->connectionState() != SatelliteConnectionState::connected;
    if (!offline) {
        const bool wasShown = _lostAt.has_value();
        _lostAt.reset();
        _lastCueAt.reset();
        _alarming = false;
        _tick->stop();
        if (wasShown) {
            emit changed();
        }
        return;
    }
    if (!_lostAt.has_value()) {
        _lostAt = now;
        _tick->start();
    }
    const seconds elapsed = duration_cast<seconds>(milliseconds(std::max<qint64>(0, _lostAt->msecsTo(now))));
    _lostText = lostSinceText(elapsed);
    _reconnectText = reconnectInText(_client->nextReconnectIn());
    _pendingText = pendingWritesText(_client->pendingWriteCount());
    _lostWritesText = lostWritesCountText(_client->lostWriteCount());
    // Restored tickets are as old as the run that kept them, not as this start.
    _dataAgeText = dataAgeAt(_client->restoredDataAt().value_or(*_lostAt));
    _alarming =
        elapsed >= duration_cast<seconds>(_timings.alarmAfter) && !_client->activeKitchenOrders().isEmpty();
    _soundCueIfDue(now);
    emit changed();
}

void KdsOfflineBandViewModel::_soundCueIfDue(const QDateTime& now) {
    if (!_alarming) {
        _lastCueAt.reset();
        return;
    }
    if (_lastCueAt.has_value() && _lastCueAt->msecsTo(now) < _timings.cueEvery.count()) {
        return;
    }
    _lastCueAt = now;
    if (_cue && _cue->enabled()) {
        _cue->urgentAlert();
    }
}

QString KdsOfflineBandViewModel::lostSinceText(seconds elapsed) {
    const qint64 total = elapsed.count();
    QString span;
    if (total < 60) {
        span = QStringLiteral("%1 s").arg(total);
    } else if (total < 3600) {
        span = QStringLiteral("%1 min %2 s").arg(total / 60).arg(total % 60);
    } else {
        span = QStringLiteral("%1 h %2 min").arg(total / 3600).arg((total % 3600) / 60);
    }
    return QStringLiteral("Liaison perdue depuis ") + span;
}

QString KdsOfflineBandViewModel::reconnectInText(std::optional<milliseconds> remaining) {
    if (!remaining.has_value()) {
        return QStringLiteral("Reconnexion en cours…");
    }
    // Rounded up: "dans 0 s" would read as a promise already broken.
    const qint64 secondsLeft = (remaining->count() + 999) / 1000;
    return QStringLiteral("Reconnexion dans %1 s").arg(std::max<qint64>(1, secondsLeft));
}

QString KdsOfflineBandViewModel::pendingWritesText(int count) {
    if (count <= 0) {
        return QStringLiteral("Aucune action en attente d'envoi");
    }
    return count == 1 ? QStringLiteral("1 action en attente d'envoi")
                      : QStringLiteral("%1 actions en attente d'envoi").arg(count);
}

QString KdsOfflineBandViewModel::lostWritesCountText(int count) {
    if (count <= 0) {
        return QString();
    }
    return count == 1 ? QStringLiteral("1 action perdue") : QStringLiteral("%1 actions perdues").arg(count);
}

QString KdsOfflineBandViewModel::dataAgeAt(const QDateTime& time) {
    return QStringLiteral("Données de ") + time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace velta

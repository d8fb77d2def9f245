/*
 * Keeps one message at a time: `show` stores it and starts the timer, whose timeout calls `hide`,
 * and both tell the views through one guarded signal.
 */
#include "screens/board/kds_bottom_message_host.h"

#include <QTimer>

namespace velta {

KdsBottomMessageHost::KdsBottomMessageHost(QObject* parent, Timings timings)
    : QObject(parent)
    , _timings(timings)
    , _timer(new QTimer(this)) {
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &KdsBottomMessageHost::hide);
}

QString KdsBottomMessageHost::icon() const {
    return _isError ? QStringLiteral("error") : QStringLiteral("check_circle");
}

void KdsBottomMessageHost::show(const QString& message, bool isError) {
    if (_disposed) {
        return;
    }
    _text = message;
    _isError = isError;
    _shown = true;
    ++_serial;
    _timer->start(_timings.duration);
    _safeNotifyListeners();
}

void KdsBottomMessageHost::hide() {
    _timer->stop();
    if (!_shown) {
        return;
    }
    // The text and error state keep their last values, so only `shown` tells whether a message is
    // up.
    _shown = false;
    _safeNotifyListeners();
}

void KdsBottomMessageHost::dispose() {
    if (_disposed) {
        return;
    }
    // Must come before the flag is set: afterwards `_safeNotifyListeners` stays silent and views
    // would never learn that the message went.
    hide();
    _disposed = true;
}

void KdsBottomMessageHost::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta

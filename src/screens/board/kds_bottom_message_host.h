#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QTimer;

namespace velta {

struct KdsBottomMessageHostTimings {
    std::chrono::milliseconds duration{2000};
};

// The one short message floating at the bottom of the window. It lives in the root, above the screen
// swap, so a message raised by the board just before the pairing screen replaces it (a revocation) stays
// on screen. A new message replaces the one on display and restarts the time it stays.
class KdsBottomMessageHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    using Timings = KdsBottomMessageHostTimings;

    // The message's own colours: the outcome decides them, not the light/dark choice.
    static QColor successIconColor() { return QColor::fromRgba(0xFF10B981); }
    static QColor errorIconColor() { return QColor::fromRgba(0xFFFCA5A5); }
    static QColor successBackground() { return QColor::fromRgba(0xFF0F172A); }
    static QColor errorBackground() { return QColor::fromRgba(0xFF7F1D1D); }

    explicit KdsBottomMessageHost(QObject* parent = nullptr, Timings timings = {});

    bool shown() const { return _shown; }
    QString text() const { return _text; }
    bool isError() const { return _isError; }
    // Material Icons ligatures: a check in a circle, or an exclamation in a circle.
    QString icon() const;
    QColor iconColor() const { return _isError ? errorIconColor() : successIconColor(); }
    QColor background() const { return _isError ? errorBackground() : successBackground(); }
    QColor textColor() const { return Qt::white; }
    // Grows with every message shown; lets views restart their entrance per message.
    int serial() const { return _serial; }

    // Replaces whatever is on display and shows `message` for the message duration.
    void show(const QString& message, bool isError = false);
    void hide();
    // Nothing is shown any more, and later calls are ignored.
    void dispose();

signals:
    void changed();

private:
    void _safeNotifyListeners();

    Timings _timings;
    QTimer* _timer = nullptr; // child
    QString _text;
    bool _isError = false;
    bool _shown = false;
    int _serial = 0;
    bool _disposed = false;
};

} // namespace velta

#pragma once

// Collects every Qt message line (qDebug, qWarning, ...) emitted while it lives, so a test can assert on
// the diagnostic output. Restores the previous handler on destruction; captures may nest.

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace velta::testing {

class LogCapture {
public:
    // `forward`: also pass each line on to the previous handler (visible in the test's output).
    explicit LogCapture(bool forward = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return _lines; }
    QString text() const { return _lines.join(QLatin1Char('\n')); }
    // True when any line contains `needle`.
    bool contains(const QString& needle) const;
    // Lines that begin with `prefix`, in order.
    QStringList linesStartingWith(const QString& prefix) const;
    void clear() { _lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void deliver(LogCapture* capture, QtMsgType type, const QMessageLogContext& context,
                        const QString& message);

    QStringList _lines;
    bool _forward;
    QtMessageHandler _previous = nullptr;
    LogCapture* _outer = nullptr;
};

} // namespace velta::testing

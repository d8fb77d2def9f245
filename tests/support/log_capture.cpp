/*
 * Routes Qt message output through a chain of captures. The constructor puts the new capture on
 * top and installs a shared static handler, which hands each line to the top capture; a forwarding
 * capture then passes it outward. Captures must be destroyed in reverse order of creation, because
 * each destructor puts back the handler and the outer capture it found.
 */
#include "support/log_capture.h"

namespace velta::testing {

namespace {
LogCapture* g_active = nullptr;
} // namespace

LogCapture::LogCapture(bool forward)
    : _forward(forward)
    , _outer(g_active) {
    g_active = this;
    _previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(_previous);
    g_active = _outer;
}

bool LogCapture::contains(const QString& needle) const {
    for (const QString& line : _lines) {
        if (line.contains(needle)) {
            return true;
        }
    }
    return false;
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& line : _lines) {
        if (line.startsWith(prefix)) {
            found.append(line);
        }
    }
    return found;
}

void LogCapture::deliver(LogCapture* capture, QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    // Recorded before the forwarding check, so a nested capture that does not forward keeps the
    // line and hides it from the captures around it.
    capture->_lines.append(message);
    if (!capture->_forward) {
        return;
    }
    // An enclosing capture gets the line directly: its handler is the installed one and would route
    // the line back here.
    if (capture->_outer != nullptr) {
        deliver(capture->_outer, type, context, message);
    } else if (capture->_previous != nullptr) {
        capture->_previous(type, context, message);
    }
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_active != nullptr) {
        deliver(g_active, type, context, message);
    }
}

} // namespace velta::testing

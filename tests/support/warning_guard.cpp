/*
 * Routes Qt's process-wide message handler through guardHandler while at least one guard exists.
 * The first guard installs it and keeps the handler it displaced; the last one to go puts that
 * handler back. Guards share one list under g_mutex, and a guard's scope matters only when
 * warnings() reads that list.
 */
#include "support/warning_guard.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTest>

namespace velta::testing {

namespace {

struct Caught {
    QString message;
    bool qml = false;
};

QMutex g_mutex;
QList<Caught> g_caught;
QtMessageHandler g_previous = nullptr;
int g_guards = 0;

// Warnings of the QML engine and of Qt Quick carry a QML category or name the .qml file.
bool isQmlWarning(const QMessageLogContext& context, const QString& message) {
    const QByteArray category(context.category != nullptr ? context.category : "");
    return category.startsWith("qml") || category.startsWith("js") || category.startsWith("qt.qml") ||
           category.startsWith("qt.quick") || message.contains(QLatin1String(".qml")) ||
           message.contains(QLatin1String("QML"));
}

// The inner braces release g_mutex before the message is forwarded, so the previous handler runs
// without this lock. Debug and info messages are forwarded but not recorded.
void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&g_mutex);
        g_caught.append({message, isQmlWarning(context, message)});
    }
    if (g_previous != nullptr) {
        g_previous(type, context, message);
    }
}

} // namespace

WarningGuard::WarningGuard(WarningScope scope)
    : _scope(scope) {
    QMutexLocker lock(&g_mutex);
    if (g_guards++ == 0) {
        g_previous = qInstallMessageHandler(&guardHandler);
    }
    g_caught.clear();
}

WarningGuard::~WarningGuard() {
    QMutexLocker lock(&g_mutex);
    if (--g_guards == 0) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

QStringList WarningGuard::warnings() const {
    QMutexLocker lock(&g_mutex);
    QStringList found;
    for (const Caught& caught : g_caught) {
        if (_scope == WarningScope::everything || caught.qml) {
            found.append(caught.message);
        }
    }
    return found;
}

void WarningGuard::clear() {
    QMutexLocker lock(&g_mutex);
    g_caught.clear();
}

void WarningFreeTestCase::init() {
    _guard = std::make_unique<WarningGuard>();
}

void WarningFreeTestCase::cleanup() {
    // The list is copied before the guard goes, and the guard goes before QVERIFY2, because a
    // failing QVERIFY2 returns at once and would leave the handler installed.
    const QStringList warnings = _guard->warnings();
    _guard.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

} // namespace velta::testing

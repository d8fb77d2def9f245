#pragma once

// Collects the warnings printed while a test runs (QML binding errors, "Unable to assign", missing
// properties, failed loads) and passes every line on to the previous handler, so a test can fail on any
// of them. Guards may nest; a new guard starts from an empty list.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velta::testing {

enum class WarningScope {
    everything, // every warning, critical or fatal message
    qmlOnly,    // only those of the QML engine and Qt Quick (their category, or a .qml file named)
};

class WarningGuard {
public:
    explicit WarningGuard(WarningScope scope = WarningScope::everything);
    ~WarningGuard();
    WarningGuard(const WarningGuard&) = delete;
    WarningGuard& operator=(const WarningGuard&) = delete;

    QStringList warnings() const;
    void clear();

private:
    WarningScope _scope;
};

// A test case in which any warning printed during a test function fails it. The guard lives from init()
// to cleanup(), so that warnings of the test's teardown (its objects going out of scope) count too.
class WarningFreeTestCase : public QObject {
    Q_OBJECT

protected:
    // The current test function's guard (for a test that provokes a warning on purpose).
    WarningGuard& warningGuard() { return *_guard; }

private slots:
    void init();
    void cleanup();

private:
    std::unique_ptr<WarningGuard> _guard;
};

} // namespace velta::testing

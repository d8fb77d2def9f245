// The host program against stand-in modules: what it hands to the module, when it shows the window, how
// it ends on a close request, and how it fails when the module is missing or refuses to start. Each run
// uses a copy of velta_kds in its own folder, laid out as an installed application.

#include "host_run.h"

#include <QDir>
#include <QFile>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 20000;

enum class Module { None, NotALibrary, WithoutEntry, Fixture };

// <folder>/velta_kds and, unless Module::None, <folder>/data/app.so.
bool layOutApplication(const QTemporaryDir& folder, Module module, QString* program) {
    *program = folder.filePath(QStringLiteral("velta_kds"));
    if (!QFile::copy(QStringLiteral(VELTA_KDS_PATH), *program)) {
        return false;
    }
    if (module == Module::None) {
        return true;
    }
    if (!QDir(folder.path()).mkpath(QStringLiteral("data"))) {
        return false;
    }
    const QString target = folder.filePath(QStringLiteral("data/app.so"));
    switch (module) {
    case Module::NotALibrary: {
        QFile file(target);
        return file.open(QIODevice::WriteOnly) && file.write("not a shared library\n") > 0;
    }
    case Module::WithoutEntry:
        return QFile::copy(QStringLiteral(FIXTURE_WITHOUT_ENTRY_PATH), target);
    case Module::Fixture:
        return QFile::copy(QStringLiteral(FIXTURE_MODULE_PATH), target);
    case Module::None:
        break;
    }
    return false;
}

QMap<QByteArray, QByteArrayList> readReport(const QString& path) {
    QMap<QByteArray, QByteArrayList> report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return report;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            report[line.left(equals)].append(line.mid(equals + 1));
        }
    }
    return report;
}

} // namespace

class TestHostModuleContract : public QObject {
    Q_OBJECT

private slots:
    void handsOverHiddenWindowAndArguments();
    void choosesTheRendererBeforeTheWindow_data();
    void choosesTheRendererBeforeTheWindow();
    void closeRequestEndsWithZero_data();
    void closeRequestEndsWithZero();
    void closeRequestDuringModuleStart();
    void failureToCreateContent_data();
    void failureToCreateContent();
    void platformThatCannotOpen_data();
    void platformThatCannotOpen();
};

void TestHostModuleContract::handsOverHiddenWindowAndArguments() {
    QTemporaryDir folder;
    QString program;
    QVERIFY(layOutApplication(folder, Module::Fixture, &program));
    const QString reportPath = folder.filePath(QStringLiteral("report.txt"));

    // Non-ASCII, empty and spaced arguments must reach the module byte for byte, in UTF-8.
    const QStringList arguments{QStringLiteral("--report=") + reportPath, QStringLiteral("crème brûlée"),
                                QString(), QStringLiteral("two words"), QStringLiteral("طاولة 4")};
    HostRun run(program, arguments);
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.hasPrinted(HostRun::kFirstFrame), kStartTimeoutMs);

    const auto report = readReport(reportPath);
    QCOMPARE(report.value("title"), QByteArrayList{"velta_kds"});
    // Hidden while the module builds its content: the user never sees an empty window.
    QCOMPARE(report.value("visible"), QByteArrayList{"0"});
    QCOMPARE(report.value("geometry"), QByteArrayList{"10,10,1280,720"});
    // The root item follows the window, not the other way round.
    QCOMPARE(report.value("resize_mode"),
             QByteArrayList{QByteArray::number(QQuickView::SizeRootObjectToView)});
    QCOMPARE(report.value("argc"), QByteArrayList{QByteArray::number(arguments.size())});
    QCOMPARE(report.value("argv_terminated"), QByteArrayList{"1"});
    QByteArrayList expected;
    for (const QString& argument : arguments) {
        expected.append(argument.toUtf8());
    }
    QCOMPARE(report.value("arg"), expected);

    // Shown after the module returned: the first frame came, and the process keeps running.
    QVERIFY(run.isRunning());
    run.sendSignal(SIGTERM);
    QVERIFY(run.waitForFinished(kExitTimeoutMs));
    QCOMPARE(run.exitCode(), 0);
}

void TestHostModuleContract::choosesTheRendererBeforeTheWindow_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("software");
    QTest::newRow("forced software") << QByteArray("software")
                                     << QByteArray(
                                            "velta_kds: renderer software (VELTA_KDS_RENDERER=software)")
                                     << true;
    QTest::newRow("forced hardware") << QByteArray("hardware")
                                     << QByteArray(
                                            "velta_kds: renderer hardware (VELTA_KDS_RENDERER=hardware)")
                                     << false;
}

void TestHostModuleContract::choosesTheRendererBeforeTheWindow() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, line);
    QFETCH(bool, software);
    QTemporaryDir folder;
    QString program;
    QVERIFY(layOutApplication(folder, Module::Fixture, &program));
    const QString reportPath = folder.filePath(QStringLiteral("report.txt"));
    // The host's environment is this test's, with its own switch instead of Qt's.
    const QByteArray qtBackend = qgetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_QUICK_BACKEND");
    qputenv("VELTA_KDS_RENDERER", variable);
    HostRun run(program, {QStringLiteral("--report=") + reportPath});
    qunsetenv("VELTA_KDS_RENDERER");
    qputenv("QT_QUICK_BACKEND", qtBackend);
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.hasPrinted(HostRun::kFirstFrame), kStartTimeoutMs);
    // One line says which and why.
    QCOMPARE(run.stderrText().count("velta_kds: renderer "), 1);
    QVERIFY(run.hasPrinted(line.constData()));
    // Asked for before the window existed. (Hardware is left to Qt, which falls back to software
    // itself where the platform has no OpenGL, as offscreen.)
    if (software) {
        QCOMPARE(readReport(reportPath).value("scene_graph_backend"), QByteArrayList{"software"});
    }
    run.sendSignal(SIGTERM);
    QVERIFY(run.waitForFinished(kExitTimeoutMs));
}

void TestHostModuleContract::closeRequestEndsWithZero_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("SIGTERM from a service manager") << int(SIGTERM) << QStringList{};
    QTest::newRow("SIGINT from a terminal") << int(SIGINT) << QStringList{};
    QTest::newRow("window closed by its content")
        << 0 << QStringList{QStringLiteral("--close-on-first-frame")};
}

void TestHostModuleContract::closeRequestEndsWithZero() {
    QFETCH(int, signal);
    QFETCH(QStringList, arguments);

    QTemporaryDir folder;
    QString program;
    QVERIFY(layOutApplication(folder, Module::Fixture, &program));
    HostRun run(program, arguments);
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.hasPrinted(HostRun::kFirstFrame) || !run.isRunning(), kStartTimeoutMs);
    QVERIFY(run.hasPrinted(HostRun::kFirstFrame));

    if (signal != 0) {
        QVERIFY(run.isRunning());
        run.sendSignal(signal);
    }
    QVERIFY(run.waitForFinished(kExitTimeoutMs));
    // Ended by its own loop, not killed by the signal.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(!run.hasPrinted(HostRun::kFailure));
}

// A stop request that arrives while the module is still starting is kept and honoured once the loop
// runs: the process neither dies mid-start nor ignores it.
void TestHostModuleContract::closeRequestDuringModuleStart() {
    QTemporaryDir folder;
    QString program;
    QVERIFY(layOutApplication(folder, Module::Fixture, &program));
    HostRun run(program, {QStringLiteral("--slow-start=1500")});
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.hasPrinted("fixture: entry started"), kStartTimeoutMs);

    run.sendSignal(SIGTERM);
    QVERIFY(run.waitForFinished(kExitTimeoutMs));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
}

void TestHostModuleContract::failureToCreateContent_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no data folder") << int(Module::None) << QStringList{};
    QTest::newRow("data/app.so is not a library") << int(Module::NotALibrary) << QStringList{};
    QTest::newRow("module without the entry point") << int(Module::WithoutEntry) << QStringList{};
    QTest::newRow("entry point reports failure")
        << int(Module::Fixture) << QStringList{QStringLiteral("--fail")};
    QTest::newRow("entry point throws") << int(Module::Fixture) << QStringList{QStringLiteral("--throw")};
}

void TestHostModuleContract::failureToCreateContent() {
    QFETCH(int, module);
    QFETCH(QStringList, arguments);

    QTemporaryDir folder;
    QString program;
    QVERIFY(layOutApplication(folder, static_cast<Module>(module), &program));
    HostRun run(program, arguments);
    QVERIFY(run.waitForStarted());
    QVERIFY(run.waitForFinished(kExitTimeoutMs));

    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    // The message is a line of its own, whatever diagnostic precedes it.
    const QByteArray text = run.stderrText();
    QVERIFY2(text.startsWith(HostRun::kFailure) || text.contains(QByteArray("\n") + HostRun::kFailure),
             text.constData());
    // The window was never shown.
    QVERIFY(!run.hasPrinted(HostRun::kFirstFrame));
}

using EnvironmentChanges = QList<QPair<QString, QString>>;

void TestHostModuleContract::platformThatCannotOpen_data() {
    QTest::addColumn<EnvironmentChanges>("environment");
    // No X server answers on display :987 (nothing is ever started there).
    QTest::newRow("X11 without a display")
        << EnvironmentChanges{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    QTest::newRow("X11 display nobody serves")
        << EnvironmentChanges{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", ""}};
    QTest::newRow("platform that does not exist") << EnvironmentChanges{{"QT_QPA_PLATFORM", "nosuchscreen"}};
}

// Qt's own path aborts (status 134 and a core dump); the host ends cleanly with one line that tells
// how to run without a screen.
void TestHostModuleContract::platformThatCannotOpen() {
    QFETCH(EnvironmentChanges, environment);

    QTemporaryDir folder;
    QString program;
    QVERIFY(layOutApplication(folder, Module::Fixture, &program));
    HostRun run(program, {}, environment);
    QVERIFY(run.waitForStarted());
    QVERIFY(run.waitForFinished(kExitTimeoutMs));

    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    const QByteArray text = run.stderrText();
    const QByteArrayList lines = text.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("velta_kds: cannot open the display platform"), text.constData());
    QVERIFY2(lines.first().contains("xvfb-run"), text.constData());
    QVERIFY2(lines.first().contains("QT_QPA_PLATFORM=offscreen"), text.constData());
}

QTEST_GUILESS_MAIN(TestHostModuleContract)
#include "tst_host_module_contract.moc"

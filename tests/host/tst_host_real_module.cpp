// The real velta_kds with the real application module, as the user starts it (offscreen here): the
// window comes up, and a close request ends the process cleanly with 0. Under X11 (a private Xvfb
// server) window managers read the title the host set, and nothing appended to it.

#include "host_run.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestHostRealModule : public QObject {
    Q_OBJECT

private slots:
    void showsWindowAndEndsOnCloseRequest();
    void windowTitleUnderX11();
};

void TestHostRealModule::showsWindowAndEndsOnCloseRequest() {
    HostRun run(QStringLiteral(VELTA_KDS_PATH));
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.hasPrinted(HostRun::kFirstFrame) || !run.isRunning(), 60000);
    QVERIFY2(run.hasPrinted(HostRun::kFirstFrame), "the window was never shown");
    QVERIFY(!run.hasPrinted(HostRun::kFailure));

    QVERIFY(run.isRunning());
    run.sendSignal(SIGTERM);
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
}

void TestHostRealModule::windowTitleUnderX11() {
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        QSKIP("xvfb-run and xprop (scripts/install-deps.sh) are needed");
    }
    QTemporaryDir home;
    // Waits for the window to be mapped (at most 60 s), prints both title properties, ends the host.
    const QString script = QStringLiteral(
        "\"$KDS\" >/dev/null 2>&1 & pid=$!; "
        "for i in $(seq 1 300); do xprop -name velta_kds WM_NAME _NET_WM_NAME 2>/dev/null && break; "
        "sleep 0.2; done; kill $pid; wait $pid");
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KDS"), QStringLiteral(VELTA_KDS_PATH));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    QVERIFY(run.waitForFinished(90000));
    const QByteArray properties = run.readAllStandardOutput();
    QVERIFY2(properties.contains("WM_NAME(STRING) = \"velta_kds\"\n"), properties.constData());
    QVERIFY2(properties.contains("_NET_WM_NAME(UTF8_STRING) = \"velta_kds\"\n"), properties.constData());
}

QTEST_GUILESS_MAIN(TestHostRealModule)
#include "tst_host_real_module.moc"

// The real velta_kds with the real application module, as the user starts it (offscreen here): the
// window comes up, and a close request ends the process cleanly with 0.

#include "host_run.h"

#include <QTest>

#include <csignal>

class TestHostRealModule : public QObject {
    Q_OBJECT

private slots:
    void showsWindowAndEndsOnCloseRequest();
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

QTEST_GUILESS_MAIN(TestHostRealModule)
#include "tst_host_real_module.moc"

// The process layer of this platform: what it reports about the running process, a detached start that
// outlives nothing here but really runs in its folder, and an exit that ends the running loop with the code.

#include "platform/process_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestProcessServices : public QObject {
    Q_OBJECT

    std::shared_ptr<velta::ProcessServices> _processes = velta::createSystemProcessServices();

private slots:
    void describesTheRunningProcess() {
        QCOMPARE(_processes->processId(), QCoreApplication::applicationPid());
        QCOMPARE(_processes->executablePath(), QCoreApplication::applicationFilePath());
    }

    void readsTheEnvironment() {
        const QByteArray name = "VELTA_PROCESS_SERVICES_PROBE";
        // Removed first, so a value inherited from the surrounding environment cannot spoil the
        // check for an unset variable.
        qunsetenv(name);
        QVERIFY(!_processes->environmentValue(QString::fromLatin1(name)).has_value());
        // Set but empty is not the same as unset: the result must hold a value, and that value is
        // an empty string.
        qputenv(name, "");
        QCOMPARE(_processes->environmentValue(QString::fromLatin1(name)), std::optional<QString>(QString()));
        // Accented letters show that the bytes of the environment are decoded to text correctly.
        qputenv(name, "été");
        QCOMPARE(_processes->environmentValue(QString::fromLatin1(name)),
                 std::optional<QString>(QStringLiteral("été")));
        qunsetenv(name);
    }

    void startsDetachedInTheGivenFolder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(_processes->startDetached(QStringLiteral("/bin/sh"),
                                          {QStringLiteral("-c"), QStringLiteral("pwd > started.txt")},
                                          dir.path()));
        const QString marker = dir.filePath(QStringLiteral("started.txt"));
        // The start returns without waiting for the shell, so the result is polled. The size is
        // tested and not mere existence, because the redirection creates an empty file before pwd
        // writes to it.
        QTRY_VERIFY(QFile(marker).size() > 0);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // pwd ends its output with a newline, which is trimmed before comparing.
        QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), dir.path());
    }

    void reportsAProgramThatCannotStart() {
        QVERIFY(
            !_processes->startDetached(QStringLiteral("/nonexistent/velta_program"), {}, QDir::tempPath()));
    }

    void exitEndsTheLoopWithTheCode() {
        QEventLoop loop;
        // The zero timer fires once exec() is running. Called earlier, the exit would find no loop
        // to end, and exec() would then wait forever.
        QTimer::singleShot(0, &loop, [this] { _processes->exit(3); });
        QCOMPARE(loop.exec(), 3);
    }
};

QTEST_GUILESS_MAIN(TestProcessServices)
#include "tst_process_services.moc"

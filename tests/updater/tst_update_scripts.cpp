// The Windows replacement script and its launcher, byte for byte against reviewed copies (they never run
// here), and the quoting rules that keep every path intact in the Windows and the Linux scripts.

#include "updater/update_scripts.h"
#include "updater/velta_desktop_app_id.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace scripts = velta::update_scripts;

namespace {

// Gives the raw bytes, read without text mode so that the CR LF pairs of the launcher survive. A
// file that cannot be opened and an empty one both give an empty array, which compareWithGolden
// takes as missing.
QByteArray readGolden(const QString& name) {
    QFile file(QStringLiteral(VELTA_UPDATER_GOLDEN_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On a difference the generated text is left beside the test for a diff.
void compareWithGolden(const QByteArray& actual, const QString& name) {
    const QByteArray expected = readGolden(name);
    // Written before the checks below, because QVERIFY2 leaves the function as soon as it fails.
    // The ".actual" ending keeps the reviewed copy from being overwritten.
    if (actual != expected) {
        QFile out(QDir::current().filePath(name + QStringLiteral(".actual")));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(actual);
        }
    }
    // Checked first, so an absent copy is reported as missing and not as a difference. A failure
    // returns from this helper only, so a caller that added steps after the call would still run
    // them.
    QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("golden file missing: ") + name));
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("differs from golden/") + name +
                                            QStringLiteral(" (see ") + name + QStringLiteral(".actual)")));
}

// Fixes the pid and takes the name lists from the application table, so the script varies with the
// three paths alone and two runs give the same bytes.
scripts::UpdateScriptValues kdsValues(const QString& archive, const QString& appDir, const QString& exe) {
    scripts::UpdateScriptValues values;
    values.targetPid = 5120;
    values.archivePath = archive;
    values.appDir = appDir;
    values.targetExe = exe;
    values.processNames = velta::desktop_app::processNames(velta::VeltaDesktopAppId::kds);
    values.exeNames = velta::desktop_app::exeNames(velta::VeltaDesktopAppId::kds);
    return values;
}

} // namespace

// Whole scripts are compared with their copies, single rules through the lines that show them. The
// Windows text is only read, while the Linux quoting and script are handed to /bin/sh, so those
// tests need a shell on the machine.
class TestUpdateScripts : public QObject {
    Q_OBJECT

private slots:
    void fileNames() {
        QCOMPARE(scripts::windowsScriptFileName(QStringLiteral("kds")),
                 QStringLiteral("velta_kds_win_updater.ps1"));
        QCOMPARE(scripts::windowsLauncherFileName(QStringLiteral("kds")),
                 QStringLiteral("velta_kds_win_updater.cmd"));
        QCOMPARE(scripts::windowsLogFileName(QStringLiteral("kds")),
                 QStringLiteral("velta_kds_win_updater.log"));
        QCOMPARE(scripts::linuxScriptFileName(QStringLiteral("kds")),
                 QStringLiteral("velta_kds_linux_updater.sh"));
    }

    // The .exe ending selects the installer form. The apostrophe of the archive path must be
    // doubled inside its PowerShell literal, or the literal would end in the middle of the path.
    void installerScriptForAPathWithAQuote() {
        const auto values = kdsValues(
            QStringLiteral("C:/Users/O'Brien/AppData/Local/Temp/velta_kds_update_1718000000000_Setup.exe"),
            QStringLiteral("C:/Program Files/Velta KDS"),
            QStringLiteral("C:/Program Files/Velta KDS/velta_kds.exe"));
        compareWithGolden(scripts::windowsUpdateScript(values).toUtf8(),
                          QStringLiteral("windows_installer.ps1"));
    }

    // The .zip ending selects the archive form, and the apostrophe now sits in the folder and
    // executable paths too. The executable's name is not in the exe name list, so the script can
    // know it only from targetExe.
    void archiveScriptForAnApplicationFolderWithAQuote() {
        // Run from an executable of another name: it is still the first restart candidate.
        const auto values = kdsValues(
            QStringLiteral(
                "C:/Users/O'Brien/AppData/Local/Temp/velta_kds_update_1718000000000_velta_kds-2.1.6.zip"),
            QStringLiteral("D:/Cuisine d'été/Velta KDS"),
            QStringLiteral("D:/Cuisine d'été/Velta KDS/velta_kds_poste2.exe"));
        compareWithGolden(scripts::windowsUpdateScript(values).toUtf8(),
                          QStringLiteral("windows_archive.ps1"));
    }

    void launcher() {
        compareWithGolden(scripts::windowsUpdateLauncher(
                              QStringLiteral("C:/Users/O'Brien/AppData/Local/Temp/velta_kds_win_updater.ps1"),
                              QStringLiteral("C:/Users/O'Brien/AppData/Local/Temp/velta_kds_win_updater.log"))
                              .toUtf8(),
                          QStringLiteral("launcher.cmd"));
    }

    void launcherKeepsPercentSignsLiteral() {
        // In a batch file a single percent sign starts a variable or argument reference, so each
        // one must be doubled: 100%OK is written 100%%OK, in the script path and in the log path
        // alike.
        const QString text = scripts::windowsUpdateLauncher(QStringLiteral("C:\\T\\100%OK\\s.ps1"),
                                                            QStringLiteral("C:\\T\\100%OK\\s.log"));
        // The order of the redirections matters: 2>&1 after the log file sends errors into the
        // log, before it they would go to the console.
        QVERIFY(text.contains(
            QStringLiteral("-File \"C:\\T\\100%%OK\\s.ps1\" > \"C:\\T\\100%%OK\\s.log\" 2>&1\r\n")));
        // The launcher is exactly two lines, both ended by CR LF; the pattern below then looks for
        // an LF that follows anything but a CR.
        QCOMPARE(text.count(QStringLiteral("\r\n")), 2);
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
    }

    void scriptLinesEndWithLfOnly() {
        const QString text = scripts::windowsUpdateScript(kdsValues(
            QStringLiteral("C:/T/a.zip"), QStringLiteral("C:/A"), QStringLiteral("C:/A/velta_kds.exe")));
        QVERIFY(!text.contains(QLatin1Char('\r')) ||
                text.count(QLatin1Char('\r')) == text.count(QStringLiteral("`r")));
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("$targetPid = 5120"));
        QCOMPARE(lines.value(7), QString());
        QCOMPARE(lines.value(8), QStringLiteral("$ProgressPreference = 'SilentlyContinue'"));
    }

    // Only the last extension counts, in any letter case: SETUP.EXE is an installer, setup.exe.zip
    // is an archive.
    void installerOrArchive_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("installer");
        QTest::newRow("Setup.exe") << "C:/T/velta_kds_update_1_Setup.exe" << true;
        QTest::newRow("upper case") << "C:/T/velta_kds_update_1_SETUP.EXE" << true;
        QTest::newRow("mixed case") << "C:/T/velta_kds_update_1_Velta.Exe" << true;
        QTest::newRow("zip") << "C:/T/velta_kds_update_1_velta_kds.zip" << false;
        QTest::newRow("exe inside the name") << "C:/T/velta_kds_update_1_setup.exe.zip" << false;
        QTest::newRow("tar.gz") << "/tmp/velta_kds_update_1_velta_kds.tar.gz" << false;
    }
    void installerOrArchive() {
        QFETCH(QString, path);
        QFETCH(bool, installer);
        QCOMPARE(scripts::isExeInstaller(path), installer);
        // The same path goes through the script builder, so the flag in the script cannot drift
        // from isExeInstaller. The line feeds on both sides make the match a whole line.
        const QString text = scripts::windowsUpdateScript(
            kdsValues(path, QStringLiteral("C:/A"), QStringLiteral("C:/A/velta_kds.exe")));
        QVERIFY(text.contains(installer ? QStringLiteral("\n$isExeInstaller = $true\n")
                                        : QStringLiteral("\n$isExeInstaller = $false\n")));
    }

    void powerShellQuoting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "C:\\Velta"
                               << "'C:\\Velta'";
        QTest::newRow("one quote") << "C:\\O'Brien"
                                   << "'C:\\O''Brien'";
        // The two quotes of the text are doubled and the literal adds one at each end, which makes
        // three on each side of the x.
        QTest::newRow("quotes at the ends") << "'x'"
                                            << "'''x'''";
        // PowerShell also accepts the typographic single quotes as string delimiters, so they are
        // doubled like the plain one; left single, this one would end the literal after the d.
        QTest::newRow("typographic apostrophe") << QString::fromUtf8("C:\\Cuisine d\u2019été")
                                                << QString::fromUtf8("'C:\\Cuisine d\u2019\u2019été'");
        QTest::newRow("low quote") << QString::fromUtf8("a\u201Ab") << QString::fromUtf8("'a\u201A\u201Ab'");
        // A single-quoted PowerShell literal expands neither variables nor backtick escapes, so
        // these characters need no treatment.
        QTest::newRow("dollar and backtick stay literal") << "C:\\$env:x`n"
                                                          << "'C:\\$env:x`n'";
        QTest::newRow("double quotes untouched") << "a\"b"
                                                 << "'a\"b'";
    }
    void powerShellQuoting() {
        QFETCH(QString, text);
        QTEST(scripts::powerShellQuoted(text), "quoted");
    }

    void windowsPathsUseBackslashes() {
        const QString text = scripts::windowsUpdateScript(
            kdsValues(QStringLiteral("C:/T/a.zip"), QStringLiteral("C:/Velta/KDS"),
                      QStringLiteral("C:/Velta/KDS/velta_kds.exe")));
        QVERIFY(text.contains(QStringLiteral("\n$archivePath = 'C:\\T\\a.zip'\n")));
        QVERIFY(text.contains(QStringLiteral("\n$appDir = 'C:\\Velta\\KDS'\n")));
        QVERIFY(text.contains(QStringLiteral("\n$targetExe = 'C:\\Velta\\KDS\\velta_kds.exe'\n")));
        // Process names carry no extension and file names do; both lists keep the order of the
        // application table.
        QVERIFY(text.contains(QStringLiteral("\n$procNames = @('velta_kds', 'VeltaKDS')\n")));
        QVERIFY(text.contains(QStringLiteral("\n$exeNames = @('velta_kds.exe', 'VeltaKDS.exe')\n")));
    }

    // The shell quoting is checked by the shell itself: each text must come back unchanged.
    void shellQuotingRoundTrips_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "/opt/velta_kds";
        QTest::newRow("quote") << "/home/o'brien/velta";
        QTest::newRow("spaces and accents") << "/srv/Cuisine d'été/velta kds";
        // Inside single quotes the shell expands nothing, so the substitutions must come back as
        // text and not run.
        QTest::newRow("shell syntax") << "/tmp/$(touch x) `id` ; && | * ? \\ \"";
        // Each quote closes the literal, adds an escaped quote and opens it again, so this text
        // becomes ''\'''\'''.
        QTest::newRow("only quotes") << "''";
    }
    void shellQuotingRoundTrips() {
        QFETCH(QString, text);
        QProcess shell;
        // printf with '%s' adds no line feed and does not read the text as a format, so the output
        // can be compared with it exactly.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + scripts::shellQuoted(text)});
        QVERIFY(shell.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), text);
    }

    void linuxScriptIsValidShell() {
        scripts::LinuxUpdateScriptValues values;
        values.targetPid = 1;
        values.archivePath = QStringLiteral("/tmp/o'brien/a.tar.gz");
        values.appDir = QStringLiteral("/opt/velta d'été");
        values.targetExe = values.appDir + QStringLiteral("/velta_kds");
        // The middle name holds slashes and must be left out of restart_names, while the other two
        // keep their order.
        values.exeNames = {QStringLiteral("velta_kds"), QStringLiteral("Velta/../x"),
                           QStringLiteral("VeltaKDS")};
        values.stageDir = QStringLiteral("/tmp/velta_suite_stage_0123");
        values.logPath = QStringLiteral("/tmp/velta_kds_linux_updater.log");
        const QString text = scripts::linuxUpdateScript(values);
        QVERIFY(text.startsWith(
            QStringLiteral("#!/bin/sh\ntarget_pid=1\narchive_path='/tmp/o'\\''brien/a.tar.gz'\n")));
        // Only plain names join the restart candidates.
        QVERIFY(text.contains(QStringLiteral("\nrestart_names='velta_kds VeltaKDS'\n")));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("s.sh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // Closed first so that the buffered text is on disk when the shell reads it.
        file.close();
        QProcess shell;
        // With -n the shell parses the script without running a command, so the pid and paths
        // above are never acted on.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-n"), file.fileName()});
        QVERIFY(shell.waitForFinished(5000));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(shell.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestUpdateScripts)
#include "tst_update_scripts.moc"

// Starts the real velta_kds offscreen several times, each with a fresh home (no stored preferences, so it
// opens on the pairing screen), and prints the time to the first frame and the resident memory once the
// display has settled. Later work watches both figures.
//
//   velta_startup_bench [--runs N] [--settle MS] [--program PATH]
//
// Time to first frame runs from just before the process is created to the first frame swapped on screen,
// both read on the monotonic clock (the host prints its side when VELTA_KDS_REPORT_FIRST_FRAME=1).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// One value per successful start. main() spreads these fields over five lists, one for each
// printed summary.
struct RunResult {
    double firstFrameMs = 0;     // launcher's clock: process creation to first frame
    double hostFirstFrameMs = 0; // host's own: main() to first frame
    double rssMb = 0;            // VmRSS once settled
    double peakRssMb = 0;        // VmHWM once settled
    double shutdownMs = 0;       // SIGTERM to exit
};

// The reading is compared with one printed by another process. That works because steady_clock on
// Linux reads the system-wide monotonic clock, whose origin is the same for both processes.
long long steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A field of /proc/<pid>/status in kB ("VmRSS:    51234 kB").
std::optional<double> statusKb(qint64 pid, const char* field) {
    // Gives nothing when the process is gone and its directory with it. A process that has exited
    // but is not yet reaped still has a status file, but without the Vm lines, so the search falls
    // through to the end with the same result.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The colon makes the whole field name match, not just the start of a longer one.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            bool ok = false;
            // For "VmRSS:    51234 kB" the prefix is cut off, the blanks are trimmed and the first
            // word, "51234", is converted. An empty value gives an empty word, and ok stays false.
            const double kb = line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble(&ok);
            if (ok) {
                return kb;
            }
        }
    }
    return std::nullopt;
}

// Starts from the launcher's own environment, so the program still finds what it needs to run,
// then overrides what would tie it to this machine's screen or user. The four XDG paths must match
// the directories runOnce() creates.
QProcessEnvironment freshEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("VELTA_KDS_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // No keyring service: the credential layer falls back at once, as on a bare kiosk.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return environment;
}

// On failure returns nothing and writes the reason to error, which must not be null. The temporary
// home is removed on return, so no run sees files from an earlier one.
std::optional<RunResult> runOnce(const QString& program, int settleMs, QString* error) {
    QTemporaryDir home;
    QDir dir(home.path());
    for (const char* sub : {"config", "data", "cache", "run"}) {
        dir.mkpath(QString::fromLatin1(sub));
    }
    // The display under measure never asks the shipped internet address for updates.
    dir.mkpath(QStringLiteral("config/Velta"));
    QFile settings(home.filePath(QStringLiteral("config/Velta/velta_kds.ini")));
    if (settings.open(QIODevice::WriteOnly)) {
        settings.write("[General]\nvelta_desktop_auto_check_updates=false\n");
    }
    // The XDG specification requires a runtime directory that its owner alone can access, mode
    // 0700.
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Declared after home, so it is destroyed first: on an early return the QProcess destructor
    // kills a display still running before its home is deleted.
    QProcess process;
    process.setProcessEnvironment(freshEnvironment(home.path()));
    // waitForReadyRead() wakes for the current read channel only, and the first-frame line is read
    // from standard error. Standard output is discarded so it does not pile up unread in the
    // launcher.
    process.setReadChannel(QProcess::StandardError);
    process.setStandardOutputFile(QProcess::nullDevice());

    const long long launchedNs = steadyNowNs();
    process.start(program, {});
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return std::nullopt;
    }

    // The text must match what the host prints, character for character. The first group is the
    // host's clock reading in nanoseconds, the second its own time since main() in milliseconds.
    static const QRegularExpression firstFrame(
        QStringLiteral("velta_kds: first frame steady_ns=(\\d+) since_main_ms=([0-9.]+)"));
    QByteArray output;
    QRegularExpressionMatch match;
    QElapsedTimer waited;
    waited.start();
    // Matches against everything read so far, since the line may arrive among other messages. The
    // match is tried before the state is tested, so a frame line already read still counts if the
    // display has just exited. Otherwise an exit or 60 seconds without a frame ends the run.
    while (!(match = firstFrame.match(QString::fromUtf8(output))).hasMatch()) {
        if (process.state() != QProcess::Running || waited.elapsed() > 60000) {
            *error =
                QStringLiteral("no first frame; the display printed:\n%1").arg(QString::fromUtf8(output));
            process.kill();
            process.waitForFinished(5000);
            return std::nullopt;
        }
        // No event loop runs in this program, so this wait is also how QProcess notices new output
        // and an exit. The 100 ms limit brings the loop back to its checks even when the display
        // prints nothing.
        process.waitForReadyRead(100);
        output += process.readAllStandardError();
    }

    RunResult result;
    // Subtracts as integers before converting, which keeps the nanoseconds exact. A frame at
    // 5,310,000,000 after a launch at 5,000,000,000 gives 310.0 ms.
    result.firstFrameMs = double(match.captured(1).toLongLong() - launchedNs) / 1e6;
    result.hostFirstFrameMs = match.captured(2).toDouble();

    // Let the start-up loads finish and the pairing screen settle before reading the memory.
    QElapsedTimer settle;
    settle.start();
    // Waits in short slices instead of one sleep, so messages are still collected for a later
    // error and an early exit ends the wait. A settle time of 0 skips the loop.
    while (settle.elapsed() < settleMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        output += process.readAllStandardError();
    }
    const auto rss = statusKb(process.processId(), "VmRSS");
    const auto peak = statusKb(process.processId(), "VmHWM");
    // After an exit that QProcess has noticed, processId() is 0 and there is no /proc/0, so this
    // catches it too. It also protects the SIGTERM below, because kill() with pid 0 would signal
    // the launcher's own process group.
    if (!rss || !peak) {
        *error = QStringLiteral("the display ended before its memory was read; it printed:\n%1")
                     .arg(QString::fromUtf8(output));
        return std::nullopt;
    }
    result.rssMb = *rss / 1024.0;
    result.peakRssMb = *peak / 1024.0;

    QElapsedTimer shutdown;
    shutdown.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(30000)) {
        *error = QStringLiteral("the display did not end on SIGTERM");
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    result.shutdownMs = double(shutdown.nsecsElapsed()) / 1e6;
    // The display must handle SIGTERM and leave with code 0. One that the signal simply terminates
    // is reported by QProcess as a crash exit and fails the run.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("the display ended with %1 on SIGTERM").arg(process.exitCode());
        return std::nullopt;
    }
    return result;
}

struct Spread {
    double median;
    double min;
    double max;
};

// Takes its own copy to sort, so the caller's list keeps the order of the runs. The list must not
// be empty. Five values give the third as the median; four give the mean of the second and third.
Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {median, values.front(), values.back()};
}

void printSpread(const char* name, const char* unit, const std::vector<double>& values) {
    const Spread s = spread(values);
    std::printf("%-28s median %8.1f %s   min %8.1f   max %8.1f\n", name, s.median, unit, s.min, s.max);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up benchmark of velta_kds (offscreen)."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Number of starts (default 5)."), QStringLiteral("N"),
                                        QStringLiteral("5"));
    const QCommandLineOption settleOption(QStringLiteral("settle"),
                                          QStringLiteral("Wait after the first frame before reading the "
                                                         "memory, in ms (default 1500)."),
                                          QStringLiteral("MS"), QStringLiteral("1500"));
    // VELTA_KDS_PATH has to be a string literal defined by the build, as QStringLiteral accepts
    // nothing else.
    const QCommandLineOption programOption(QStringLiteral("program"),
                                           QStringLiteral("The velta_kds to start."), QStringLiteral("PATH"),
                                           QStringLiteral(VELTA_KDS_PATH));
    parser.addOptions({runsOption, settleOption, programOption});
    // Ends the program itself on --help or an unknown option, so the code below sees only a valid
    // command line.
    parser.process(application);

    // toInt() gives 0 for text that is not a number, so a mistyped count becomes one run and a
    // mistyped settle time no wait. At least one run is needed for spread() to have a value.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int settleMs = std::max(0, parser.value(settleOption).toInt());
    const QString program = parser.value(programOption);

    std::printf("velta_kds start-up, offscreen, pairing screen, %d runs: %s\n", runs, qPrintable(program));
    std::vector<double> firstFrame, hostFirstFrame, rss, peak, shutdown;
    for (int i = 1; i <= runs; ++i) {
        QString error;
        const auto result = runOnce(program, settleMs, &error);
        // The first failure ends the benchmark without a summary, so the medians are only ever
        // taken over a complete set of runs.
        if (!result) {
            std::fprintf(stderr, "run %d failed: %s\n", i, qPrintable(error));
            return 1;
        }
        std::printf(
            "run %2d: first frame %7.1f ms (host main to frame %7.1f ms)  VmRSS %6.1f MB  VmHWM %6.1f MB"
            "  exit %6.1f ms\n",
            i, result->firstFrameMs, result->hostFirstFrameMs, result->rssMb, result->peakRssMb,
            result->shutdownMs);
        // Standard output is buffered in blocks when it goes to a file or pipe. Flushing shows
        // each run as it finishes and keeps it ahead of a later error message.
        std::fflush(stdout);
        firstFrame.push_back(result->firstFrameMs);
        hostFirstFrame.push_back(result->hostFirstFrameMs);
        rss.push_back(result->rssMb);
        peak.push_back(result->peakRssMb);
        shutdown.push_back(result->shutdownMs);
    }
    printSpread("time to first frame", "ms", firstFrame);
    printSpread("  of which main to frame", "ms", hostFirstFrame);
    printSpread("resident memory (VmRSS)", "MB", rss);
    printSpread("peak resident (VmHWM)", "MB", peak);
    printSpread("exit on SIGTERM", "ms", shutdown);
    return 0;
}

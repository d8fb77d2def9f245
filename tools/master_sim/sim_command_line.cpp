/*
 * Turns the argument list into a filled SimCommandLine, or into a printed message and an exit
 * code. Options holds the command-line switches; parseCommandLine registers them, deals with help,
 * version and stray words, then lets apply check the values and copy them into the config. The
 * first problem found ends the work: it goes to stderr and the half-filled result is dropped.
 * Defaults are written as text on the options, so they pass through the same checks as typed
 * values. For several options without a default, isSet decides whether the config keeps its
 * initial value.
 */
#include "sim_command_line.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace velta::sim {

namespace {

// Kept as one object because the same QCommandLineOption instances serve twice: all() hands them
// to the parser before parsing, and apply uses them afterwards to look up the values.
struct Options {
    QCommandLineOption host{
        QStringLiteral("host"),
        QStringLiteral("Address to listen on (default 127.0.0.1). Only this option makes the "
                       "simulator reachable from other machines, e.g. 0.0.0.0."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("HTTP and WebSocket port (default 8089; 0 picks a free port and prints "
                       "it)."),
        QStringLiteral("port"), QStringLiteral("8089")};
    QCommandLineOption storeName{QStringLiteral("store-name"),
                                 QStringLiteral("Store name shown to the displays."), QStringLiteral("name")};
    QCommandLineOption currency{QStringLiteral("currency"), QStringLiteral("Currency symbol (default DH)."),
                                QStringLiteral("symbol"), QStringLiteral("DH")};
    QCommandLineOption pairingCode{QStringLiteral("pairing-code"),
                                   QStringLiteral("Six-digit pairing code asked of new displays (default: a "
                                                  "random code, printed at start)."),
                                   QStringLiteral("NNNNNN")};
    // Without a value name the parser takes this as a plain flag with no argument, so it is read
    // with isSet and not with value().
    QCommandLineOption noPairing{QStringLiteral("no-pairing"),
                                 QStringLiteral("Let displays pair without a code.")};
    QCommandLineOption leaseSeconds{QStringLiteral("lease-seconds"),
                                    QStringLiteral("Validity of the leases granted (default 43200, 12 h)."),
                                    QStringLiteral("seconds"), QStringLiteral("43200")};
    QCommandLineOption announceTo{QStringLiteral("announce-to"),
                                  QStringLiteral("Where the UDP announcements go (default 127.0.0.1:8090)."),
                                  QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8090")};
    QCommandLineOption announceEvery{QStringLiteral("announce-every"),
                                     QStringLiteral("Seconds between UDP announcements (default 2)."),
                                     QStringLiteral("seconds"), QStringLiteral("2")};
    QCommandLineOption noAnnounce{QStringLiteral("no-announce"),
                                  QStringLiteral("Send no UDP announcements.")};
    QCommandLineOption pingEvery{
        QStringLiteral("ws-ping-every"),
        QStringLiteral("Seconds between the simulator's own WebSocket PINGs (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30")};
    // Has no default on purpose: only when the option is given does apply set a ticket interval.
    QCommandLineOption ticketEvery{
        QStringLiteral("ticket-every"),
        QStringLiteral("Create a new ticket for a random station and course every so many "
                       "seconds, as a busy service would."),
        QStringLiteral("seconds")};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed of the generated tickets (reproducible runs)."),
                            QStringLiteral("number")};
    QCommandLineOption mediaDir{
        QStringLiteral("media-dir"),
        QStringLiteral("Folder whose files are served under /api/media/ and listed in the "
                       "snapshot's media manifest (default: a built-in logo and banner)."),
        QStringLiteral("folder")};
    QCommandLineOption standby{QStringLiteral("standby"),
                               QStringLiteral("Standby master register announced in the snapshot "
                                              "(standby_secondary_host_url), e.g. http://127.0.0.1:8189."),
                               QStringLiteral("url")};
    // Without --update-version the manifest names the display's own build, so no update banner shows:
    // a development build is updated by building it.
    QCommandLineOption updateVersion{
        QStringLiteral("update-version"),
        QStringLiteral("Version offered by /velta/pos/version.json, e.g. 2.1.6 (default: the display's "
                       "own, " VELTA_SIM_DISPLAY_VERSION ", so nothing newer is offered)."),
        QStringLiteral("version"), QStringLiteral(VELTA_SIM_DISPLAY_VERSION)};
    // The default depends on --update-version, so it cannot be given here as text; apply works it
    // out once the version is known.
    QCommandLineOption updateBuild{QStringLiteral("update-build"),
                                   QStringLiteral("Build number offered (default " VELTA_SIM_DISPLAY_BUILD
                                                  " with the display's own version, else 1 above it)."),
                                   QStringLiteral("number")};
    QCommandLineOption stateFile{
        QStringLiteral("state-file"),
        QStringLiteral("Keep the lease secret and the leases issued in this file (created readable by "
                       "you only), so paired displays stay paired when the simulator restarts. "
                       "Default: a fresh secret on every start."),
        QStringLiteral("file")};
    QCommandLineOption updateFrom{
        QStringLiteral("update-from"),
        QStringLiteral("Folder laid out like the installed display, packed at start into "
                       "the offered .tar.gz (default: a small generated package)."),
        QStringLiteral("folder")};
    QCommandLineOption updateMandatory{QStringLiteral("update-mandatory"),
                                       QStringLiteral("Mark the offered update as mandatory.")};
    // Unlike the other values, this one is checked in parseCommandLine, after apply has run.
    QCommandLineOption updateMode{
        QStringLiteral("update-mode"),
        QStringLiteral("How the archive download is answered: normal (with Content-Length), "
                       "no-length (streamed, no Content-Length) or html (an HTML page)."),
        QStringLiteral("mode"), QStringLiteral("normal")};
    // No default value: left out, adminPort stays none and no control API is wanted. That differs
    // from 0, which asks for a free port.
    QCommandLineOption adminPort{
        QStringLiteral("admin-port"),
        QStringLiteral("Start the control API on 127.0.0.1 at this port (0 picks a free "
                       "one): faults, events, snapshot, revocations, request log."),
        QStringLiteral("port")};
    QCommandLineOption verbose{QStringLiteral("verbose"), QStringLiteral("Print one line per HTTP request.")};

    // A new option must be added here as well as declared above. The parser knows only what this
    // list gives it, and would reject a switch that is missing from it as unknown.
    QList<QCommandLineOption> all() const {
        return {host,       port,          storeName,   currency,   pairingCode,     noPairing,  leaseSeconds,
                announceTo, announceEvery, noAnnounce,  pingEvery,  ticketEvery,     seed,       mediaDir,
                standby,    updateVersion, updateBuild, updateFrom, updateMandatory, updateMode, adminPort,
                stateFile,  verbose};
    }
};

// Accepts 0 to 65535, so callers that cannot use 0 must refuse it themselves. The text is read
// into a wider type first: 70000 parses but fails the range test, where a direct cast to quint16
// would turn it into 4464.
std::optional<quint16> readPort(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value <= 65535 ? std::optional<quint16>(quint16(value)) : std::nullopt;
}

// Fractions are allowed, zero and negative numbers are not. Qt also reads "inf" and "nan" as
// numbers; the upper bound stops the first, and the second fails both comparisons.
std::optional<double> readSeconds(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0 && value < 1e7 ? std::optional<double>(value) : std::nullopt;
}

// Anything below a millisecond is cut off, not rounded: 1.5 gives 1500 and 0.0019 gives 1. The
// product is converted to 64 bits, as values just under the 1e7 seconds readSeconds allows come to
// almost 1e10 ms.
std::chrono::milliseconds toMs(double seconds) {
    return std::chrono::milliseconds(qint64(seconds * 1000));
}

// In apply a set result means failure and none means success, the reverse of parseCommandLine. The
// name keeps the two readable at the return statements.
std::optional<QString> fail(const QString& message) {
    return message;
}

// Applies the parsed options; the reason when one is wrong.
std::optional<QString> apply(const QCommandLineParser& p, const Options& o, SimCommandLine& out) {
    // The fields are written as they are checked, so out may be partly filled when a reason is
    // returned. The caller must not use it then.
    MasterSimConfig& c = out.config;
    // Only literal IPv4 or IPv6 addresses are accepted. QHostAddress does no name lookup here, so
    // "localhost" is refused.
    if (!c.host.setAddress(p.value(o.host))) {
        return fail(QStringLiteral("--host wants an IP address, got ") + p.value(o.host));
    }
    const auto port = readPort(p.value(o.port));
    if (!port) {
        return fail(QStringLiteral("--port wants 0 to 65535"));
    }
    c.port = *port;
    // A blank name is ignored instead of refused, and the store name already in the config stays.
    if (p.isSet(o.storeName) && !p.value(o.storeName).trimmed().isEmpty()) {
        c.identity.storeName = p.value(o.storeName).trimmed();
    }
    c.identity.currencySymbol = p.value(o.currency).trimmed();
    // --no-pairing is tested first, so it wins when both options are given, and the code beside it
    // is then not even checked. With neither option, a new random code is drawn at each parse.
    if (p.isSet(o.noPairing)) {
        c.pairingCode.reset();
    } else if (p.isSet(o.pairingCode)) {
        if (!SimLeaseAuthority::isValidPairingCode(p.value(o.pairingCode))) {
            return fail(QStringLiteral("--pairing-code wants exactly 6 digits"));
        }
        c.pairingCode = p.value(o.pairingCode);
    } else {
        c.pairingCode = SimLeaseAuthority::randomPairingCode();
    }
    const auto lease = readSeconds(p.value(o.leaseSeconds));
    const auto every = readSeconds(p.value(o.announceEvery));
    const auto ping = readSeconds(p.value(o.pingEvery));
    // These three have defaults, so an empty optional here means that a typed value was wrong.
    // They share one message, which therefore names them all.
    if (!lease || !every || !ping) {
        return fail(
            QStringLiteral("--lease-seconds, --announce-every and --ws-ping-every want a positive number"));
    }
    // The default of 43200 seconds becomes 43200000 ms, which is 12 hours.
    c.leaseValidity = toMs(*lease);
    c.announceInterval = toMs(*every);
    c.wsPingInterval = toMs(*ping);
    const QString target = p.value(o.announceTo);
    const qsizetype colon = target.lastIndexOf(QLatin1Char(':'));
    const auto announcePort = colon > 0 ? readPort(target.mid(colon + 1)) : std::nullopt;
    // The order of the tests matters: the host is cut out only once a colon with text before it
    // and a port after it have been found. Port 0 is refused because it cannot be a destination,
    // whereas --port takes it to mean any free port.
    if (!announcePort || *announcePort == 0 || !c.announceHost.setAddress(target.left(colon))) {
        return fail(QStringLiteral("--announce-to wants HOST:PORT, e.g. 127.0.0.1:8090"));
    }
    c.announcePort = *announcePort;
    c.announce = !p.isSet(o.noAnnounce);
    if (p.isSet(o.ticketEvery)) {
        const auto tickets = readSeconds(p.value(o.ticketEvery));
        if (!tickets) {
            return fail(QStringLiteral("--ticket-every wants a positive number of seconds"));
        }
        c.ticketInterval = toMs(*tickets);
    }
    // Without the option the seed in the config is left alone. toUInt refuses negative numbers and
    // fractions as well as plain text.
    if (p.isSet(o.seed)) {
        bool ok = false;
        c.seed = p.value(o.seed).toUInt(&ok);
        if (!ok) {
            return fail(QStringLiteral("--seed wants a whole number"));
        }
    }
    c.mediaFolder = p.value(o.mediaDir);
    if (p.isSet(o.standby)) {
        c.standbyUrl = p.value(o.standby).trimmed();
    }
    c.update.version = p.value(o.updateVersion).trimmed();
    const int ownBuild = QStringLiteral(VELTA_SIM_DISPLAY_BUILD).toInt();
    // The version is compared as text, not by order, so any other version, even a lower one, gets
    // the higher build number. With an own build of 41, the display's own version is offered as
    // build 41 and any other as 42.
    const bool ownVersion = c.update.version == QLatin1String(VELTA_SIM_DISPLAY_VERSION);
    c.update.buildNumber = ownVersion ? ownBuild : ownBuild + 1;
    // Starts true so that a missing --update-build passes the test below. A given number replaces
    // the one derived from the version.
    bool buildOk = true;
    if (p.isSet(o.updateBuild)) {
        c.update.buildNumber = p.value(o.updateBuild).toInt(&buildOk);
    }
    if (!buildOk || c.update.version.isEmpty()) {
        return fail(QStringLiteral("--update-version wants a version and --update-build a whole number"));
    }
    c.update.sourceFolder = p.value(o.updateFrom);
    c.update.mandatory = p.isSet(o.updateMandatory);
    c.verbose = p.isSet(o.verbose);
    c.stateFile = p.value(o.stateFile).trimmed();
    if (p.isSet(o.adminPort)) {
        // readPort's result is stored directly: a bad port leaves none, which is caught at once,
        // so it cannot pass for an option that was not given.
        out.adminPort = readPort(p.value(o.adminPort));
        if (!out.adminPort) {
            return fail(QStringLiteral("--admin-port wants 0 to 65535"));
        }
    }
    return std::nullopt;
}

} // namespace

// exitCode is written only when none is returned without ending the process, so a caller should
// read it only in that case.
std::optional<SimCommandLine> parseCommandLine(const QStringList& arguments, int& exitCode) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Velta POS master register simulator: a stand-in for the restaurant's master register "
        "(caisse principale) that Velta KDS displays pair with. It announces itself on UDP, grants "
        "leases (with a pairing code unless --no-pairing), serves the snapshot, the live WebSocket "
        "channel, kitchen and menu writes, media files and an update manifest.\n\n"
        "Control API (with --admin-port, JSON bodies): GET /admin/state, /admin/requests, "
        "/admin/snapshot; POST /admin/snapshot (replace), /admin/tickets (new ticket, or {\"order\"}), "
        "/admin/events ({\"event\",\"payload\"} or {\"raw\"}), /admin/faults ({\"write_status\", "
        "\"write_failures\", \"clear_write_failure\", \"delay_ms\", \"delay_path\", \"answer_ping\", "
        "\"reject_websockets\", \"corrupt_media\", \"download_mode\"}), /admin/drop-websockets, "
        "/admin/revoke, /admin/reauthorize, /admin/refresh-lease ({\"device_id\"}), /admin/pairing "
        "({\"code\"}), /admin/update ({\"version\", \"build_number\", \"mandatory\", "
        "\"sha256_override\"}), /admin/stop-listening, /admin/start-listening, /admin/requests/clear."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    Options options;
    parser.addOptions(options.all());
    QTextStream err(stderr);
    // parse() reports a bad option through its return value, while process() would print and end
    // the program itself. That keeps the message and exit code 2 under this function's control.
    if (!parser.parse(arguments)) {
        err << parser.errorText() << "\n";
        exitCode = 2;
        return std::nullopt;
    }
    // Tested before the values are checked, so --help still prints the text when another option
    // has a wrong value.
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        exitCode = 0;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        parser.showVersion(); // exits
    }
    // The simulator takes options only. A stray word is refused instead of ignored, since it is
    // often a value cut off from its option, as in an unquoted store name with a space.
    if (!parser.positionalArguments().isEmpty()) {
        err << "unexpected argument: " << parser.positionalArguments().first() << "\n";
        exitCode = 2;
        return std::nullopt;
    }
    SimCommandLine out;
    auto problem = apply(parser, options, out);
    const auto mode = downloadModeFromText(parser.value(options.updateMode));
    // A problem from apply comes first and is not overwritten, so one run reports one reason.
    if (!problem && !mode) {
        problem = QStringLiteral("--update-mode wants normal, no-length or html");
    }
    if (problem) {
        err << *problem << "\n";
        exitCode = 2;
        return std::nullopt;
    }
    // The mode is certainly set here: had it been none, problem would hold a message and the
    // function would have returned above.
    out.config.downloadMode = *mode;
    return out;
}

} // namespace velta::sim

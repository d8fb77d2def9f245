// velta_master_sim: the Velta POS master register simulator, run beside the display.

#include "sim_admin_server.h"
#include "sim_command_line.h"
#include "velta_master_simulator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velta_master_sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));

    int exitCode = 0;
    auto options = velta::sim::parseCommandLine(QCoreApplication::arguments(), exitCode);
    // Without options there is nothing to run, and the process ends with the code parseCommandLine
    // left in exitCode, 0 if it set none.
    if (!options) {
        return exitCode;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    velta::sim::VeltaMasterSimulator simulator(options->config);
    QString error;
    // Everything printed below is read from the started simulator, so this must come first.
    if (!simulator.start(&error)) {
        err << "velta_master_sim: " << error << Qt::endl;
        return 1;
    }
    const auto& config = simulator.config();
    out << "Velta POS master register simulator \"" << config.identity.storeName << "\" on "
        << simulator.baseUrl() << " (WebSocket "
        << QString(simulator.baseUrl()).replace(QLatin1String("http:"), QLatin1String("ws:")) << "/ws)"
        << Qt::endl;
    // Qt::endl flushes, so a process reading this output through a pipe gets the line at once and
    // not when the buffer fills.
    out << "port " << simulator.port() << Qt::endl;
    if (const auto code = simulator.pairingCode()) {
        out << "Code d'appairage / pairing code: " << *code << Qt::endl;
    } else {
        out << "Pairing without a code" << Qt::endl;
    }
    if (!config.stateFile.isEmpty()) {
        out << "Pairing kept across restarts in " << config.stateFile << Qt::endl;
    }
    if (config.ticketInterval) {
        // The division is done in floating point to keep fractions: a count of 2500 prints as 2.5.
        out << "A new ticket every " << double(config.ticketInterval->count()) / 1000.0
            << " s; earlier ones are changed, cooked and served in between" << Qt::endl;
    }
    if (config.announce) {
        out << "Announcing on UDP to " << config.announceHost.toString() << ":" << config.announcePort
            << Qt::endl;
    }
    out << "Update offered: " << config.update.version << "+" << config.update.buildNumber << " ("
        << simulator.updatePackage().fileName() << ", sha256 " << simulator.updatePackage().sha256() << ")"
        << Qt::endl;

    // Declared after the simulator it refers to, so it is destroyed before it. It opens no socket
    // until listen() is called.
    velta::sim::SimAdminServer admin(simulator);
    if (options->adminPort) {
        if (!admin.listen(*options->adminPort, &error)) {
            err << "velta_master_sim: admin API: " << error << Qt::endl;
            return 1;
        }
        // Prints the port actually bound, which matters when port 0 was asked for and the system
        // picked one.
        out << "Control API on http://127.0.0.1:" << admin.port() << "/admin/" << Qt::endl;
    }
    return QCoreApplication::exec();
}

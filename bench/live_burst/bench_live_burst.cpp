// The live channel under load, seen from the display. A master register (the simulator, in a child
// process of this program so that its own buffers do not count) holds 200 tickets; the display connects
// and then receives:
//   - bursts of 1,000 "KITCHEN_ORDER_NEW"/"KITCHEN_ORDER_BUMPED" envelopes over those tickets, each
//     followed by a PING: the time from the PING being sent to the PONG coming back;
//   - one envelope of 16 MB (a ticket with a huge note, at the size the display still reads), one a
//     byte over it (dropped), and one of 16 MB made of short texts (an event the display does not know,
//     so only read and parsed): the display's peak resident memory above its idle figure while each is
//     handled, until the PING behind it is answered.
//
// Usage: bench_live_burst [bursts]   (default 5)

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "velta_master_simulator.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUdpSocket>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace velta;
namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

constexpr int kTickets = 200;
constexpr int kBurst = 1000;
constexpr qsizetype kBigMessage = 16 * 1024 * 1024;
const QString kPing = QStringLiteral(R"({"event":"PING"})");

bj::object ticket(int n, const char* status) {
    bj::array items;
    for (int l = 0; l < 4; ++l) {
        items.push_back(bj::object{{"id", jr::toJsonValue(QStringLiteral("ko-%1-l%2").arg(n).arg(l))},
                                   {"product_label", "Entrecôte sauce poivre"},
                                   {"quantity", 1 + l % 2},
                                   {"status", status},
                                   {"station", l % 2 == 0 ? "grill" : "chaud"}});
    }
    return bj::object{{"id", jr::toJsonValue(QStringLiteral("ko-%1").arg(n))},
                      {"order_number", jr::toJsonValue(QStringLiteral("#%1").arg(n + 1))},
                      {"order_type", "dineIn"},
                      {"table_name", jr::toJsonValue(QStringLiteral("Table %1").arg(n % 40))},
                      {"created_at", jr::toJsonValue(jr::isoDateTimeText(QDateTime::currentDateTime()))},
                      {"status", status},
                      {"items", std::move(items)}};
}

QString envelope(const char* event, bj::object payload) {
    return jr::toJsonText(bj::object{{"event", event}, {"payload", std::move(payload)}});
}

QString burstEnvelope(int i) {
    const int n = (i / 2) % kTickets;
    if (i % 2 == 0) {
        return envelope("KITCHEN_ORDER_NEW", bj::object{{"order", ticket(n, "pending")}});
    }
    return envelope("KITCHEN_ORDER_BUMPED",
                    bj::object{{"order_id", jr::toJsonValue(QStringLiteral("ko-%1").arg(n))},
                               {"status", "ready"},
                               {"order", ticket(n, "ready")}});
}

QString bigEnvelope(qsizetype bytes) {
    QString text = envelope("KITCHEN_ORDER_NEW", bj::object{{"order", ticket(kTickets, "pending")}});
    // The note goes in front of the closing braces of the ticket, the payload and the envelope.
    const QString head = text.left(text.size() - 3) + QStringLiteral(R"(,"note":")");
    const QString tail = QStringLiteral(R"("}}})");
    return head + QString(bytes - head.toUtf8().size() - tail.size(), QLatin1Char('n')) + tail;
}

// An envelope of `bytes` made of many short texts, under an event this display does not know: it is
// read and parsed, then left alone, so its figure is the reading and parsing alone.
QString manyTextsEnvelope(qsizetype bytes) {
    const QString head = QStringLiteral(R"({"event":"BENCH_UNKNOWN_EVENT","payload":{"texts":[)");
    const QString item = QStringLiteral(R"("Entrecote sauce poivre",)");
    const QString last = QStringLiteral(R"("fin"]}})");
    QString text = head;
    text.reserve(bytes);
    while (text.size() + item.size() + last.size() <= bytes) {
        text += item;
    }
    return text + last;
}

// The master register side: commands on standard input, answers on standard output.
int serve() {
    sim::MasterSimConfig config;
    config.port = 0;
    config.announce = false;
    config.wsPingInterval = std::chrono::hours(1);
    sim::VeltaMasterSimulator simulator(config);
    bj::array orders;
    for (int n = 0; n < kTickets; ++n) {
        orders.push_back(ticket(n, "pending"));
    }
    bj::object snapshot = simulator.snapshot();
    snapshot["kitchen_orders"] = std::move(orders);
    simulator.replaceSnapshot(std::move(snapshot));
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("port %d\n", QUrl(simulator.baseUrl()).port());
    std::fflush(stdout);

    std::chrono::steady_clock::time_point pingSent;
    QObject::connect(&simulator, &sim::VeltaMasterSimulator::webSocketMessageReceived,
                     [&pingSent](const QString&, const QString& text) {
                         if (text.contains(QLatin1String("\"PONG\""))) {
                             const std::chrono::duration<double, std::milli> delay =
                                 std::chrono::steady_clock::now() - pingSent;
                             std::printf("pong %.2f\n", delay.count());
                             std::fflush(stdout);
                         }
                     });
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
            QCoreApplication::quit();
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command == "burst") {
            for (int i = 0; i < kBurst; ++i) {
                simulator.pushRawText(burstEnvelope(i));
            }
        } else if (command == "big" || command == "over") {
            simulator.pushRawText(bigEnvelope(command == "big" ? kBigMessage : kBigMessage + 1));
        } else if (command == "texts") {
            simulator.pushRawText(manyTextsEnvelope(kBigMessage));
        }
        pingSent = std::chrono::steady_clock::now();
        simulator.pushRawText(kPing);
    });
    return QCoreApplication::exec();
}

long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// Lets the peak figure start again from the present resident size.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Sends a command to the master register and runs the loop until the PONG it reports.
double exchange(QProcess& server, const char* command) {
    server.write(QByteArray(command) + '\n');
    while (true) {
        while (!server.canReadLine()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const QByteArray line = server.readLine().trimmed();
        if (line.startsWith("pong ")) {
            return line.mid(5).toDouble();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) {
        return serve();
    }
    const int bursts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().mid(5).toInt();

    testing::FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    QUdpSocket freePort;
    freePort.bind(QHostAddress::LocalHost, 0);
    client.setDiscoveryPort(freePort.localPort());
    freePort.close();
    long notifications = 0;
    QObject::connect(&client, &VeltaSatelliteClient::changed, [&notifications] { ++notifications; });
    if (!QCoro::waitFor(client.connectToMaster(QStringLiteral("127.0.0.1"), port))) {
        std::fprintf(stderr, "the display did not connect\n");
        return 1;
    }
    while (client.kitchenOrders().size() < kTickets) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    QList<double> delays;
    const long notificationsBefore = notifications;
    for (int run = 0; run < bursts; ++run) {
        delays.append(exchange(server, "burst"));
    }
    std::sort(delays.begin(), delays.end());
    std::printf("tickets on the display: %lld; %d bursts of %d envelopes, each followed by a PING\n",
                static_cast<long long>(client.kitchenOrders().size()), bursts, kBurst);
    std::printf("PONG delay after a burst: median %.1f ms, worst %.1f ms (target < 100 ms)\n",
                delays.at(delays.size() / 2), delays.last());
    std::printf("change notifications per burst: %.0f\n",
                double(notifications - notificationsBefore) / bursts);

    struct BigCase {
        const char* command;
        const char* label;
        qsizetype bytes;
    };
    const BigCase cases[] = {
        {"big", "16 MB envelope, one long text", kBigMessage},
        {"over", "16 MB + 1 byte envelope (dropped)", kBigMessage + 1},
        {"texts", "16 MB envelope of short texts (unknown event, parsed only)", kBigMessage},
    };
    for (const BigCase& big : cases) {
        exchange(server, "ping");
        const long idleKb = statusKb("VmRSS:");
        resetPeak();
        const double delay = exchange(server, big.command);
        const long peakKb = statusKb("VmHWM:");
        std::printf("%s (%lld bytes): peak resident %.1f MB above idle %.1f MB = %.2fx the message "
                    "(target < 4x); PING behind it answered after %.1f ms\n",
                    big.label, static_cast<long long>(big.bytes), (peakKb - idleKb) / 1024.0, idleKb / 1024.0,
                    (peakKb - idleKb) * 1024.0 / kBigMessage, delay);
    }
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}

// What `./velta run` relies on in the simulator: the busy service it plays on its own (every kind of
// kitchen event), the state file that keeps displays paired across restarts, and an update manifest that
// offers nothing newer unless asked.

#include "sim_command_line.h"
#include "sim_test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velta::sim;
using namespace velta::sim::testing;

namespace {

struct Event {
    QString name;
    bj::object payload;
};

QList<Event> eventsOf(const WsClient& ws) {
    QList<Event> out;
    for (const QString& text : ws.texts()) {
        const auto o = parseObject(text.toUtf8());
        if (o && objectMember(*o, "payload")) {
            out.append({trimmedString(*o, "event"), *objectMember(*o, "payload")});
        }
    }
    return out;
}

QString orderIdOf(const Event& e) {
    if (const bj::object* order = objectMember(e.payload, "order")) {
        return idText(order->if_contains("id"));
    }
    return trimmedString(e.payload, "order_id");
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstSimDevRun : public QObject {
    Q_OBJECT

    HttpClient _http;

    std::unique_ptr<WsClient> connected(VeltaMasterSimulator& sim, const QString& deviceId) {
        auto ws = std::make_unique<WsClient>();
        if (!ws->open(wsUrl(sim, sim.issueLease(deviceId).token, deviceId))) {
            return nullptr;
        }
        QDeadlineTimer deadline(5000);
        while (!sim.connectedDeviceIds().contains(deviceId) && !deadline.hasExpired()) {
            QTest::qWait(5);
        }
        return sim.connectedDeviceIds().contains(deviceId) ? std::move(ws) : nullptr;
    }

    static std::unique_ptr<VeltaMasterSimulator> withStateFile(const QString& path, quint16 port = 0) {
        MasterSimConfig config;
        config.stateFile = path;
        config.pairingCode = QStringLiteral("246810");
        config.port = port;
        config.announce = false;
        auto sim = std::make_unique<VeltaMasterSimulator>(config);
        QString error;
        if (!sim->start(&error)) {
            qWarning() << "simulator did not start:" << error;
            return nullptr;
        }
        return sim;
    }

private Q_SLOTS:
    // Turn after turn, a ticket the service sent is changed, cooked line by line, made ready and served,
    // and each step reaches the displays as the event a real register sends.
    void theServiceSendsEveryKindOfKitchenEvent() {
        MasterSimConfig config;
        config.seed = 3;
        auto sim = startSimulator(config);
        QVERIFY(sim);
        auto ws = connected(*sim, QStringLiteral("kds-1"));
        QVERIFY(ws);

        sim->serviceTurn();
        const QStringList first = sim->serviceTicketsInProgress();
        QCOMPARE(first.size(), 1);
        const QString id = first.front();
        for (int turn = 0; turn < 40 && sim->serviceTicketsInProgress().contains(id); ++turn) {
            sim->serviceTurn();
        }
        QVERIFY2(!sim->serviceTicketsInProgress().contains(id), "the first ticket is never served");
        const auto servedSeen = [&] {
            const QList<Event> events = eventsOf(*ws);
            return std::any_of(events.cbegin(), events.cend(), [&](const Event& e) {
                return e.name == QLatin1String("KITCHEN_ORDER_BUMPED") && orderIdOf(e) == id &&
                       trimmedString(e.payload, "status") == QLatin1String("served");
            });
        };
        QTRY_VERIFY(servedSeen());

        // The first ticket's story, in order.
        QStringList story;
        for (const Event& e : eventsOf(*ws)) {
            if (orderIdOf(e) != id) {
                continue;
            }
            QString step = e.name;
            if (e.name != QLatin1String("KITCHEN_ORDER_NEW")) {
                step += QLatin1Char(' ') + trimmedString(e.payload, "status");
            }
            if (story.isEmpty() || story.last() != step) {
                story.append(step);
            }
        }
        // Every line but the last is ticked on its own; the last one goes with the ticket.
        QCOMPARE(story, (QStringList{"KITCHEN_ORDER_NEW", "KITCHEN_ORDER_BUMPED preparing",
                                     "KITCHEN_ITEM_TOGGLED ready", "KITCHEN_ORDER_BUMPED ready",
                                     "KITCHEN_ORDER_BUMPED served"}));
        // The change came as a second "new" of the same ticket, with one more line.
        QList<int> lineCounts;
        for (const Event& e : eventsOf(*ws)) {
            if (e.name == QLatin1String("KITCHEN_ORDER_NEW") && orderIdOf(e) == id) {
                lineCounts.append(int(objectMember(e.payload, "order")->at("items").as_array().size()));
            }
        }
        QCOMPARE(lineCounts.size(), 2);
        QCOMPARE(lineCounts[1], lineCounts[0] + 1);
        // Meanwhile new tickets kept coming.
        QVERIFY(sim->serviceTicketsInProgress().size() >= 3);
    }

    // A ticket a cook finished from the display is left alone.
    void aTicketServedFromTheDisplayIsLeftAlone() {
        auto sim = startSimulator();
        QVERIFY(sim);
        sim->serviceTurn();
        const QString id = sim->serviceTicketsInProgress().value(0);
        QVERIFY(!id.isEmpty());
        const QString token = sim->issueLease(QStringLiteral("kds-1")).token;
        const auto bumped =
            _http.post(sim->baseUrl() + QStringLiteral("/api/kds/orders/") + id + QStringLiteral("/bump"),
                       R"({"status":"served"})", authHeaders(token, QStringLiteral("kds-1")));
        QCOMPARE(bumped.status, 200);
        auto ws = connected(*sim, QStringLiteral("kds-2"));
        QVERIFY(ws);
        sim->serviceTurn();
        QVERIFY(!sim->serviceTicketsInProgress().contains(id));
        sim->serviceTurn(); // a new ticket: something reaches the display after the follow-up turn
        QTRY_VERIFY(!eventsOf(*ws).isEmpty());
        for (const Event& e : eventsOf(*ws)) {
            QVERIFY2(orderIdOf(e) != id, qPrintable(e.name));
        }
    }

    // With a state file, a lease granted before a restart is still honoured after it, and revocations
    // last; the file is readable by its owner only. Without one, every start has a new secret.
    void leasesSurviveARestartWithTheStateFile_data() {
        QTest::addColumn<bool>("keepState");
        QTest::newRow("same state file") << true;
        QTest::newRow("no state file") << false;
    }
    void leasesSurviveARestartWithTheStateFile() {
        QFETCH(bool, keepState);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("master_sim_state.json"));
        auto first = withStateFile(keepState ? path : QString());
        QVERIFY(first);
        const QString kept = first->issueLease(QStringLiteral("kds-1")).token;
        const QString revoked = first->issueLease(QStringLiteral("kds-2")).token;
        first->revokeDevice(QStringLiteral("kds-2"));
        first.reset();
        if (keepState) {
            QCOMPARE(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }

        auto second = withStateFile(keepState ? path : QString());
        QVERIFY(second);
        QCOMPARE(second->verifyLease(kept).check, keepState ? SimLeaseCheck::Valid : SimLeaseCheck::Invalid);
        QCOMPARE(second->verifyLease(revoked).check,
                 keepState ? SimLeaseCheck::Revoked : SimLeaseCheck::Invalid);
    }

    // A file that is not a state file stops the start with a reason, and stays as it was.
    void anUnusableStateFileIsLeftAsItWas_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{oops");
        QTest::newRow("another JSON object") << QByteArray(R"({"leases": {"secret": "00"}})");
        QTest::newRow("leases of the wrong shape")
            << QByteArray(R"({"leases": {"secret": ")" + QByteArray(64, 'a') +
                          R"(", "issued_signatures": [], "dead_signatures": [], "revoked_devices": []}})");
    }
    void anUnusableStateFileIsLeftAsItWas() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        MasterSimConfig config;
        config.stateFile = path;
        config.port = 0;
        config.announce = false;
        VeltaMasterSimulator sim(config);
        QString error;
        QVERIFY(!sim.start(&error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(readAll(path), content);
    }

    // The manifest offers the display's own build unless a version is asked for.
    void noNewerUpdateUnlessAsked_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("build");
        const QString own = QStringLiteral(VELTA_TEST_DISPLAY_VERSION);
        const int ownBuild = QStringLiteral(VELTA_TEST_DISPLAY_BUILD).toInt();
        QTest::newRow("default") << QStringList{} << own << ownBuild;
        QTest::newRow("a newer version")
            << QStringList{"--update-version", "9.0.0"} << "9.0.0" << ownBuild + 1;
        QTest::newRow("the same version, a newer build")
            << QStringList{"--update-version", own, "--update-build", "500"} << own << 500;
    }
    void noNewerUpdateUnlessAsked() {
        QFETCH(QStringList, args);
        int exitCode = -1;
        const auto parsed = parseCommandLine(QStringList{"velta_master_sim"} + args, exitCode);
        QVERIFY(parsed);
        QTEST(parsed->config.update.version, "version");
        QTEST(parsed->config.update.buildNumber, "build");
        QVERIFY(parsed->config.stateFile.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSimDevRun)
#include "tst_sim_dev_run.moc"

// Authentication, leases and the bearer checks of the simulated master register.

#include "sim_test_helpers.h"

#include <QTest>

using namespace velta::sim;
using namespace velta::sim::testing;

namespace {

// The code each test's simulator starts with; the tests that pair a device send the same digits.
const QString kCode = QStringLiteral("482913");

} // namespace

// Runs requests over HTTP against a simulator that is new for each test. Most tests first pair a
// device to get a lease token, then change one thing, such as the clock, the device id or the
// token's content, and check the status and error code that follow.
class TstSimAuth : public QObject {
    Q_OBJECT

    std::unique_ptr<VeltaMasterSimulator> _sim;
    HttpClient _http;

    QString url(const char* path) const { return _sim->baseUrl() + QLatin1String(path); }
    // Pairs with the right code and returns the lease token, or an empty string if the simulator
    // refused.
    QString pairedToken(const QString& deviceId) {
        const auto r = _http.post(url("/api/mesh/auth"), authBody(deviceId, kCode));
        return trimmedString(r.json, "lease_token");
    }

private Q_SLOTS:
    // Runs before each test and each table row, so devices, revocations and a changed clock do not
    // carry over.
    void init() {
        MasterSimConfig config;
        config.pairingCode = kCode;
        _sim = startSimulator(config);
        // A failure here makes Qt Test skip the test function, which would otherwise use a null
        // simulator.
        QVERIFY(_sim);
    }
    void cleanup() { _sim.reset(); }

    void authRejections_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no code") << authBody(QStringLiteral("kds-1")) << 401 << "PAIRING_REQUIRED"
                                 << "Code d'appairage requis par la caisse principale. Saisissez le code à 6 "
                                    "chiffres affiché dans Velta POS.";
        // A code of blanks is answered like a missing code, not like a wrong one.
        QTest::newRow("blank code")
            << authBody(QStringLiteral("kds-1"), QStringLiteral("   ")) << 401 << "PAIRING_REQUIRED"
            << "Code d'appairage requis par la caisse principale. Saisissez le code à 6 "
               "chiffres affiché dans Velta POS.";
        QTest::newRow("wrong code")
            << authBody(QStringLiteral("kds-1"), QStringLiteral("000000")) << 401 << "INVALID_PAIRING_CODE"
            << "Code d'appairage incorrect ou expiré. Vérifiez le code affiché sur la "
               "caisse principale.";
        // A lease that cannot be read is not an error of its own here. It counts as no lease, and
        // then the code is missing.
        QTest::newRow("garbage lease, no code")
            << authBody(QStringLiteral("kds-1"), std::nullopt, QStringLiteral("not-a-lease")) << 401
            << "PAIRING_REQUIRED"
            << "Code d'appairage requis par la caisse principale. Saisissez le code à 6 chiffres affiché "
               "dans "
               "Velta POS.";
        QTest::newRow("not JSON") << QByteArray("{\"device_id\": ") << 400 << "INVALID_JSON"
                                  << "Corps de requête JSON invalide.";
        // Valid JSON, but the body has to be an object, so the answer is the same as for broken
        // JSON.
        QTest::newRow("JSON list") << QByteArray("[1,2]") << 400 << "INVALID_JSON"
                                   << "Corps de requête JSON invalide.";
        // The bytes ff and fe occur in no valid UTF-8 text. The body is refused as a whole instead
        // of having the bytes replaced.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"device_id\":\"\xff\xfe\"}") << 400 << "INVALID_JSON"
                                       << "Corps de requête JSON invalide.";
        // The code is right, so the blank device id alone causes the refusal.
        QTest::newRow("no device id") << authBody(QStringLiteral("  "), kCode) << 400 << "MISSING_DEVICE_ID"
                                      << "Identifiant d'appareil manquant.";
    }
    void authRejections() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const auto r = _http.post(url("/api/mesh/auth"), body);
        QCOMPARE(r.status, status);
        // QTEST compares with the named column of the current row, so these two columns need no
        // QFETCH.
        QTEST(r.errorCode(), "code");
        QTEST(trimmedString(r.json, "message"), "message");
        // A refused request must not leave a device behind in the list.
        QCOMPARE(_sim->devices().size(), 0);
    }

    // Checks the whole answer to a successful pairing: the lease record, its token form, the store
    // data and the snapshot. It also checks that the device is now listed with its station filter.
    void authWithCodeGrantsSignedLease() {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // The blanks around the digits are deliberate: the code is trimmed before it is compared.
        const auto r =
            _http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1"), QStringLiteral(" 482913 ")));
        QCOMPARE(r.status, 200);
        const bj::object* lease = objectMember(r.json, "lease");
        QVERIFY(lease);
        // The names are compared as a list, so their order counts as well as their presence.
        // Adding or moving a lease field means changing the list below.
        QStringList keys;
        for (const auto& e : *lease) {
            keys.append(toQString(e.key()));
        }
        QCOMPARE(keys, QStringList({"device_id", "device_name", "app_type", "client_name", "tenant_slug",
                                    "master_hwid", "master_ip", "master_port", "tier", "currency_symbol",
                                    "issued_at_ms", "valid_until_ms", "signature"}));
        QCOMPARE(trimmedString(*lease, "device_id"), QStringLiteral("kds-1"));
        QCOMPARE(trimmedString(*lease, "device_name"), QStringLiteral("Poste grill"));
        QCOMPARE(trimmedString(*lease, "master_ip"), QStringLiteral("127.0.0.1"));
        // The lease must name the port really in use, not the 0 that startSimulator puts in the
        // configuration.
        QCOMPARE(integerMember(*lease, "master_port"), std::optional<std::int64_t>(_sim->port()));
        QCOMPARE(trimmedString(*lease, "signature").size(), 64);
        const qint64 issued = *integerMember(*lease, "issued_at_ms");
        QVERIFY(issued >= before);
        // The default validity is 12 hours, 43,200,000 ms, counted from the issue time in the same
        // lease.
        QCOMPARE(*integerMember(*lease, "valid_until_ms") - issued, qint64(12) * 3600 * 1000);
        // The token is the same record, in base64url with padding.
        const QString token = trimmedString(r.json, "lease_token");
        QCOMPARE(SimLeaseAuthority::decodeToken(token), std::optional<bj::object>(*lease));
        // Padding fills the text up to a multiple of four characters.
        QVERIFY(token.size() % 4 == 0);
        // Plain base64 uses these two characters; base64url has "-" and "_" in their place.
        QVERIFY(!token.contains(QLatin1Char('+')) && !token.contains(QLatin1Char('/')));
        QCOMPARE(_sim->verifyLease(token).check, SimLeaseCheck::Valid);
        QCOMPARE(trimmedString(r.json, "store_name"), _sim->config().identity.storeName);
        QCOMPARE(trimmedString(r.json, "currency_symbol"), QStringLiteral("DH"));
        const bj::object* snapshot = objectMember(r.json, "snapshot");
        QVERIFY(snapshot && arrayMember(*snapshot, "kitchen_orders") &&
                arrayMember(*snapshot, "media_manifest"));
        QCOMPARE(_sim->devices().size(), 1);
        QCOMPARE(_sim->devices().first().stationFilter, QStringLiteral("grill"));
    }

    void authWithoutPairingNeedsNoCode() {
        // No value switches pairing off, so a request with a null code is accepted.
        _sim->setPairingCode(std::nullopt);
        const auto r = _http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1")));
        QCOMPARE(r.status, 200);
        QVERIFY(!trimmedString(r.json, "lease_token").isEmpty());
    }

    void existingLeaseReauthenticatesWithoutCode() {
        const QString token = pairedToken(QStringLiteral("kds-1"));
        QVERIFY(!token.isEmpty());
        // The code is null here; the lease of the same device takes its place.
        const auto again =
            _http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1"), std::nullopt, token));
        QCOMPARE(again.status, 200);
        // A null QString equals an empty one, so this asks for some token, not for a different
        // one.
        QVERIFY(trimmedString(again.json, "lease_token") != QString());
        // Somebody else's lease does not stand in for the code.
        const auto other =
            _http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-2"), std::nullopt, token));
        QCOMPARE(other.status, 401);
        QCOMPARE(other.errorCode(), QStringLiteral("PAIRING_REQUIRED"));
    }

    // Moves a clock of its own instead of waiting, to test the exact millisecond at which a lease
    // ends.
    void expiredLeaseNeedsTheCodeAgain() {
        qint64 now = 1'700'000'000'000;
        _sim->setClock([&now] { return now; });
        // Has to come before pairing, because the end time is written into the lease when it is
        // issued.
        _sim->setLeaseValidity(std::chrono::minutes(5));
        const QString token = pairedToken(QStringLiteral("kds-1"));
        // One millisecond before the end: the lease runs to 1,700,000,300,000 and the clock now
        // shows 1,700,000,299,999.
        now += 5 * 60 * 1000 - 1;
        QCOMPARE(_http.get(url("/api/snapshot"), authHeaders(token, QStringLiteral("kds-1"))).status, 200);
        now += 1; // valid_until_ms itself is already past
        const auto expired = _http.get(url("/api/snapshot"), authHeaders(token, QStringLiteral("kds-1")));
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.errorCode(), QStringLiteral("INVALID_LEASE"));
        // The same expired lease gives INVALID_LEASE on the snapshot path but PAIRING_REQUIRED
        // here, since authentication can still go on with a code.
        const auto r =
            _http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1"), std::nullopt, token));
        QCOMPARE(r.errorCode(), QStringLiteral("PAIRING_REQUIRED"));
    }

    void revokedDeviceIsRefusedUntilReauthorized() {
        const QString token = pairedToken(QStringLiteral("kds-1"));
        _sim->revokeDevice(QStringLiteral("kds-1"));
        // Both the right code and a lease issued earlier are sent, and the revocation outweighs
        // them.
        const auto r = _http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1"), kCode, token));
        QCOMPARE(r.status, 403);
        QCOMPARE(r.errorCode(), QStringLiteral("DEVICE_REVOKED"));
        QCOMPARE(
            trimmedString(r.json, "message"),
            QStringLiteral("Cet appareil a été révoqué par la caisse principale. Demandez une réautorisation "
                           "dans Velta POS."));
        // A revoked device gets 403 on the data paths too, which sets it apart from the 401 of a
        // bad lease.
        QCOMPARE(_http.get(url("/api/snapshot"), authHeaders(token, QStringLiteral("kds-1"))).status, 403);
        _sim->reauthorizeDevice(QStringLiteral("kds-1"));
        // The old lease died with the revocation; the device pairs again with the code.
        QCOMPARE(_http.get(url("/api/snapshot"), authHeaders(token, QStringLiteral("kds-1"))).errorCode(),
                 QStringLiteral("INVALID_LEASE"));
        QCOMPARE(_http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1"), std::nullopt, token))
                     .errorCode(),
                 QStringLiteral("PAIRING_REQUIRED"));
        // The code alone is enough now, which shows that the block on the device itself is gone.
        QCOMPARE(_http.post(url("/api/mesh/auth"), authBody(QStringLiteral("kds-1"), kCode)).status, 200);
    }

    // The three paths must apply the same checks. Each must also exist in a fresh simulator,
    // because the test ends by expecting 200.
    void bearerChecks_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("snapshot") << "/api/snapshot";
        QTest::newRow("tv board") << "/api/tv/board";
        QTest::newRow("media") << "/api/media/logo.svg";
    }
    void bearerChecks() {
        QFETCH(QString, path);
        const QString target = _sim->baseUrl() + path;
        const QString token = pairedToken(QStringLiteral("kds-1"));

        // Sent without any headers, so the missing token is reported before anything about the
        // device.
        const auto missing = _http.get(target);
        QCOMPARE(missing.status, 401);
        QCOMPARE(missing.errorCode(), QStringLiteral("MISSING_TOKEN"));

        // "%" is not in the base64url alphabet, so this token cannot be decoded at all.
        const auto garbage = _http.get(target, authHeaders(QStringLiteral("%%%"), QStringLiteral("kds-1")));
        QCOMPARE(garbage.status, 401);
        QCOMPARE(garbage.errorCode(), QStringLiteral("INVALID_LEASE"));

        // A lease whose content was changed keeps its signature but no longer matches it.
        bj::object forged = *SimLeaseAuthority::decodeToken(token);
        // One millisecond more is enough: the signature covers the end time, so a device cannot
        // extend its own lease.
        forged["valid_until_ms"] = *integerMember(forged, "valid_until_ms") + 1;
        const auto tampered =
            _http.get(target, authHeaders(SimLeaseAuthority::encodeToken(forged), QStringLiteral("kds-1")));
        QCOMPARE(tampered.errorCode(), QStringLiteral("INVALID_LEASE"));

        // The token is genuine but was issued to kds-1, while the header names kds-2.
        const auto stolen = _http.get(target, authHeaders(token, QStringLiteral("kds-2")));
        QCOMPARE(stolen.status, 401);
        QCOMPARE(stolen.errorCode(), QStringLiteral("INVALID_LEASE"));

        // The unchanged token still works at the end, so the refusals above came from what each
        // request changed.
        QCOMPARE(_http.get(target, authHeaders(token, QStringLiteral("kds-1"))).status, 200);
    }

    void snapshotAndBoardAnswers() {
        const QString token = pairedToken(QStringLiteral("kds-1"));
        const auto snapshot = _http.get(url("/api/snapshot"), authHeaders(token, QStringLiteral("kds-1")));
        const bj::object* inner = objectMember(snapshot.json, "snapshot");
        QVERIFY(inner);
        // The answer must equal the simulator's own state member for member, so nothing may change
        // that state between the request and this line.
        QCOMPARE(*inner, _sim->snapshot());
        const auto board = _http.get(url("/api/tv/board"), authHeaders(token, QStringLiteral("kds-1")));
        const bj::array* active = arrayMember(board.json, "kitchen_orders");
        // The list must not be empty, or the loop below would pass without checking anything. The
        // simulator's starting data therefore needs at least one order that is not served.
        QVERIFY(active && !active->empty());
        for (const auto& o : *active) {
            QVERIFY(trimmedString(o.as_object(), "status") != QLatin1String("served"));
        }
    }

    // The second simulator did not issue this token. It must report Invalid although the lease is
    // well formed and has not run out.
    void leaseIsNotValidInAnotherSimulator() {
        const QString token = pairedToken(QStringLiteral("kds-1"));
        auto other = startSimulator();
        QVERIFY(other);
        QCOMPARE(other->verifyLease(token).check, SimLeaseCheck::Invalid);
    }
};

// The sockets need an event loop and so a core application, but no window system.
QTEST_GUILESS_MAIN(TstSimAuth)
#include "tst_sim_auth.moc"

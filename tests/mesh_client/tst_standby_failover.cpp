// The standby list on its own: how a standby address is normalised.

#include "mesh_client/link/standby_failover.h"

#include <QTest>

using namespace velta;

class TstStandbyFailover : public QObject {
    Q_OBJECT

private slots:
    void normalizeFailoverUrl_data();
    void normalizeFailoverUrl();
};

void TstStandbyFailover::normalizeFailoverUrl_data() {
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // empty: none

    QTest::newRow("bare address") << true << "10.0.0.9"
                                  << "http://10.0.0.9:8089";
    // The given scheme and port are kept and only "/api" goes.
    QTest::newRow("https with path") << true << "https://10.0.0.9:9443/api"
                                     << "https://10.0.0.9:9443";
    QTest::newRow("query and fragment dropped, blanks trimmed")
        << true << "  http://master.local:9000/x?y=1#z "
        << "http://master.local:9000";
    QTest::newRow("address and port") << true << "10.0.0.9:9100"
                                      << "http://10.0.0.9:9100";
    QTest::newRow("IPv6 keeps its brackets") << true << "[fd00::9]:9000"
                                             << "http://[fd00::9]:9000";
    // An explicit 0 is refused, not replaced by the default 8089 as a missing port is.
    QTest::newRow("explicit port 0") << true << "http://10.0.0.9:0"
                                     << "";
    // Ports end at 65535.
    QTest::newRow("port beyond range") << true << "10.0.0.9:70000"
                                       << "";
    QTest::newRow("empty") << true << ""
                           << "";
    QTest::newRow("blank") << true << "   "
                           << "";
    QTest::newRow("none") << false << ""
                          << "";
}

void TstStandbyFailover::normalizeFailoverUrl() {
    QFETCH(bool, given);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const std::optional<QString> result =
        StandbyFailover::normalizeUrl(given ? std::optional<QString>(value) : std::nullopt);
    // An empty expectation is turned into nullopt, so a normalizeUrl that returned an empty text
    // instead of no value would fail the row.
    QCOMPARE(result, expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
}

QTEST_GUILESS_MAIN(TstStandbyFailover)
#include "tst_standby_failover.moc"

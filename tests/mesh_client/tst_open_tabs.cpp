// The open tabs on their own: the order a tab keeps, which tab a deletion names, and which versions
// count.

#include "core/models/json_readers.h"
#include "mesh_client/store/open_tabs.h"

#include <QTest>

#include <limits>

using namespace velta;
namespace jr = velta::json_readers;

namespace {

boost::json::object parsed(const char* json) {
    return jr::parseObject(QString::fromUtf8(json));
}

// Three tabs stored in the order T2, T1, T3; T1's header carries the id "tab-9", and T3 is stored
// under the key "tab-9" (a register that keys a tab by its own id).
OpenTabs threeTabs() {
    OpenTabs tabs;
    tabs.store(QStringLiteral("T2"), {}, parsed(R"({"id":"tab-2"})"));
    tabs.store(QStringLiteral("T1"), {}, parsed(R"({"id":"tab-9"})"));
    tabs.store(QStringLiteral("tab-9"), {}, parsed(R"({"id":"tab-3"})"));
    return tabs;
}

} // namespace

class TstOpenTabs : public QObject {
    Q_OBJECT

private slots:
    void keyNamedBy_data();
    void keyNamedBy();
    void overwriteKeepsTheTabsPlace();
    void mergeVersions_data();
    void mergeVersions();
    void removeForgetsEverything();
};

void TstOpenTabs::keyNamedBy_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("expected");
    QTest::newRow("table id, trimmed, even unknown") << R"({"table_id":" T7 ","id":"tab-2"})"
                                                     << "T7";
    QTest::newRow("blank table id falls back to the id") << R"({"table_id":"  ","id":"tab-2"})"
                                                         << "T2";
    // T1 carries "tab-9" in its header and was stored before the tab keyed "tab-9".
    QTest::newRow("first in order wins") << R"({"id":"tab-9"})"
                                         << "T1";
    QTest::newRow("unknown id") << R"({"id":"tab-7"})"
                                << "";
    QTest::newRow("nothing named") << R"({})"
                                   << "";
}

void TstOpenTabs::keyNamedBy() {
    QFETCH(QString, payload);
    QFETCH(QString, expected);
    const OpenTabs tabs = threeTabs();
    QCOMPARE(tabs.keyNamedBy(jr::parseObject(payload)), expected);
}

void TstOpenTabs::overwriteKeepsTheTabsPlace() {
    OpenTabs tabs = threeTabs();
    // T2 rewritten with T1's id: still first, so a lookup by that id now finds T2.
    tabs.store(QStringLiteral("T2"), {}, parsed(R"({"id":"tab-9"})"));
    QCOMPARE(tabs.keyNamedBy(parsed(R"({"id":"tab-9"})")), QStringLiteral("T2"));
    QCOMPARE(tabs.headers().size(), 3);
    // A removed and re-added tab goes to the end of the order.
    tabs.remove(QStringLiteral("T2"));
    tabs.store(QStringLiteral("T2"), {}, parsed(R"({"id":"tab-9"})"));
    QCOMPARE(tabs.keyNamedBy(parsed(R"({"id":"tab-9"})")), QStringLiteral("T1"));
}

void TstOpenTabs::mergeVersions_data() {
    QTest::addColumn<QString>("versions");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("expected"); // 0: no version held
    QTest::newRow("integer") << R"({"T1":4})"
                             << "T1" << qint64(4);
    QTest::newRow("decimal text") << R"({"T1":" 12 "})"
                                  << "T1" << qint64(12);
    QTest::newRow("key trimmed") << R"({" T1 ":3})"
                                 << "T1" << qint64(3);
    QTest::newRow("zero ignored") << R"({"T1":0})"
                                  << "T1" << qint64(5);
    QTest::newRow("negative ignored") << R"({"T1":-2})"
                                      << "T1" << qint64(5);
    QTest::newRow("null ignored") << R"({"T1":null})"
                                  << "T1" << qint64(5);
    QTest::newRow("beyond 64 bits clamped") << R"({"T1":18446744073709551615})"
                                            << "T1" << std::numeric_limits<qint64>::max();
    QTest::newRow("blank key ignored") << R"({"  ":9})"
                                       << "" << qint64(0);
}

// T1 holds version 5 before each merge; a merge only ever adds or overwrites.
void TstOpenTabs::mergeVersions() {
    QFETCH(QString, versions);
    QFETCH(QString, key);
    QFETCH(qint64, expected);
    OpenTabs tabs;
    tabs.setVersion(QStringLiteral("T1"), 5);
    tabs.mergeVersions(jr::parseObject(versions));
    QCOMPARE(tabs.versions().value(key, 0), expected);
    QVERIFY(tabs.versions().contains(QStringLiteral("T1")));
}

void TstOpenTabs::removeForgetsEverything() {
    OpenTabs tabs = threeTabs();
    tabs.setVersion(QStringLiteral("T1"), 3);
    tabs.remove(QStringLiteral("T1"));
    QVERIFY(!tabs.items().contains(QStringLiteral("T1")));
    QVERIFY(!tabs.headers().contains(QStringLiteral("T1")));
    QVERIFY(!tabs.versions().contains(QStringLiteral("T1")));
    // With T1 gone the id "tab-9" names the tab keyed by it.
    QCOMPARE(tabs.keyNamedBy(parsed(R"({"id":"tab-9"})")), QStringLiteral("tab-9"));
    tabs.clear();
    QVERIFY(tabs.headers().isEmpty());
    QCOMPARE(tabs.keyNamedBy(parsed(R"({"id":"tab-9"})")), QString());
}

QTEST_GUILESS_MAIN(TstOpenTabs)
#include "tst_open_tabs.moc"

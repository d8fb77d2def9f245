// A replayed tab write ("/items", "/items/merge") brings the tab of its table up to date from the
// master register's answer; the record format is shared with the satellites that write tabs.

#include "core/models/json_readers.h"
#include "mesh_client/store/restaurant_store.h"
#include "store_fixture.h"

#include <QTest>

#include <limits>

using namespace velta;
namespace jr = velta::json_readers;

namespace {

// The parse result is used unchecked, so each request and answer in the rows has to be a
// well-formed JSON object.
boost::json::object objectOf(const char* text) {
    return jr::parseJson(std::string_view(text))->as_object();
}

} // namespace

class TstTabWriteReplay : public QObject {
    Q_OBJECT

private slots:
    void answerUpdatesTheTab_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("version"); // 0: no version stored
        QTest::addColumn<int>("lines");      // -1: no lines stored
        // The table comes from the request, where " T4 " is trimmed to T4; the version and the
        // lines come from the answer.
        QTest::newRow("items") << "/api/tabs/T4/items"
                               << R"({"table_id": " T4 "})"
                               << R"({"tab_version": 7, "items": [{"product_id": 1, "quantity": 2}]})"
                               << qint64(7) << 1;
        // 3.9 becomes 3. The empty list is stored as an entry without lines, which is why 0 is
        // expected here and not -1.
        QTest::newRow("merge, real version truncated")
            << "/api/tabs/T4/items/merge"
            << R"({"table_id": "T4"})"
            << R"({"tab_version": 3.9, "items": []})" << qint64(3) << 0;
        // Beyond 64 bits: the version is clamped, and the lines still apply.
        QTest::newRow("real version beyond 64 bits")
            << "/api/tabs/T4/items"
            << R"({"table_id": "T4"})"
            << R"({"tab_version": 1e30, "items": [{"product_id": 1, "quantity": 2}]})"
            << std::numeric_limits<qint64>::max() << 1;
        // This is 2^64 - 1, more than a qint64 holds. It must end at the largest qint64, 2^63 - 1,
        // and not wrap round to -1.
        QTest::newRow("largest unsigned version")
            << "/api/tabs/T4/items/merge"
            << R"({"table_id": "T4"})"
            << R"({"tab_version": 18446744073709551615, "items": [{"product_id": 1, "quantity": 2}]})"
            << std::numeric_limits<qint64>::max() << 1;
        // The two parts are judged separately: 0 is not stored as a version, and a text in place
        // of the list leaves the lines untouched.
        QTest::newRow("version 0 and no list") << "/api/tabs/T4/items"
                                               << R"({"table_id": "T4"})"
                                               << R"({"tab_version": 0, "items": "x"})" << qint64(0) << -1;
        // The path still names T4, yet nothing is stored: the request's blank table_id decides,
        // and the path is not used to fill it in.
        QTest::newRow("no table") << "/api/tabs/T4/items"
                                  << R"({"table_id": "  "})"
                                  << R"({"tab_version": 5, "items": []})" << qint64(0) << -1;
        QTest::newRow("other path") << "/api/tabs/T4/close"
                                    << R"({"table_id": "T4"})"
                                    << R"({"tab_version": 5, "items": []})" << qint64(0) << -1;
    }

    void answerUpdatesTheTab() {
        QFETCH(QString, path);
        QFETCH(QString, request);
        QFETCH(QString, answer);
        QFETCH(qint64, version);
        QFETCH(int, lines);
        testing::StoreFixture f;
        // The menu must hold product 1 before the replay, since the stored line is expected to
        // carry that product's label.
        QVERIFY(f.snapshot(QStringLiteral(R"({"products": [{"id": 1, "label": "Café", "price_ttc": 2}]})")));

        f.store.applyOutboxReplayResult(path, objectOf(request.toUtf8().constData()),
                                        objectOf(answer.toUtf8().constData()));

        // The default 0 makes an absent version and the rows' "no version stored" compare equal.
        QCOMPARE(f.store.openTableVersions().value(QStringLiteral("T4"), 0), version);
        QCOMPARE(f.store.openTabItems().contains(QStringLiteral("T4")), lines >= 0);
        if (lines >= 0) {
            QCOMPARE(f.store.openTabItems().value(QStringLiteral("T4")).size(), lines);
            // A line of a product the menu holds is sold as that product.
            QVERIFY(lines == 0 || f.store.openTabItems().value(QStringLiteral("T4")).first().product.label ==
                                      QStringLiteral("Café"));
        }
    }
};

QTEST_MAIN(TstTabWriteReplay)
#include "tst_tab_write_replay.moc"

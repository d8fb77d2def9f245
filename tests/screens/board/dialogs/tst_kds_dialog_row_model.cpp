// The dialogs' row list updated by difference: whatever the old and new lists, the model ends with the
// new rows in order, never resets, keeps each surviving row's identity (a persistent index follows it)
// and reports a change only for rows whose contents changed.

#include "screens/board/dialogs/kds_dialog_model.h"
#include "support/record_texts.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

using velta::KdsDialogRowModel;

namespace {

// Each text is built from the id, so rowsOf({"a"}, "v2") gives id "a" with text "a-v2". Passing
// another text changes the contents of every row while the ids, and so the identities, stay the
// same.
QList<QVariantMap> rowsOf(const QStringList& ids, const QString& text = QStringLiteral("v1")) {
    QList<QVariantMap> rows;
    for (const QString& id : ids) {
        rows.append({{QStringLiteral("id"), id}, {QStringLiteral("text"), id + u'-' + text}});
    }
    return rows;
}

QStringList idsIn(const KdsDialogRowModel& model) {
    return velta::testing::valuesOf(model.rows(), QStringLiteral("id"));
}

} // namespace

class TestKdsDialogRowModel : public QObject {
    Q_OBJECT

private slots:
    // The two numbers count signals, not rows: filling an empty list with "a" and "b" expects 2,
    // so each row is inserted by a signal of its own. Rows that only change place count as
    // neither, which is why "reversed" expects 0 and 0. In "mixed", "e" and "f" come in while "b"
    // and "d" leave.
    void endsWithTheNewRowsByDifference_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");

        QTest::newRow("from empty") << QStringList{} << QStringList{"a", "b"} << 2 << 0;
        QTest::newRow("to empty") << QStringList{"a", "b"} << QStringList{} << 0 << 2;
        QTest::newRow("recalled row leaves") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << 0 << 1;
        QTest::newRow("newest on top") << QStringList{"b", "c"} << QStringList{"a", "b", "c"} << 1 << 0;
        QTest::newRow("reversed") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"} << 0
                                  << 0;
        QTest::newRow("mixed") << QStringList{"a", "b", "c", "d"} << QStringList{"e", "c", "a", "f"} << 2
                               << 2;
        QTest::newRow("repeated id keeps its first row")
            << QStringList{"a"} << QStringList{"b", "a", "b"} << 1 << 0;
    }

    void endsWithTheNewRowsByDifference() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);

        KdsDialogRowModel model({"id", "text"});
        // The tester follows the model's signals and fails the test when they contradict its
        // contents, for example a row count that changes without being announced.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        // The spies are attached after the first fill, so they see only the update under test.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

        // The new text makes each surviving row change its contents as well as its place, so the
        // loop at the end also catches a row that was kept but not updated.
        model.setRows(rowsOf(after, QStringLiteral("v2")));

        // Repeats are dropped after their first place: "b", "a", "b" becomes "b", "a".
        QStringList expected;
        for (const QString& id : after) {
            if (!expected.contains(id)) {
                expected.append(id);
            }
        }
        QCOMPARE(idsIn(model), expected);
        QCOMPARE(model.count(), expected.size());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), inserted);
        QCOMPARE(removals.count(), removed);
        for (int i = 0; i < model.count(); ++i) {
            // Roles follow the order given to the constructor, so the second one is "text".
            QCOMPARE(model.data(model.index(i), Qt::UserRole + 1).toString(),
                     expected.at(i) + QStringLiteral("-v2"));
        }
    }

    void survivingRowKeepsItsIdentityAndOnlyChangedRowsAreReported() {
        KdsDialogRowModel model({"id", "text"});
        model.setRows(rowsOf({"a", "b", "c"}));
        const QPersistentModelIndex c(model.index(2));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        QList<QVariantMap> next = rowsOf({"c", "a"});
        // "c" moves to the top with its contents untouched, "b" leaves, and "a" gets the text
        // "a-busy". One change is therefore expected, at row 1, although both survivors are in the
        // new list.
        next[1] = rowsOf({"a"}, QStringLiteral("busy")).constFirst();
        model.setRows(next);

        QVERIFY(c.isValid());
        QCOMPARE(c.row(), 0);
        QCOMPARE(changes.count(), 1); // only "a" changed its contents
        QCOMPARE(changes.constFirst().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(model.indexOf(QStringLiteral("a")), 1);
        QCOMPARE(model.indexOf(QStringLiteral("b")), -1);
        QCOMPARE(model.get(1).value(QStringLiteral("text")).toString(), QStringLiteral("a-busy"));
        QVERIFY(model.get(7).isEmpty());
    }

    // The count goes from 0 to 2, stays at 2 when the rows swap, then drops to 1: three updates,
    // two notifications.
    void countIsNotifiedOnlyWhenItChanges() {
        KdsDialogRowModel model({"text"});
        QSignalSpy counts(&model, &KdsDialogRowModel::countChanged);
        model.setRows(rowsOf({"a", "b"}));
        model.setRows(rowsOf({"b", "a"}));
        model.setRows(rowsOf({"b"}));
        QCOMPARE(counts.count(), 2);
        QVERIFY(model.roleNames().values().contains("id")); // added when the caller left it out
    }
};

QTEST_GUILESS_MAIN(TestKdsDialogRowModel)
#include "tst_kds_dialog_row_model.moc"

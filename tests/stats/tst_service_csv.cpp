// The CSV export: fields a spreadsheet reads as text (never as formulas), one line per row with the
// times and durations, file names made of dates only, and the file written where it was asked.
#include "stats/service_csv.h"
#include "stats_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velta;
using namespace velta::testing;

// Checks the CSV export from single text fields up to the file on disk. Text fields go through
// csvTextField() by table, whole records through serviceHistoryCsv() as exact lines, and file
// names and writing through their own functions. The expected strings are the format itself:
// separator, column order, line ends and byte order mark. Changing any of these in the exporter
// means changing them here.
class TestServiceCsv : public QObject {
    Q_OBJECT

private slots:
    void textFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Entrecôte"
                               << "Entrecôte";
        QTest::newRow("empty") << ""
                               << "";
        // Two steps show here: the leading = gets an apostrophe, then the quotes inside force the
        // field into quotes with each inner one doubled. The apostrophe therefore sits inside the
        // outer quotes.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                                 << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        QTest::newRow("plus") << "+33 6 12"
                              << "'+33 6 12";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        // Only the first character decides about the apostrophe, so a = further in leaves the text
        // as it is.
        QTest::newRow("equals inside is harmless") << "T=4"
                                                   << "T=4";
        // The semicolon separates the columns, so a text containing one must be quoted or the rest
        // of its row would shift by a column.
        QTest::newRow("separator") << "Salle; fond"
                                   << "\"Salle; fond\"";
        QTest::newRow("quote") << "Le \"grand\""
                               << "\"Le \"\"grand\"\"\"";
        QTest::newRow("line break") << "ligne\nautre"
                                    << "\"ligne\nautre\"";
    }
    void textFields() {
        QFETCH(QString, text);
        QTEST(csvTextField(text), "field");
    }

    void oneLinePerRowWithDurations() {
        ServiceRecord a =
            late(row(QStringLiteral("a1"), QStringLiteral("grill"), serviceAt(12, 0), 330, 600));
        a.table = QStringLiteral("=cmd|' /C calc'!A0");
        a.orderNumber = QStringLiteral("#12");
        a.channel = QStringLiteral("dineIn");
        // Lines and courses get different numbers, so swapping the two columns would show up.
        a.lineCount = 3;
        a.courseCount = 2;
        const ServiceRecord b =
            cancelled(row(QStringLiteral("b2"), QStringLiteral("bar"), serviceAt(12, 30), std::nullopt),
                      serviceAt(12, 31));
        const QByteArray csv = serviceHistoryCsv({a, b});
        // The three bytes are the UTF-8 byte order mark, by which spreadsheets recognise the
        // encoding of accented text. They are cut off before the lines are compared.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // header, two rows, the empty end
        QVERIFY(lines.at(0).startsWith(QStringLiteral("ticket;numéro;table;canal;poste;jour")));
        // Courses (2) come before lines (3). Ready is 12:00 plus 330 s, so 12:05:30, and served is
        // plus 600 s, so 12:10:00; both durations follow in seconds, then the flags 1 and 0 for
        // late but not urgent. The table gets its apostrophe but no quotes, as it holds no
        // separator, double quote or line break.
        QCOMPARE(lines.at(1), QStringLiteral("a1;#12;'=cmd|' /C calc'!A0;dineIn;grill;2026-03-14;2;3;"
                                             "2026-03-14 12:00:00;2026-03-14 12:00:00;;2026-03-14 12:05:30;"
                                             "2026-03-14 12:10:00;;;330;600;1;0"));
        // A time that never happened leaves an empty field, and so does its duration; a 0 would
        // read as an instant ticket. The flags are still written as 0.
        QCOMPARE(lines.at(2), QStringLiteral("b2;#b2;;;bar;2026-03-14;0;0;2026-03-14 12:30:00;"
                                             "2026-03-14 12:30:00;;;;2026-03-14 12:31:00;;;;0;0"));
        QCOMPARE(lines.at(3), QString());
    }

    void fileNamesComeFromDates() {
        // A period of one day names its date once; a longer one joins first and last day with an
        // underscore.
        QCOMPARE(serviceCsvFileName(QDate(2026, 12, 21), QDate(2026, 12, 21)),
                 QStringLiteral("velta-service-2026-12-21.csv"));
        QCOMPARE(serviceCsvFileName(QDate(2026, 12, 15), QDate(2026, 12, 21)),
                 QStringLiteral("velta-service-2026-12-15_2026-12-21.csv"));
    }

    void writesIntoTheFolder() {
        QTemporaryDir dir;
        // Neither level of this folder exists yet, so the writer has to create the whole path.
        const QString folder = dir.filePath(QStringLiteral("Documents/not yet there"));
        const CsvWriteResult result = writeServiceCsv(folder, QStringLiteral("x.csv"), QByteArray("a;b\r\n"));
        QVERIFY2(result.path.has_value(), qPrintable(result.error));
        QFile file(*result.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so a write that translated line ends would fail.
        QCOMPARE(file.readAll(), QByteArray("a;b\r\n"));

        // A folder that cannot be made gives an error, not a path.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        // An ordinary file takes the name that the next path needs as a folder, which makes
        // creating "file/sub" impossible on any platform.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const CsvWriteResult failed = writeServiceCsv(dir.filePath(QStringLiteral("file/sub")),
                                                      QStringLiteral("x.csv"), QByteArray("a"));
        QVERIFY(!failed.path.has_value());
        QVERIFY(!failed.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServiceCsv)
#include "tst_service_csv.moc"

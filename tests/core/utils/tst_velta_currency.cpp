/*
 * Checks how an amount becomes text with two decimals, a comma and a currency symbol, and how the
 * application-wide symbol is used when none is passed. The table tests pass their symbol
 * explicitly and don't depend on that shared state. The last test changes it, so init and cleanup
 * save and restore it around every test.
 */
#include "core/utils/velta_currency.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace velta;

class TestVeltaCurrency : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void format_data();
    void format();
    void symbol_data();
    void symbol();
    void currentSymbolIsApplicationWide();

private:
    QString _savedSymbol;
};

// Qt Test calls this before each test function and each data row, and cleanup after it, even when
// the test has failed.
void TestVeltaCurrency::init() {
    _savedSymbol = VeltaCurrency::currentSymbol();
}

void TestVeltaCurrency::cleanup() {
    VeltaCurrency::setCurrentSymbol(_savedSymbol);
}

void TestVeltaCurrency::format_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("two decimals, comma") << 12.5 << "12,50 DH";
    QTest::newRow("whole amount") << 12.0 << "12,00 DH";
    QTest::newRow("negative") << -3.0 << "-3,00 DH";
    QTest::newRow("zero") << 0.0 << "0,00 DH";
    QTest::newRow("no thousands separator") << 1234567.891 << "1234567,89 DH";
    QTest::newRow("rounds up past the half") << 9.996 << "10,00 DH";
    QTest::newRow("carry through the integer part") << 999.999 << "1000,00 DH";
    // 0.125 is exact in binary, so it is a true half; rounding to even would give 0,12.
    QTest::newRow("exact half rounds away from zero") << 0.125 << "0,13 DH";
    QTest::newRow("negative exact half") << -0.125 << "-0,13 DH";
    QTest::newRow("exact half of an even cent") << 0.375 << "0,38 DH";
    // The nearest double to 2.675 lies slightly below it, so 2,67 is right. The value 0.005 is
    // stored slightly above and goes up.
    QTest::newRow("stored just below the half") << 2.675 << "2,67 DH";
    QTest::newRow("stored just above the half") << 0.005 << "0,01 DH";
    QTest::newRow("sum of reals") << 0.1 + 0.2 << "0,30 DH";
    // The minus sign must go once the rounded amount is zero.
    QTest::newRow("tiny negative is plain zero") << -0.001 << "0,00 DH";
    QTest::newRow("negative zero") << -0.0 << "0,00 DH";
    QTest::newRow("not a number") << nan << "0,00 DH";
    QTest::newRow("infinity") << inf << "0,00 DH";
    QTest::newRow("minus infinity") << -inf << "0,00 DH";
    // Too large for a 64-bit integer, so counting in whole cents of that type would overflow.
    QTest::newRow("large amount") << 1e20 << "100000000000000000000,00 DH";
}

void TestVeltaCurrency::format() {
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(VeltaCurrency::format(amount, QStringLiteral("DH")), expected);
}

void TestVeltaCurrency::symbol_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expected");

    QTest::newRow("symbol") << "DH"
                            << "12,50 DH";
    QTest::newRow("empty symbol") << ""
                                  << "12,50";
    // A blank symbol also drops the space that separates it from the amount.
    QTest::newRow("blank symbol") << "   "
                                  << "12,50";
    QTest::newRow("symbol with blanks") << QStringLiteral(" € ") << QStringLiteral("12,50 €");
    QTest::newRow("Arabic symbol") << QStringLiteral("د.م.") << QStringLiteral("12,50 د.م.");
}

void TestVeltaCurrency::symbol() {
    QFETCH(QString, symbol);
    QFETCH(QString, expected);
    QCOMPARE(VeltaCurrency::format(12.5, symbol), expected);
}

void TestVeltaCurrency::currentSymbolIsApplicationWide() {
    // Nothing has changed it in this process: the initial symbol.
    QCOMPARE(VeltaCurrency::currentSymbol(), QStringLiteral("DH"));
    QCOMPARE(VeltaCurrency::format(12.5), QStringLiteral("12,50 DH"));

    VeltaCurrency::setCurrentSymbol(QStringLiteral("MAD"));
    QCOMPARE(VeltaCurrency::currentSymbol(), QStringLiteral("MAD"));
    QCOMPARE(VeltaCurrency::format(-3), QStringLiteral("-3,00 MAD"));

    // An empty symbol is kept as a choice and doesn't bring DH back.
    VeltaCurrency::setCurrentSymbol(QString());
    QCOMPARE(VeltaCurrency::format(12.5), QStringLiteral("12,50"));
}

QTEST_GUILESS_MAIN(TestVeltaCurrency)
#include "tst_velta_currency.moc"

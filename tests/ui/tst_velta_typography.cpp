/*
 * Checks the fonts used for figures that change in place, such as clocks. Styles are built from a
 * colour, a size and optional settings, and the tests compare the resulting QFont with Qt's
 * defaults where an option was left out. Digit widths are measured with real font metrics, so
 * those results depend on the fonts installed on the machine running the test.
 */
#include "ui/velta_typography.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

using velta::VeltaTextStyle;
using velta::VeltaTextStyleOptions;
using velta::VeltaTypography;

class TestVeltaTypography : public QObject {
    Q_OBJECT

private slots:
    void optionsAreAppliedOnlyWhenGiven() {
        const VeltaTextStyle plain = VeltaTypography::tabularFigures(Qt::red, 18);
        QCOMPARE(plain.color, QColor(Qt::red));
        QCOMPARE(plain.font.pointSizeF(), 18.0);
        QCOMPARE(plain.font.weight(), QFont().weight());
        QCOMPARE(plain.font.letterSpacing(), 0.0);
        QVERIFY(!plain.height.has_value());

        const VeltaTextStyle styled = VeltaTypography::tabularFigures(
            Qt::blue, 24, VeltaTextStyleOptions{.fontWeight = 800, .height = 1.1, .letterSpacing = 0.5});
        QCOMPARE(styled.font.pointSizeF(), 24.0);
        QCOMPARE(styled.font.weight(), QFont::ExtraBold);
        QCOMPARE(styled.font.letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(styled.font.letterSpacing(), 0.5);
        // Line height travels beside the font because QFont has no such property. With value_or(0)
        // a missing height fails the comparison and does not throw.
        QCOMPARE(styled.height.value_or(0), 1.1);
    }

    void qmlFormKeepsDefaultsForAbsentArguments() {
        VeltaTypography typography;
        const QFont plain = typography.tabularFont(16);
        QCOMPARE(plain.pointSizeF(), 16.0);
        QCOMPARE(plain.weight(), QFont().weight());
        // The arguments are size, weight and letter spacing, by position.
        const QFont bold = typography.tabularFont(16, 700, 1);
        QCOMPARE(bold.weight(), QFont::Bold);
        QCOMPARE(bold.letterSpacing(), 1.0);
    }

    // A clock going from 10:59:59 to 11:00:00 must not move what stands beside it.
    void everyDigitHasTheSameWidth_data() {
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << 400;
        QTest::newRow("bold") << 700;
        QTest::newRow("black") << 900;
    }

    void everyDigitHasTheSameWidth() {
        QFETCH(int, weight);
        const QFont font =
            VeltaTypography::tabularFigures(Qt::black, 20, VeltaTextStyleOptions{.fontWeight = weight}).font;
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QStringLiteral("0"));
        for (char digit = '1'; digit <= '9'; ++digit) {
            QCOMPARE(metrics.horizontalAdvance(QString(QLatin1Char(digit))), zero);
        }
        // Measures whole strings as well, since kerning between neighbours could still shift a
        // line whose single digits are equally wide.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("11:00:00")),
                 metrics.horizontalAdvance(QStringLiteral("10:59:59")));
    }

    void baseFontListsTheInstalledUiFamiliesInOrder() {
        const QStringList families = VeltaTypography::baseFont().families();
        const QStringList preferred = VeltaTypography::uiFontFamilies();
        QCOMPARE(preferred.first(), QStringLiteral("Noto Sans"));
        QVERIFY(preferred.contains(QStringLiteral("Noto Sans Arabic")));
        // indexOf gives -1 for a family outside the preferred list, so starting at -1 makes an
        // unknown name fail. Positions 0, 2, 5 pass, while 0, 2, 2 or 2, 0 fail, which rules out
        // repeats and a changed order.
        qsizetype last = -1;
        for (const QString& family : families) {
            const qsizetype at = preferred.indexOf(family);
            QVERIFY(at > last);
            last = at;
        }
    }
};

// Fonts need a QGuiApplication, so the variant without a GUI would not do here.
QTEST_MAIN(TestVeltaTypography)
#include "tst_velta_typography.moc"

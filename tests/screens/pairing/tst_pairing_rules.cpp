// The pairing screen's pure rules: the ink on a fill, the fixed palette and its tints, the layout
// breakpoints and widths, the status line of each connection state, the scan's result line, and the
// list of found master registers updated by key.

#include "screens/pairing/velta_discovered_masters_model.h"
#include "screens/pairing/velta_pairing_metrics.h"
#include "screens/pairing/velta_pairing_palette.h"
#include "screens/pairing/velta_pairing_screen.h"
#include "ui/velta_color_utils.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using velta::DiscoveredMasterPos;
using velta::PairingStatusDotRole;
using velta::SatelliteConnectionState;
using velta::VeltaColorUtils;
using velta::VeltaDiscoveredMastersModel;
using velta::VeltaPairingMetrics;
using velta::VeltaPairingPalette;
using velta::VeltaPairingScreen;

// Qt Test keeps table cells as QVariant, so both enums need a meta type before statusLine_data can
// use them as columns. The macro specialises a Qt template and must stay at global scope, outside
// the anonymous namespace below.
Q_DECLARE_METATYPE(SatelliteConnectionState)
Q_DECLARE_METATYPE(PairingStatusDotRole)

namespace {

// Leaves discoveredAt at its default. The model test relies on this: it copies such a master and
// sets only the time seen, so that nothing else differs between the two.
DiscoveredMasterPos master(const QString& ip, qint64 port, const QString& name, bool codeRequired = false) {
    DiscoveredMasterPos m;
    m.ip = ip;
    m.port = port;
    m.storeName = name;
    m.pairingCodeRequired = codeRequired;
    return m;
}

// Reads the keys through data() in row order, as a view would, so one comparison checks which
// masters are present and also their order.
QStringList keysOf(const VeltaDiscoveredMastersModel& model) {
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        keys.append(model.data(model.index(row), VeltaDiscoveredMastersModel::KeyRole).toString());
    }
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named like a test plus "_data" fills its
// table, one run per row. The rules are called as static functions, so no screen or client is
// created here; only the model test at the end builds an object with state.
class TestPairingRules : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a fill and the ink with the higher contrast on it. The two inks meet at a
    // luminance of about 0.1985: brighter fills take the dark ink, darker ones white.
    void contrastInk_data() {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ink");
        const QColor dark = QColor::fromRgba(0xFF0F172A);
        const QColor white = QColor::fromRgba(0xFFFFFFFF);
        QTest::newRow("pure white") << QColor(Qt::white) << dark;
        QTest::newRow("pure black") << QColor(Qt::black) << white;
        // Amber and light red read better in dark ink (5.6:1) than in white (3.2:1).
        QTest::newRow("accent") << QColor::fromRgba(VeltaPairingPalette::kAccent) << dark;
        QTest::newRow("error red") << QColor::fromRgba(VeltaPairingPalette::kError) << dark;
        // The danger button is a much deeper red than the error colour, so the choice flips: on
        // B91C1C white reaches about 6.5:1 and the dark ink about 2.8:1.
        QTest::newRow("danger button") << QColor::fromRgba(VeltaPairingPalette::kErrorButtonFill) << white;
        QTest::newRow("warning amber") << QColor::fromRgba(VeltaPairingPalette::kWarning) << dark;
        QTest::newRow("connected green") << QColor::fromRgba(VeltaPairingPalette::kConnected) << dark;
        // Where both inks have the same contrast: grey 0x7B (white 4.23:1, dark 4.22:1) and 0x7C.
        QTest::newRow("grey just above") << QColor(0x7C, 0x7C, 0x7C) << dark;
        // These two neighbouring greys pin the switch to a single step. At 0x7B white still wins
        // by 0.01; at 0x7C the dark ink leads with about 4.28:1 against 4.17:1. Any rounding or a
        // shortcut such as a fixed brightness limit would easily move this edge.
        QTest::newRow("grey just below") << QColor(0x7B, 0x7B, 0x7B) << white;
        // Nearly transparent white must get the same ink as opaque white: the rule looks at the
        // colour channels and does not blend the fill with what lies behind it.
        QTest::newRow("alpha ignored") << QColor::fromRgba(0x10FFFFFF) << dark;
    }

    void contrastInk() {
        QFETCH(QColor, fill);
        QFETCH(QColor, ink);
        // Compares packed 8-bit values, because QColor's own equality also looks at the colour
        // spec and at 16-bit channels, which may differ for the same visible colour.
        QCOMPARE(VeltaColorUtils::contrastInkOn(fill).rgba(), ink.rgba());
    }

    void luminanceFollowsWcag() {
        QCOMPARE(VeltaColorUtils::relativeLuminance(Qt::white), 1.0);
        // QCOMPARE is fuzzy for doubles, but its tolerance scales with the smaller value, so
        // against 0.0 the result must be exactly zero.
        QCOMPARE(VeltaColorUtils::relativeLuminance(Qt::black), 0.0);
        // Pure green carries 0.7152 of the weight; a channel at or under 0.03928 is linear (c / 12.92).
        QVERIFY(qAbs(VeltaColorUtils::relativeLuminance(QColor(0, 255, 0)) - 0.7152) < 1e-9);
        // 10 / 255 is 0.0392, just under the 0.03928 limit, while 11 / 255 is 0.0431; so 10 is the
        // largest 8-bit channel on the linear branch. The three weights add up to 1, so a grey has
        // the luminance of its single channel, here about 0.003035.
        QVERIFY(qAbs(VeltaColorUtils::relativeLuminance(QColor(10, 10, 10)) - (10.0 / 255.0) / 12.92) < 1e-9);
        // This grey takes the power branch: ((128 / 255 + 0.055) / 1.055) ^ 2.4. The tolerance is
        // wider than above because the expected number is itself rounded to seven decimals.
        QVERIFY(qAbs(VeltaColorUtils::relativeLuminance(QColor(128, 128, 128)) - 0.2158605) < 1e-6);
    }

    // Spells out the expected values as literals, so a changed palette constant fails here instead
    // of being compared with itself. The column is quint32, and Qt Test insists that a streamed
    // value has exactly the type of its column, hence the unsigned literals.
    void paletteRoles_data() {
        QTest::addColumn<QColor>("role");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("page") << VeltaPairingPalette::pageBackground() << 0xFF090D14u;
        QTest::newRow("raised") << VeltaPairingPalette::raisedSurface() << 0xFF0F1520u;
        QTest::newRow("card") << VeltaPairingPalette::cardSurface() << 0xFF151D2Bu;
        QTest::newRow("highlighted card") << VeltaPairingPalette::highlightedCardSurface() << 0xFF1C2638u;
        QTest::newRow("input") << VeltaPairingPalette::inputFill() << 0xFF0D131Du;
        QTest::newRow("hairline") << VeltaPairingPalette::hairline() << 0xFF243146u;
        QTest::newRow("primary text") << VeltaPairingPalette::primaryText() << 0xFFF8FAFCu;
        QTest::newRow("secondary text") << VeltaPairingPalette::secondaryText() << 0xFFA9B8CEu;
        QTest::newRow("muted text") << VeltaPairingPalette::mutedText() << 0xFF8395B0u;
        QTest::newRow("accent") << VeltaPairingPalette::accent() << 0xFFD97706u;
        QTest::newRow("warning") << VeltaPairingPalette::warning() << 0xFFF59E0Bu;
        QTest::newRow("error") << VeltaPairingPalette::error() << 0xFFF87171u;
        QTest::newRow("danger button fill") << VeltaPairingPalette::errorButtonFill() << 0xFFB91C1Cu;
        QTest::newRow("connected") << VeltaPairingPalette::connected() << 0xFF10B981u;
        QTest::newRow("dark ink") << VeltaPairingPalette::darkInk() << 0xFF0F172Au;
        QTest::newRow("ink on accent") << VeltaPairingPalette::accentInk() << 0xFF0F172Au;
        // White is the ink that contrastInk_data expects on the danger button fill. On the lighter
        // error red that table expects the dark ink, so this role does not suit every red in the
        // palette.
        QTest::newRow("ink on error") << VeltaPairingPalette::errorInk() << 0xFFFFFFFFu;
        // The screen has an accent() of its own, which has to stay equal to the palette's accent.
        QTest::newRow("controller accent") << VeltaPairingScreen::accent() << 0xFFD97706u;
    }

    void paletteRoles() {
        QFETCH(QColor, role);
        QFETCH(quint32, argb);
        // The whole ARGB value is compared, so a role that became translucent fails even if its
        // red, green and blue stay right.
        QCOMPARE(role.rgba(), argb);
    }

    // A tint is one of the solid roles with a lower opacity. Base colour and opacity sit in
    // separate columns, so a failure tells which of the two moved. The last two rows leave accent
    // and error: the pin panel edge is built on the warning colour and the hint on the muted text.
    void paletteTints_data() {
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<double>("opacity");
        QTest::newRow("tile fill") << VeltaPairingPalette::accentTileFill() << 0xFFD97706u << 0.14;
        QTest::newRow("tile edge") << VeltaPairingPalette::accentTileEdge() << 0xFFD97706u << 0.45;
        QTest::newRow("soft fill") << VeltaPairingPalette::accentSoftFill() << 0xFFD97706u << 0.16;
        QTest::newRow("pressed fill") << VeltaPairingPalette::accentPressedFill() << 0xFFD97706u << 0.18;
        QTest::newRow("hover edge") << VeltaPairingPalette::accentHoverEdge() << 0xFFD97706u << 0.55;
        QTest::newRow("notice fill") << VeltaPairingPalette::errorNoticeFill() << 0xFFF87171u << 0.10;
        QTest::newRow("notice edge") << VeltaPairingPalette::errorNoticeEdge() << 0xFFF87171u << 0.45;
        QTest::newRow("revoked edge") << VeltaPairingPalette::revokedEdge() << 0xFFF87171u << 0.55;
        QTest::newRow("pin panel edge") << VeltaPairingPalette::pinPanelEdge() << 0xFFF59E0Bu << 0.70;
        QTest::newRow("hint") << VeltaPairingPalette::hintText() << 0xFF8395B0u << 0.90;
    }

    void paletteTints() {
        QFETCH(QColor, tint);
        QFETCH(quint32, base);
        QFETCH(double, opacity);
        // rgb() reports the colour as opaque whatever its alpha is, so this line checks the base
        // colour alone.
        QCOMPARE(tint.rgb(), QColor::fromRgba(base).rgb());
        // The opacity may have been stored in 8 bits, where one step is 1 / 255, about 0.0039. For
        // example 0.14 becomes 36 / 255 = 0.1412, which is 0.0012 off. A limit of 0.005 lets such
        // rounding pass but still tells 0.14 from 0.16.
        QVERIFY2(qAbs(tint.alphaF() - opacity) < 0.005, qPrintable(QString::number(tint.alphaF())));
    }

    // The rows sit on both sides of each breakpoint. From 860 the layout is wide. At 1440 two
    // things change together: the content is held at 1320 and the gutter grows from 32 to 56, so
    // the content is narrower at 1440 than at 1439.
    void layoutByWidth_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<qreal>("content");
        QTest::addColumn<qreal>("gutter");
        QTest::newRow("phone") << 390.0 << false << 390.0 << 32.0;
        QTest::newRow("859") << 859.0 << false << 859.0 << 32.0;
        QTest::newRow("860") << 860.0 << true << 860.0 << 32.0;
        QTest::newRow("1280") << 1280.0 << true << 1280.0 << 32.0;
        QTest::newRow("1439") << 1439.0 << true << 1439.0 << 32.0;
        QTest::newRow("1440") << 1440.0 << true << 1320.0 << 56.0;
        QTest::newRow("2560") << 2560.0 << true << 1320.0 << 56.0;
    }

    void layoutByWidth() {
        QFETCH(qreal, width);
        QFETCH(bool, wide);
        QFETCH(qreal, content);
        QFETCH(qreal, gutter);
        QCOMPARE(VeltaPairingMetrics::isWide(width), wide);
        QCOMPARE(VeltaPairingMetrics::wideContentWidth(width), content);
        QCOMPARE(VeltaPairingMetrics::wideGutter(width), gutter);
        // The rail takes its share of the limited content width, not of the window. At 2560 that
        // gives 1320 * 0.38 = 501.6, where the raw width would give 972.8. The side margin follows
        // the gutter in the same way: 56 * 0.7 = 39.2.
        QCOMPARE(VeltaPairingMetrics::railWidth(width), content * 0.38);
        QCOMPARE(VeltaPairingMetrics::railSideMargin(width), gutter * 0.7);
    }

    // Two breakpoints act independently. Crossing 420 changes the margin, the narrow flag and both
    // code field sizes; crossing 600 changes the margin only, from 20 to 28.
    void compactSizes_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("margin");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<qreal>("pinSize");
        QTest::addColumn<qreal>("pinSpacing");
        QTest::newRow("360") << 360.0 << 14.0 << true << 22.0 << 6.0;
        QTest::newRow("419") << 419.0 << 14.0 << true << 22.0 << 6.0;
        QTest::newRow("420") << 420.0 << 20.0 << false << 24.0 << 8.0;
        QTest::newRow("599") << 599.0 << 20.0 << false << 24.0 << 8.0;
        QTest::newRow("600") << 600.0 << 28.0 << false << 24.0 << 8.0;
    }

    void compactSizes() {
        QFETCH(qreal, width);
        QFETCH(qreal, margin);
        QFETCH(bool, narrow);
        QFETCH(qreal, pinSize);
        QFETCH(qreal, pinSpacing);
        QCOMPARE(VeltaPairingMetrics::compactSideMargin(width), margin);
        QCOMPARE(VeltaPairingMetrics::isNarrow(width), narrow);
        QCOMPARE(VeltaPairingMetrics::pinFontSize(width), pinSize);
        QCOMPARE(VeltaPairingMetrics::pinLetterSpacing(width), pinSpacing);
    }

    // A card is compact as soon as either width is too small: a screen under 440 or a card under
    // 400. The first two rows fail one limit each, and the last one stands exactly on both, which
    // is enough for the full form.
    void cardForm_data() {
        QTest::addColumn<qreal>("screen");
        QTest::addColumn<qreal>("card");
        QTest::addColumn<bool>("compact");
        QTest::newRow("narrow screen, wide card") << 439.0 << 420.0 << true;
        QTest::newRow("wide screen, narrow slot") << 1280.0 << 399.0 << true;
        QTest::newRow("both enough") << 440.0 << 400.0 << false;
    }

    void cardForm() {
        QFETCH(qreal, screen);
        QFETCH(qreal, card);
        QFETCH(bool, compact);
        QCOMPARE(VeltaPairingMetrics::isCompactCard(screen, card), compact);
    }

    // The argument is the progress of one pulse, from 0 to 1. The ring doubles its diameter while
    // it fades, so it is fully transparent when it is largest. Only the two ends are fixed here,
    // not the curve between them.
    void pulseRing() {
        QCOMPARE(VeltaPairingMetrics::pulseRingDiameter(0), 9.0);
        QCOMPARE(VeltaPairingMetrics::pulseRingDiameter(1), 18.0);
        QCOMPARE(VeltaPairingMetrics::pulseRingOpacity(0), 0.55);
        QCOMPARE(VeltaPairingMetrics::pulseRingOpacity(1), 0.0);
        // Default timings. count() returns the number in the duration's own unit, so changing that
        // type would change these figures too.
        QCOMPARE(VeltaPairingScreen::Timings().statusPulsePeriod.count(), 1600);
        QCOMPARE(VeltaPairingScreen::Timings().cardTransition.count(), 120);
    }

    // One row per connection state. The dot pulses only in the two states where work is in
    // progress, discovering and authenticating, and both use the accent colour; every other state
    // has a still dot.
    void statusLine_data() {
        QTest::addColumn<SatelliteConnectionState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<PairingStatusDotRole>("dot");
        QTest::addColumn<bool>("pulsing");
        QTest::newRow("disconnected")
            << SatelliteConnectionState::disconnected << QStringLiteral("En attente de connexion")
            << PairingStatusDotRole::muted << false;
        QTest::newRow("discovering") << SatelliteConnectionState::discovering
                                     << QStringLiteral("Recherche des caisses Velta POS sur le LAN…")
                                     << PairingStatusDotRole::accent << true;
        QTest::newRow("authenticating") << SatelliteConnectionState::authenticating
                                        << QStringLiteral("Vérification de la connexion à la caisse…")
                                        << PairingStatusDotRole::accent << true;
        QTest::newRow("connected") << SatelliteConnectionState::connected
                                   << QStringLiteral("Connecté à Bistro du Port")
                                   << PairingStatusDotRole::connected << false;
        QTest::newRow("pairing required")
            << SatelliteConnectionState::pairingRequired << QStringLiteral("Code d'appairage requis")
            << PairingStatusDotRole::warning << false;
        QTest::newRow("revoked") << SatelliteConnectionState::revoked
                                 << QStringLiteral("Terminal révoqué par la caisse")
                                 << PairingStatusDotRole::error << false;
    }

    void statusLine() {
        QFETCH(SatelliteConnectionState, state);
        QFETCH(QString, text);
        QFETCH(PairingStatusDotRole, dot);
        QFETCH(bool, pulsing);
        // The store name is passed for every state, although only the connected line may contain
        // it. A state that let the name through would fail on its text.
        const velta::PairingStatusLine line =
            VeltaPairingScreen::statusLineFor(state, QStringLiteral("Bistro du Port"));
        QCOMPARE(line.text, text);
        QCOMPARE(line.dot, dot);
        QCOMPARE(line.pulsing, pulsing);
    }

    // Compares with the palette functions instead of literals: this test covers the mapping from
    // role to colour, while paletteRoles covers the colour values themselves.
    void dotColours() {
        QCOMPARE(VeltaPairingScreen::statusDotColorFor(PairingStatusDotRole::muted),
                 VeltaPairingPalette::mutedText());
        QCOMPARE(VeltaPairingScreen::statusDotColorFor(PairingStatusDotRole::accent),
                 VeltaPairingPalette::accent());
        QCOMPARE(VeltaPairingScreen::statusDotColorFor(PairingStatusDotRole::connected),
                 VeltaPairingPalette::connected());
        QCOMPARE(VeltaPairingScreen::statusDotColorFor(PairingStatusDotRole::warning),
                 VeltaPairingPalette::warning());
        QCOMPARE(VeltaPairingScreen::statusDotColorFor(PairingStatusDotRole::error),
                 VeltaPairingPalette::error());
    }

    // Three forms: zero has a sentence of its own that tells the user what to do next, one is
    // singular, and from two on the plural carries the number.
    void scanResultLine_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0
                              << QStringLiteral(
                                     "Aucune caisse détectée sur ce sous-réseau. Saisissez son IP ou "
                                     "collez le code de jumelage.");
        QTest::newRow("one") << 1 << QStringLiteral("1 caisse détectée sur le réseau LAN.");
        QTest::newRow("two") << 2 << QStringLiteral("2 caisses détectées sur le réseau LAN.");
        QTest::newRow("twelve") << 12 << QStringLiteral("12 caisses détectées sur le réseau LAN.");
    }

    void scanResultLine() {
        QFETCH(int, count);
        QFETCH(QString, line);
        QCOMPARE(VeltaPairingScreen::scanResultMessage(count), line);
    }

    // Rows keep their identity by key: no reset, and a row is changed only when what it draws changed.
    void mastersModelUpdatesByKey() {
        VeltaDiscoveredMastersModel model;
        // Attached before the first update, the tester checks the model's indexes and signals at
        // every change. In QtTest mode a broken rule fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are never cleared, so each count below is a total since the start of the test,
        // not the number of signals from the last call.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(&model, &VeltaDiscoveredMastersModel::countChanged);

        const DiscoveredMasterPos a = master(QStringLiteral("10.0.0.1"), 8089, QStringLiteral("Alpha"));
        const DiscoveredMasterPos b =
            master(QStringLiteral("10.0.0.2"), 8089, QStringLiteral("Bistro"), true);
        const DiscoveredMasterPos c = master(QStringLiteral("10.0.0.3"), 9000, QStringLiteral("Café"));
        model.setMasters({a, b});
        QCOMPARE(keysOf(model),
                 (QStringList{QStringLiteral("10.0.0.1:8089"), QStringLiteral("10.0.0.2:8089")}));
        // Each new row is announced by a signal of its own, while the changed count is reported
        // once for the whole call.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(counted.count(), 1);

        // A fresh announcement of the same masters (only the time seen moves) changes nothing drawn.
        DiscoveredMasterPos aAgain = a;
        aAgain.discoveredAt = QDateTime::currentDateTime();
        model.setMasters({aAgain, b});
        // The time seen is not part of what a card draws. If it counted as a change, every
        // repeated announcement would make the view redraw its cards.
        QCOMPARE(changed.count(), 0);

        // Reordered, one gone, one new, one renamed.
        DiscoveredMasterPos bRenamed = b;
        bRenamed.storeName = QStringLiteral("Bistro du Port");
        // From a, b to c, renamed b: a is removed, c is inserted before b, and b keeps its row and
        // gets one data change. The totals become 1 removal, 2 + 1 = 3 insertions and 1 change.
        model.setMasters({c, bRenamed});
        QCOMPARE(keysOf(model),
                 (QStringList{QStringLiteral("10.0.0.3:9000"), QStringLiteral("10.0.0.2:8089")}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.data(model.index(1), VeltaDiscoveredMastersModel::StoreNameRole).toString(),
                 QStringLiteral("Bistro du Port"));
        QCOMPARE(model.data(model.index(0), VeltaDiscoveredMastersModel::AddressTextRole).toString(),
                 QStringLiteral("10.0.0.3:9000"));
        QCOMPARE(model.data(model.index(1), VeltaDiscoveredMastersModel::PairingCodeRequiredRole).toBool(),
                 true);

        // Swapped order is a move, not a remove and insert.
        model.setMasters({bRenamed, c});
        // This is the total for the whole test, so it also shows that the previous update needed
        // no move: b only shifted because its neighbours came and went.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(keysOf(model),
                 (QStringList{QStringLiteral("10.0.0.2:8089"), QStringLiteral("10.0.0.3:9000")}));

        QVERIFY(model.masterFor(QStringLiteral("10.0.0.3:9000")).has_value());
        // The key of a removed master gives an empty result. The screen depends on this when a
        // card is tapped just after it vanished.
        QVERIFY(!model.masterFor(QStringLiteral("10.0.0.1:8089")).has_value());
        // An empty list clears the model through the same call; there is no separate clear step.
        model.setMasters({});
        QCOMPARE(model.count(), 0);
    }
};

// QColor is a plain value type and the model needs no window, so a QCoreApplication is enough and
// the test runs without a display. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestPairingRules)
#include "tst_pairing_rules.moc"

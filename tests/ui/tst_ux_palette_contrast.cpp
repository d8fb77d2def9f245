// Every ink the palettes hand out, measured against every fill it is drawn on: a colour changed in one
// place cannot silently make a text unreadable elsewhere.

#include "screens/board/dialogs/kds_dialog_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/pairing/velta_pairing_palette.h"
#include "screens/update/velta_desktop_update_dialog_model.h"
#include "screens/update/velta_desktop_update_host_model.h"
#include "ui/kds_surface_palette.h"
#include "ui/velta_color_utils.h"
#include "ui/velta_color_vision.h"

#include <QImage>

#include <QTest>

using velta::KdsSurfacePalette;
using velta::KdsUrgencyLevel;
using velta::VeltaColorUtils;
using velta::VeltaDesktopUpdateDialogModel;
using velta::VeltaPairingPalette;
namespace dialog = velta::kds_dialog_colors;

namespace {

// WCAG AA for normal text; no pair here relies on the 3:1 allowance for large bold text.
constexpr double kNormalText = 4.5;
// The label of a disabled control: WCAG asks nothing of it, the kitchen asks that it still reads.
constexpr double kDisabledText = 3.0;

QColor white() {
    return QColor(Qt::white);
}

// Adds one row to the table of everyPairIsReadable. It may be called only while that data function
// runs, after the columns exist, and it streams ink, fill and minimum in the order the columns
// were added. The name is what a failing run prints, so callers put the theme or the screen into
// it to keep rows apart.
void addPair(const QString& name, const QColor& ink, const QColor& fill, double minimum = kNormalText) {
    QTest::newRow(qPrintable(name)) << ink << fill << minimum;
}

const char* themeName(bool isLight) {
    return isLight ? "light" : "dark";
}

// Adds 38 rows per theme: 20 from crossing the general inks with the general fills, 5 for disabled
// text, 8 fixed pairs and 5 urgency headers.
void addBoardPairs(bool isLight) {
    const KdsSurfacePalette p(isLight);
    const QString theme = QString::fromLatin1(themeName(isLight));
    const std::pair<const char*, QColor> inks[] = {
        {"mainInk", p.mainInk()},
        {"secondaryInk", p.secondaryInk()},
        {"mutedInk", p.mutedInk()},
        {"doneInk", p.doneInk()},
    };
    const std::pair<const char*, QColor> fills[] = {
        {"surface", p.surface()},         {"band", p.band()},
        {"screen", p.screenBackground()}, {"idleButton", p.idleButtonFill()},
        {"neutralChip", p.neutralChip()},
    };
    // Crossing the two lists measures each ink on each fill, so an entry added to either list is
    // covered against the whole other list. Tags come out like "light mainInk/surface".
    for (const auto& [inkName, ink] : inks) {
        for (const auto& [fillName, fill] : fills) {
            addPair(theme + u' ' + QLatin1String(inkName) + u'/' + QLatin1String(fillName), ink, fill);
        }
    }
    // A control that cannot be used: readable, held to the 3:1 of text nobody has to act on.
    velta::KdsHeaderBarViewModel header;
    velta::KdsHeaderBarInputs inputs;
    inputs.lightMode = isLight;
    header.setInputs(inputs);
    const std::pair<const char*, QColor> disabledFills[] = {
        {"header top row", header.topRowColor()},
        {"header station row", header.stationRowColor()},
        {"surface", p.surface()},
        {"band", p.band()},
        {"idleButton", p.idleButtonFill()},
    };
    for (const auto& [fillName, fill] : disabledFills) {
        addPair(theme + QStringLiteral(" disabledInk/") + QLatin1String(fillName), p.disabledInk(), fill,
                kDisabledText);
    }
    // From here on an ink is paired with the fill made for it. The exclusion ink appears twice
    // because it has to read on its chip and also directly on the card surface.
    addPair(theme + QStringLiteral(" modifier"), p.modifierInk(), p.modifierBg());
    addPair(theme + QStringLiteral(" exclusion chip"), p.exclusionInk(), p.exclusionFill());
    addPair(theme + QStringLiteral(" exclusion on card"), p.exclusionInk(), p.surface());
    addPair(theme + QStringLiteral(" ticked allergen chip"), p.tickedAllergenInk(), p.tickedAllergenFill());
    // These pairs are read back from the theme data, so a wrong assignment inside toThemeData
    // shows up here even when the palette roles themselves are fine.
    const velta::KdsThemeData data = p.toThemeData();
    addPair(theme + QStringLiteral(" bottom message"), data.bottomMessage.textColor,
            data.bottomMessage.background);
    addPair(theme + QStringLiteral(" scheme onSurface"), data.colorScheme.onSurface,
            data.colorScheme.surface);
    addPair(theme + QStringLiteral(" scheme onPrimary"), data.colorScheme.onPrimary,
            data.colorScheme.primary);
    addPair(theme + QStringLiteral(" scheme onError"), data.colorScheme.onError, data.colorScheme.error);
    const std::pair<const char*, KdsUrgencyLevel> levels[] = {
        {"normal", KdsUrgencyLevel::normal},         {"attention", KdsUrgencyLevel::attention},
        {"critique", KdsUrgencyLevel::critique},     {"held", KdsUrgencyLevel::held},
        {"voidNotice", KdsUrgencyLevel::voidNotice},
    };
    for (const auto& [levelName, level] : levels) {
        // No header ink is stored: contrastInkOn chooses it from the fill. The row therefore
        // checks that the better of the two inks reaches 4.5:1, which fails for a mid-tone fill on
        // which neither does.
        const QColor fill = p.headerBarColor(level);
        addPair(theme + QStringLiteral(" header ") + QLatin1String(levelName),
                VeltaColorUtils::contrastInkOn(fill), fill);
    }
}

// The state colours are static and the same in both themes, so they are added once and their tags
// carry no theme.
void addStatePairs() {
    // White text on the state fills the views use as labels and buttons.
    addPair("white on accent", white(), KdsSurfacePalette::accent());
    addPair("white on ready", white(), KdsSurfacePalette::ready());
    addPair("white on late", white(), KdsSurfacePalette::late());
    addPair("white on danger", white(), KdsSurfacePalette::danger());
    addPair("white on dangerFill", white(), KdsSurfacePalette::dangerFill());
    addPair("white on held", white(), KdsSurfacePalette::held());
    addPair("white on readyAtPass", white(), KdsSurfacePalette::readyAtPass());
    // Attention is the exception to white text: white on this amber gives only about 3.2:1, under
    // the 4.5 needed, so the ink is chosen by contrast instead.
    addPair("ink on attention", VeltaColorUtils::contrastInkOn(KdsSurfacePalette::attention()),
            KdsSurfacePalette::attention());
}

// The pairing palette takes no theme, so its rows are added once: 30 from crossing 6 inks with 5
// fills, then 6 pairs for particular controls.
void addPairingPairs() {
    using P = VeltaPairingPalette;
    const std::pair<const char*, QColor> inks[] = {
        {"primaryText", P::primaryText()},
        {"secondaryText", P::secondaryText()},
        {"mutedText", P::mutedText()},
        {"accent", P::accent()},
        {"error", P::error()},
        {"warning", P::warning()},
    };
    const std::pair<const char*, QColor> fills[] = {
        {"page", P::pageBackground()}, {"raised", P::raisedSurface()},
        {"card", P::cardSurface()},    {"highlightedCard", P::highlightedCardSurface()},
        {"input", P::inputFill()},
    };
    for (const auto& [inkName, ink] : inks) {
        for (const auto& [fillName, fill] : fills) {
            // The two names are passed to a single arg() call, which fills both places in one
            // pass, so a percent sign in the first name could not be taken for a placeholder.
            addPair(QStringLiteral("pairing %1/%2").arg(QLatin1String(inkName), QLatin1String(fillName)), ink,
                    fill);
        }
    }
    addPair("pairing filled button", P::accentInk(), P::accent());
    addPair("pairing danger button", P::errorInk(), P::errorButtonFill());
    // The soft fill is blended over the background beneath it first, because contrast has to be
    // measured against the colour that ends up on screen. The backdrop passed as second argument
    // must be the one the control stands on: the page here, the card for the tile and the notice
    // below.
    addPair("pairing outlined button", P::primaryText(),
            VeltaColorUtils::composite(P::accentSoftFill(), P::pageBackground()));
    addPair("pairing code tile", P::primaryText(),
            VeltaColorUtils::composite(P::accentTileFill(), P::cardSurface()));
    addPair("pairing error notice", P::error(),
            VeltaColorUtils::composite(P::errorNoticeFill(), P::cardSurface()));
    // Here it is the ink that gets blended, over the field's own fill, and the result is then
    // measured against that same fill.
    addPair("pairing hint in a field", VeltaColorUtils::composite(P::hintText(), P::inputFill()),
            P::inputFill());
}

// The first five pairs take no theme and are added once. The loop adds six more for each theme,
// where the ink or the surface depends on it.
void addDialogPairs() {
    addPair("dialog recall", dialog::recallInk(), dialog::recallFill());
    addPair("dialog filter chip", dialog::onFill(), dialog::chipTeal());
    addPair("dialog DISPONIBLE", dialog::onFill(), dialog::available());
    addPair("dialog sync", dialog::onFill(), dialog::syncTeal());
    addPair("dialog danger", dialog::onFill(), dialog::danger());
    for (bool isLight : {true, false}) {
        const QString theme = QString::fromLatin1(themeName(isLight));
        const QColor surface = VeltaDesktopUpdateDialogModel::surfaceColorOf(isLight);
        // Both link states are measured in both themes, which makes four rows, against the surface
        // of the board palette and not that of the update dialog.
        for (bool connected : {true, false}) {
            addPair(theme + (connected ? QStringLiteral(" link up") : QStringLiteral(" link down")),
                    dialog::linkStatusInk(connected, isLight), KdsSurfacePalette(isLight).surface());
        }
        // Neither colour takes the theme as an argument, so the light and dark rows measure the
        // same pair; only the tag differs.
        addPair(theme + QStringLiteral(" update install"), VeltaDesktopUpdateDialogModel::onActionColor(),
                VeltaDesktopUpdateDialogModel::actionColor());
        addPair(theme + QStringLiteral(" update error message"),
                VeltaDesktopUpdateDialogModel::errorMessageColor(isLight), surface);
        addPair(theme + QStringLiteral(" update text"), KdsSurfacePalette(isLight).mainInk(), surface);
        addPair(theme + QStringLiteral(" update secondary text"), KdsSurfacePalette(isLight).mutedInk(),
                surface);
    }
    addPair("update banner", velta::VeltaDesktopUpdateHostModel::bannerTextColor(),
            QColor::fromRgba(0xFF102238));
}

// ---- Ticket card ----
// The card's own fills with the ink the card draws on them.
void addTicketCardPairs(bool isLight) {
    // Adds 13 rows per theme: 5 timer chips, one for each urgency level, and 8 for the remaining
    // fills. The card writes white on its strong fills, so most rows fix the ink at white and a
    // fill that is made lighter fails here.
    const KdsSurfacePalette p(isLight);
    const QString theme = QString::fromLatin1(themeName(isLight));
    const std::pair<const char*, KdsUrgencyLevel> levels[] = {
        {"normal", KdsUrgencyLevel::normal},         {"attention", KdsUrgencyLevel::attention},
        {"critique", KdsUrgencyLevel::critique},     {"held", KdsUrgencyLevel::held},
        {"voidNotice", KdsUrgencyLevel::voidNotice},
    };
    for (const auto& [levelName, level] : levels) {
        addPair(theme + QStringLiteral(" card timer ") + QLatin1String(levelName), white(),
                p.timerChipFill(level));
    }
    // The chip at the pass and the inverted chip do not depend on the urgency level, so they stand
    // outside the loop. The inverted one turns the roles round: the late colour is the ink there.
    addPair(theme + QStringLiteral(" card timer at the pass"), white(), p.timerChipReadyFill());
    addPair(theme + QStringLiteral(" card timer inverted"), KdsSurfacePalette::late(),
            p.timerChipInvertedFill());
    addPair(theme + QStringLiteral(" card bump ready"), white(), p.bumpReadyFill());
    addPair(theme + QStringLiteral(" card bump served"), white(), p.bumpServedFill());
    addPair(theme + QStringLiteral(" card bump next course"), white(), p.bumpNextCourseFill());
    addPair(theme + QStringLiteral(" card bump acknowledge"), white(), p.bumpAcknowledgeFill());
    addPair(theme + QStringLiteral(" card paid badge"), white(), p.paidFill());
    // The callout fill is laid over the card surface of the same theme before it is measured,
    // since that is the colour the reason is read against.
    addPair(theme + QStringLiteral(" card cancellation reason"), p.voidCalloutInk(),
            VeltaColorUtils::composite(p.voidCalloutFill(), p.surface()));
}
// ---- end of the ticket card ----

} // namespace

// Collects ink and fill pairs in everyPairIsReadable_data and measures them one row at a time in
// everyPairIsReadable. The tests before it check the colour functions this relies on (ratio,
// choice of ink, blending, simulated colour vision) against known values. If one of those fails,
// the results of the pair table mean little until it is mended.
class TestUxPaletteContrast : public QObject {
    Q_OBJECT

private slots:
    void contrastRatioMatchesKnownValues_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("expected");
        // The WCAG ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so it runs
        // from 1 for equal colours to 1.05 / 0.05 = 21 for black and white, whichever is passed
        // first.
        QTest::newRow("black on white") << QColor(Qt::black) << white() << 21.0;
        QTest::newRow("same colour") << QColor::fromRgba(0xFF0D9488) << QColor::fromRgba(0xFF0D9488) << 1.0;
        QTest::newRow("order does not matter") << white() << QColor(Qt::black) << 21.0;
        // The failures the kitchen reported, measured the same way.
        QTest::newRow("white on old teal") << white() << QColor::fromRgba(0xFF0D9488) << 3.74;
        QTest::newRow("white on old green") << white() << QColor::fromRgba(0xFF10B981) << 2.54;
    }

    void contrastRatioMatchesKnownValues() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, expected);
        // The expected values are given to two decimals, so the comparison allows a difference
        // below 0.01 instead of asking for equality.
        QVERIFY2(qAbs(VeltaColorUtils::contrastRatio(a, b) - expected) < 0.01,
                 qPrintable(QString::number(VeltaColorUtils::contrastRatio(a, b))));
    }

    void contrastInkPicksTheMoreLegibleInk_data() {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("expected");
        // The expected dark ink is taken from the constant that VeltaColorUtils exposes, so its
        // shade can be adjusted without touching these rows.
        const QColor dark = QColor::fromRgba(VeltaColorUtils::kDarkInk);
        QTest::newRow("white fill") << white() << dark;
        QTest::newRow("black fill") << QColor(Qt::black) << white();
        // Mid-tones: a fixed cut-off at 0.42 put white on these (3.2:1 on amber).
        QTest::newRow("amber") << QColor::fromRgba(0xFFD97706) << dark;
        QTest::newRow("bright red") << QColor::fromRgba(0xFFEF4444) << dark;
        // The relative luminance of this teal is about 0.142. White gives 1.05 / 0.192, about
        // 5.5:1, while even pure black would reach only 0.192 / 0.05, about 3.8:1, so white has to
        // win.
        QTest::newRow("deep teal") << QColor::fromRgba(0xFF0F766E) << white();
    }

    void contrastInkPicksTheMoreLegibleInk() {
        QFETCH(QColor, fill);
        QFETCH(QColor, expected);
        QCOMPARE(VeltaColorUtils::contrastInkOn(fill), expected);
    }

    // Red and green, told apart by hue alone, come out nearly alike; grey stays grey.
    void deuteranopiaSimulation() {
        const QColor red = velta::VeltaColorVision::deuteranopia(QColor::fromRgba(0xFFDC2626));
        const QColor green = velta::VeltaColorVision::deuteranopia(QColor::fromRgba(0xFF16A34A));
        // hueF() runs from 0 to 1 around the colour wheel, so 0.1 is 36 degrees. Before the
        // simulation this red is at 0 and this green at about 0.39, so the check passes only if
        // the simulation brings them much closer.
        QVERIFY(qAbs(red.hueF() - green.hueF()) < 0.1);
        const QColor grey = velta::VeltaColorVision::deuteranopia(QColor(128, 128, 128));
        // Grey has no hue to lose; the margin of 2 levels per channel leaves room for rounding in
        // the conversion.
        QVERIFY(qAbs(grey.red() - 128) <= 2 && qAbs(grey.green() - 128) <= 2 && qAbs(grey.blue() - 128) <= 2);
        // The image overload has to agree with the one for a single colour: the first pixel, 220,
        // 38, 38, is the same red as 0xFFDC2626 above. The second pixel is mostly transparent and
        // checks that alpha 40 comes through unchanged.
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(220, 38, 38, 255));
        image.setPixel(1, 0, qRgba(255, 255, 255, 40));
        const QImage seen = velta::VeltaColorVision::deuteranopia(image);
        QCOMPARE(QColor::fromRgba(seen.pixel(0, 0)), red);
        QCOMPARE(qAlpha(seen.pixel(1, 0)), 40);
    }

    void compositeBlendsOverAnOpaqueFill() {
        QColor half = QColor(Qt::white);
        half.setAlphaF(0.5f);
        // Half-transparent white over black gives 255 * 0.5 = 127.5 per channel, expected as 128.
        // An opaque upper colour hides the lower one entirely, as the red over blue shows.
        QCOMPARE(VeltaColorUtils::composite(half, QColor(Qt::black)), QColor(128, 128, 128));
        QCOMPARE(VeltaColorUtils::composite(QColor(Qt::red), QColor(Qt::blue)), QColor(Qt::red));
    }

    void everyPairIsReadable_data() {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<double>("minimum");
        // The columns must be added before this point, since the helpers stream into them. Helpers
        // that depend on the theme run once per theme, the others once, and addDialogPairs loops
        // over the themes itself.
        addBoardPairs(true);
        addBoardPairs(false);
        addStatePairs();
        addPairingPairs();
        addDialogPairs();
        // Ticket card.
        addTicketCardPairs(true);
        addTicketCardPairs(false);
    }

    void everyPairIsReadable() {
        QFETCH(QColor, ink);
        QFETCH(QColor, fill);
        QFETCH(double, minimum);
        const double ratio = VeltaColorUtils::contrastRatio(ink, fill);
        // The unrounded ratio is compared and only the message rounds it, so a pair at 4.496 fails
        // although it is printed as 4.50. name() leaves out alpha, so the message shows the plain
        // #rrggbb values.
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1, needs %4:1")
                                                  .arg(ink.name(), fill.name())
                                                  .arg(ratio, 0, 'f', 2)
                                                  .arg(minimum)));
    }

    // Told apart without hue: each cooking state differs from the next in lightness, so a reader who
    // cannot tell red from green still sees three steps.
    void urgencyStatesDifferInLightness() {
        // The dark palette stands for both themes, because the header colours are the same in
        // each.
        const KdsSurfacePalette p = KdsSurfacePalette::dark();
        const QColor normal = p.headerBarColor(KdsUrgencyLevel::normal);
        const QColor attention = p.headerBarColor(KdsUrgencyLevel::attention);
        const QColor late = p.headerBarColor(KdsUrgencyLevel::critique);
        // With the header colours in use, attention against normal gives about 1.7 and normal
        // against late about 2.2. The limit of 1.5 concerns telling two areas apart and is far
        // below what text needs.
        QVERIFY(VeltaColorUtils::contrastRatio(attention, normal) >= 1.5);
        QVERIFY(VeltaColorUtils::contrastRatio(normal, late) >= 1.5);
        // The ratio ignores which colour is lighter, so the order is checked on its own: attention
        // is the lightest, normal lies between and late is the darkest. Lightness thus does not
        // rise with urgency, and a new header colour has to keep this order.
        QVERIFY(VeltaColorUtils::relativeLuminance(attention) > VeltaColorUtils::relativeLuminance(normal));
        QVERIFY(VeltaColorUtils::relativeLuminance(normal) > VeltaColorUtils::relativeLuminance(late));
        // Still three steps for a deuteranope: the simulated headers keep their lightness order.
        const QColor seenNormal = velta::VeltaColorVision::deuteranopia(normal);
        const QColor seenAttention = velta::VeltaColorVision::deuteranopia(attention);
        const QColor seenLate = velta::VeltaColorVision::deuteranopia(late);
        QVERIFY2(VeltaColorUtils::contrastRatio(seenAttention, seenNormal) >= 1.5,
                 qPrintable(seenAttention.name() + u' ' + seenNormal.name()));
        QVERIFY2(VeltaColorUtils::contrastRatio(seenNormal, seenLate) >= 1.5,
                 qPrintable(seenNormal.name() + u' ' + seenLate.name()));
        // The wait at the pass is not a cooking state: a colour of its own.
        for (const QColor& cooking : {normal, attention, late, KdsSurfacePalette::ready()}) {
            QVERIFY(KdsSurfacePalette::readyAtPass() != cooking);
        }
    }
};

QTEST_GUILESS_MAIN(TestUxPaletteContrast)
#include "tst_ux_palette_contrast.moc"

/*
 * Prepares what the board's header draws: buttons, menu entries, station pills, clock and colours,
 * mostly as maps for QML. `_rebuild` derives the buttons, entries and pills together from the
 * stored inputs; it runs at construction, on a language change and when `setInputs` finds a
 * difference other than the time. The clock and the data age have signals of their own, so a tick
 * leaves the buttons alone. Apart from that state, `layout` chooses sizes, and
 * `fittingButtonCount` tells how many labelled buttons fit; `isInline` and `overflowEntriesFor`
 * split the actions by that count, so an action is either in the row or in the menu.
 */
#include "screens/board/views/kds_header_bar_view_model.h"

#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "ui/kds_surface_palette.h"
#include "ui/velta_language.h"

#include <algorithm>

namespace velta {

namespace {

QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

QColor darkInk() {
    return rgba(0xFF0F172A);
}

// The look shared by the labelled and the icon buttons: active buttons are filled with their colour
// (dark ink on amber, white elsewhere), idle ones are neutral.
void applyButtonColors(QVariantMap& button, bool active, const QColor& activeColor,
                       const KdsSurfacePalette& palette) {
    // The flag is stored next to the colours it led to. `activeColor` is not read for an idle
    // button, which is why callers may pass an invalid `QColor()` with `active` false.
    button.insert(QStringLiteral("active"), active);
    if (active) {
        button.insert(QStringLiteral("fill"), activeColor);
        button.insert(QStringLiteral("border"), activeColor);
        // The ink is chosen by comparing with this exact amber: another light colour passed as
        // `activeColor` would get white ink.
        button.insert(QStringLiteral("ink"),
                      activeColor == KdsSurfacePalette::attention() ? darkInk() : QColor(Qt::white));
    } else {
        button.insert(QStringLiteral("fill"), palette.idleButtonFill());
        button.insert(QStringLiteral("border"), palette.strongLine());
        button.insert(QStringLiteral("ink"), palette.mainInk());
    }
}

// The button starts out enabled with a solid outline; one that may be unavailable goes through
// `setEnabled` afterwards.
QVariantMap labelledButton(const QString& key, const QString& icon, const QString& label,
                           const QString& tooltip, bool active, const QColor& activeColor, bool tabular,
                           const KdsSurfacePalette& palette) {
    QVariantMap button{
        {QStringLiteral("key"), key},         {QStringLiteral("icon"), icon},
        {QStringLiteral("label"), label},     {QStringLiteral("tooltip"), tooltip},
        {QStringLiteral("tabular"), tabular}, {QStringLiteral("visible"), true},
        {QStringLiteral("enabled"), true},    {QStringLiteral("dashed"), false},
    };
    applyButtonColors(button, active, activeColor, palette);
    return button;
}

// A button that cannot be used now keeps its slot but gives up its fill: a dashed outline and a
// weaker ink. A dimmed amber read as "on" from across the kitchen; a hollow, dashed shape does not,
// whatever the colours look like to the cook.
void setEnabled(QVariantMap& button, bool enabled, const KdsSurfacePalette& palette) {
    // Call this after the colours are set, because disabling overwrites them. Passing true only
    // sets the two flags and does not bring back colours lost to an earlier false, so it belongs
    // on a freshly built button. "active" is left as it was: a disabled undo button still carries
    // true there.
    button.insert(QStringLiteral("enabled"), enabled);
    button.insert(QStringLiteral("dashed"), !enabled);
    if (!enabled) {
        button.insert(QStringLiteral("fill"), QColor(Qt::transparent));
        button.insert(QStringLiteral("border"), palette.disabledInk());
        button.insert(QStringLiteral("ink"), palette.disabledInk());
    }
}

// The badge takes the opposite contrast of the button: dark with white figures on an active fill,
// amber with dark figures on an idle one. A count of 0 is still written to the map, and unlike the
// labelled buttons there is no "enabled" or "dashed" key.
QVariantMap iconButton(const QString& key, const QString& icon, const QString& tooltip, bool active,
                       const QColor& activeColor, int badgeCount, const KdsSurfacePalette& palette) {
    QVariantMap button{
        {QStringLiteral("key"), key},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("tooltip"), tooltip},
        {QStringLiteral("badgeCount"), badgeCount},
        {QStringLiteral("badgeText"), QString::number(badgeCount)},
        {QStringLiteral("badgeFill"), active ? darkInk() : KdsSurfacePalette::attention()},
        {QStringLiteral("badgeInk"), active ? QColor(Qt::white) : darkInk()},
    };
    applyButtonColors(button, active, activeColor, palette);
    return button;
}

// A menu entry; one that cannot be used now is drawn like a disabled button: weaker ink and a
// dashed outline, still readable.
QVariantMap overflowEntry(const QString& action, const QString& key, const QString& label,
                          const QString& icon, const QColor& iconColor, const KdsSurfacePalette& palette,
                          bool enabled = true) {
    // Entries have no fill or active look, so an on/off state has to show in the label, icon or
    // icon colour the caller passes.
    return QVariantMap{
        {QStringLiteral("action"), action},
        {QStringLiteral("key"), key},
        {QStringLiteral("label"), label},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("iconColor"), enabled ? iconColor : palette.disabledInk()},
        {QStringLiteral("ink"), enabled ? palette.mainInk() : palette.disabledInk()},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("dashed"), !enabled},
    };
}

// The row's order of the labelled buttons, which the overflow menu follows.
const QStringList kRowOrder = {QStringLiteral("stock86"), QStringLiteral("sound"),    QStringLiteral("theme"),
                               QStringLiteral("recall"),  QStringLiteral("undoLast"), QStringLiteral("stats"),
                               QStringLiteral("network")};

// Selection outranks the count: a selected pill keeps the same badge colours at 0 tickets. Among
// the others, a count of 0 gets the quiet band colour with muted figures, and 1 or more gets the
// accent with white ones.
QVariantMap stationPill(const KdsStationTab& tab, int count, bool selected, bool isLight,
                        const KdsSurfacePalette& palette) {
    const QString code = KdsStationTab::codeFor(tab.station);
    QVariantMap pill{
        {QStringLiteral("code"), code},
        {QStringLiteral("key"), QStringLiteral("kds_station_pill_") + code},
        {QStringLiteral("label"), tab.label},
        {QStringLiteral("icon"), tab.icon},
        {QStringLiteral("count"), count},
        {QStringLiteral("countText"), QString::number(count)},
        {QStringLiteral("selected"), selected},
    };
    if (selected) {
        // The selected pill is inverted against the theme, dark on the light board and pale on the
        // dark one; the border takes the same colour.
        const QColor fill = isLight ? rgba(0xFF0F172A) : rgba(0xFFE2E8F0);
        pill.insert(QStringLiteral("fill"), fill);
        pill.insert(QStringLiteral("ink"), isLight ? QColor(Qt::white) : rgba(0xFF0E1117));
        pill.insert(QStringLiteral("border"), fill);
        pill.insert(QStringLiteral("borderWidth"), 1.5);
        pill.insert(QStringLiteral("badgeFill"), isLight ? rgba(0xFF334155) : rgba(0xFF0E1117));
        pill.insert(QStringLiteral("badgeInk"), QColor(Qt::white));
    } else {
        pill.insert(QStringLiteral("fill"), palette.surface());
        pill.insert(QStringLiteral("ink"), palette.mainInk());
        pill.insert(QStringLiteral("border"), palette.strongLine());
        pill.insert(QStringLiteral("borderWidth"), 1.0);
        pill.insert(QStringLiteral("badgeFill"), count > 0 ? KdsSurfacePalette::accent() : palette.band());
        pill.insert(QStringLiteral("badgeInk"), count > 0 ? QColor(Qt::white) : palette.mutedInk());
    }
    return pill;
}

QString themeLabel(bool lightMode) {
    // The button names the mode it switches to.
    return lightMode ? KdsHeaderBarViewModel::tr("SOMBRE") : KdsHeaderBarViewModel::tr("CLAIR");
}

// Like the label, the icon shows the mode a tap leads to, not the current one.
QString themeIcon(bool lightMode) {
    return lightMode ? QStringLiteral("dark_mode") : QStringLiteral("light_mode");
}

// Unlike the theme icon, this one shows the current state.
QString soundIcon(bool soundEnabled) {
    return soundEnabled ? QStringLiteral("volume_up") : QStringLiteral("volume_off");
}

QString stockIcon(int outOfStock) {
    return outOfStock > 0 ? QStringLiteral("block") : QStringLiteral("inventory_2");
}

// Returns whether the target changed, so that a caller can emit its signal only then. `value` is
// taken by copy, which makes the move below harmless to the caller's own object.
template <typename T> bool assignIfDifferent(T& target, T value) {
    if (target == value) {
        return false;
    }
    target = std::move(value);
    return true;
}

} // namespace

QVariantMap KdsHeaderBarLayout::toVariantMap() const {
    // Indexed by the enum's numeric value, so the names must stay in the order of the `WidthClass`
    // enumerators; a new class needs its name here or the lookup runs past the array.
    const char* names[] = {"phone", "medium", "wide"};
    return QVariantMap{
        {QStringLiteral("widthClass"), QString::fromLatin1(names[static_cast<int>(widthClass)])},
        {QStringLiteral("isShort"), isShort},
        {QStringLiteral("narrowPhone"), narrowPhone},
        {QStringLiteral("topRowHeight"), topRowHeight},
        {QStringLiteral("controlHeight"), controlHeight},
        {QStringLiteral("stationRowHeight"), stationRowHeight},
        {QStringLiteral("pillHeight"), pillHeight},
        {QStringLiteral("compactPills"), compactPills},
        {QStringLiteral("sidePadding"), sidePadding},
        {QStringLiteral("brandGap"), brandGap},
        {QStringLiteral("brandMaxWidth"), brandMaxWidth},
        {QStringLiteral("buttonFontSize"), buttonFontSize},
        {QStringLiteral("buttonInset"), buttonInset},
        {QStringLiteral("clockFontSize"), clockFontSize},
        {QStringLiteral("stationRowVerticalPadding"), stationRowVerticalPadding},
    };
}

KdsHeaderBarViewModel::KdsHeaderBarViewModel(QObject* parent)
    : QObject(parent) {
    // Built once from the default inputs, so the buttons and pills are complete maps even before
    // the first `setInputs`.
    _rebuild();
    // Another language: the labels, tooltips and station names are written again.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this, [this] {
        // The stored maps hold translated text, so they must be rebuilt before the signal makes
        // QML read them.
        _rebuild();
        emit changed();
    });
}

// The width picks the class: below 720 phone, below 1140 medium, from there on wide. The window
// height only decides `isShort` and what hangs on it. For example, 800 by 600 gives medium with a
// brand limit of 185, 12-pixel button text and compact pills; 390 by 800 gives a narrow phone with
// a brand limit of 125 and a 12.5 clock.
KdsHeaderBarLayout KdsHeaderBarViewModel::layout(qreal width, qreal windowHeight) {
    KdsHeaderBarLayout l;
    l.isShort = windowHeight < 500;
    // Every control is at least 56 pixels high, wet fingers included; a short window only trims
    // the space around them.
    l.topRowHeight = l.isShort ? 62 : 68;
    l.controlHeight = 56;
    l.stationRowHeight = l.isShort ? 62 : 66;
    l.pillHeight = 56;
    l.stationRowVerticalPadding = l.isShort ? 2 : 4;
    l.compactPills = l.isShort || width < 1140;
    // This step at 1340 lies inside the wide class, so wide headers come in two button sizes: 1200
    // gets text 12 and inset 9, 1400 gets 13 and 12.
    l.buttonFontSize = width < 1340 ? 12 : 13;
    l.buttonInset = width < 1340 ? 9 : 12;
    l.clockFontSize = l.isShort ? 17.5 : 20;

    if (width < 720) {
        l.widthClass = KdsHeaderBarLayout::WidthClass::phone;
        l.sidePadding = 8;
        l.brandGap = 6;
        l.brandMaxWidth = width >= 420 ? 210 : 125;
        l.narrowPhone = width < 400;
        // Overrides the size set above from the height: on a phone the clock follows the width
        // alone, so this line has to come after it.
        l.clockFontSize = l.narrowPhone ? 12.5 : 14;
    } else if (width < 1140) {
        l.widthClass = KdsHeaderBarLayout::WidthClass::medium;
        l.sidePadding = 12;
        l.brandGap = 8;
        l.brandMaxWidth = width >= 900 ? 210 : 185;
    } else {
        l.widthClass = KdsHeaderBarLayout::WidthClass::wide;
        l.sidePadding = 12;
        l.brandGap = 10;
        l.brandMaxWidth = -1;
    }
    return l;
}

QVariantMap KdsHeaderBarViewModel::layoutFor(qreal width, qreal windowHeight) const {
    return layout(width, windowHeight).toVariantMap();
}

// The order in which actions keep their place in the row: with room for three, stock86, recall and
// undoLast stay and the others move to the menu. A name here must match one in `kRowOrder` and a
// key of `_entryByAction`, or its action drops out of the menu. Widths given to `fittingButtons`
// have to follow this order too, because the resulting count is read against it.
QStringList KdsHeaderBarViewModel::buttonPriority() {
    return {QStringLiteral("stock86"), QStringLiteral("recall"), QStringLiteral("undoLast"),
            QStringLiteral("network"), QStringLiteral("sound"),  QStringLiteral("theme"),
            QStringLiteral("stats")};
}

int KdsHeaderBarViewModel::fittingButtons(qreal available, const QVariantList& widths, qreal spacing,
                                          qreal overflowWidth) const {
    // An entry that does not convert to a number counts as width 0.
    QList<qreal> values;
    for (const QVariant& width : widths) {
        values.append(width.toReal());
    }
    return fittingButtonCount(available, values, spacing, overflowWidth);
}

// Adds up where the row would end after each button, then drops buttons from the end until the
// menu button fits as well. With three widths of 100, spacing 10 and a menu button of 50, the ends
// are 100, 210 and 320. At 320 available all three fit; at 300 two do, since 210 + 10 + 50 = 270;
// at 260 only one does.
int KdsHeaderBarViewModel::fittingButtonCount(qreal available, const QList<qreal>& widths, qreal spacing,
                                              qreal overflowWidth) {
    const int total = static_cast<int>(widths.size());
    QList<qreal> ends; // where the row ends with the first n + 1 buttons
    qreal end = 0;
    for (int i = 0; i < total; ++i) {
        end += (i > 0 ? spacing : 0) + widths.at(i);
        ends.append(end);
    }
    // With every button in the row there is no menu button, so no place is kept for it. An exact
    // fit counts as fitting.
    if (total == 0 || ends.constLast() <= available) {
        return total;
    }
    // Some go into the menu: its button needs its place at the end of the row.
    int count = total - 1;
    // The test on `count` comes first because `ends.at(-1)` would be out of range. At 0 the loop
    // stops without checking that the menu button itself fits.
    while (count > 0 && ends.at(count - 1) + spacing + overflowWidth > available) {
        --count;
    }
    return count;
}

bool KdsHeaderBarViewModel::isInline(const QString& action, int inlineCount) {
    // An unknown name gives -1 and so counts as not inline, whatever the count.
    const qsizetype rank = buttonPriority().indexOf(action);
    return rank >= 0 && rank < inlineCount;
}

// Walks the actions in row order, not by priority. With two inline, stock86 and recall are left
// out and the menu reads sound, theme, undoLast, stats, network. A count of 0 lists all seven, and
// 7 or more gives an empty list.
QVariantList KdsHeaderBarViewModel::overflowEntriesFor(int inlineCount) const {
    QVariantList entries;
    for (const QString& action : kRowOrder) {
        if (!isInline(action, inlineCount)) {
            entries.append(_entryByAction.value(action));
        }
    }
    return entries;
}

void KdsHeaderBarViewModel::setInputs(const KdsHeaderBarInputs& inputs) {
    const bool firstInputs = !_hasInputs;
    // Compared before `_inputs` is overwritten. `now` is left out on purpose of this test, since
    // the clock is handled below; any other input that `_rebuild` or a colour getter uses has to
    // be listed here, or its change would not reach the screen. The first call counts as a
    // difference even when its values equal the defaults.
    const bool others =
        firstInputs || inputs.storeName != _inputs.storeName ||
        inputs.connectionState != _inputs.connectionState ||
        inputs.activeTicketCount != _inputs.activeTicketCount ||
        inputs.selectedStation != _inputs.selectedStation || inputs.stationCounts != _inputs.stationCounts ||
        inputs.soundEnabled != _inputs.soundEnabled || inputs.lightMode != _inputs.lightMode ||
        inputs.hasCompletedTickets != _inputs.hasCompletedTickets ||
        inputs.undoInFlight != _inputs.undoInFlight || inputs.outOfStockCount != _inputs.outOfStockCount ||
        inputs.readyCount != _inputs.readyCount ||
        inputs.completedTicketCount != _inputs.completedTicketCount;
    _inputs = inputs;
    _hasInputs = true;
    if (others) {
        _rebuild();
        emit changed();
    }
    // An invalid time clears the clock text.
    const QString clock = _inputs.now.isValid() ? KdsBoardLogic::formatLiveClock(_inputs.now) : QString();
    // The assignment must stay on the left of the `||`: the other way round, the first call would
    // skip it and announce a clock text that was never stored.
    if (assignIfDifferent(_clockText, clock) || firstInputs) {
        emit clockChanged();
    }
}

// Moves the clock without touching the buttons. The signal depends on the formatted text, so ticks
// that leave the text the same emit nothing. The time is kept in `_inputs` until the next
// `setInputs` replaces it with its own.
void KdsHeaderBarViewModel::setNow(const QDateTime& now) {
    _inputs.now = now;
    const QString clock = now.isValid() ? KdsBoardLogic::formatLiveClock(now) : QString();
    if (assignIfDifferent(_clockText, clock)) {
        emit clockChanged();
    }
}

void KdsHeaderBarViewModel::setDataAgeText(const QString& text) {
    if (assignIfDifferent(_dataAgeText, text)) {
        emit dataAgeChanged();
    }
}

// Rewrites every stored map from `_inputs` and emits nothing: callers store the inputs first and
// signal afterwards. The containers are cleared before filling, so it can run any number of times.
void KdsHeaderBarViewModel::_rebuild() {
    const KdsHeaderBarInputs& in = _inputs;
    const KdsSurfacePalette palette(in.lightMode);
    const int completed = in.completedTicketCount;
    // Either input is enough. With the flag set and a count of 0, recall is available while its
    // label reads "RAPPEL (0)".
    const bool hasCompleted = in.hasCompletedTickets || completed > 0;

    const int out = in.outOfStockCount;
    // With 2 articles out the label ends in "(2)", the icon changes to "block" and the button
    // fills with the danger colour; at 0 it is neutral and shows no number.
    _stockButton = labelledButton(QStringLiteral("kds_stock_86_button"), stockIcon(out),
                                  out == 0 ? tr("86 / Stock") : tr("86 / Stock (%1)").arg(out),
                                  tr("Déclarer un article en rupture cuisine (86)"), out > 0,
                                  KdsSurfacePalette::danger(), out > 0, palette);
    _soundButton = labelledButton(QStringLiteral("kds_sound_toggle"), soundIcon(in.soundEnabled), tr("SON"),
                                  in.soundEnabled ? tr("Son actif — appuyer pour couper")
                                                  : tr("Son coupé — appuyer pour activer"),
                                  in.soundEnabled, KdsSurfacePalette::accent(), false, palette);
    // Light mode is the "active" state, so the button is amber with dark ink there and neutral in
    // dark mode.
    _themeButton =
        labelledButton(QStringLiteral("kds_theme_toggle"), themeIcon(in.lightMode), themeLabel(in.lightMode),
                       in.lightMode ? tr("Passer en mode Cuisine Sombre") : tr("Passer en mode Bar Lumineux"),
                       in.lightMode, KdsSurfacePalette::attention(), false, palette);
    _recallButton = labelledButton(
        QStringLiteral("kds_recall_button"), QStringLiteral("history"), tr("RAPPEL (%1)").arg(completed),
        tr("Afficher les tickets servis pour rappel"), false, QColor(), true, palette);
    // Always built as active to get its amber; the `setEnabled` call below takes that away while
    // there is nothing to undo.
    _undoButton = labelledButton(QStringLiteral("kds_undo_last_button"), QStringLiteral("undo"),
                                 tr("ANNULER DERNIER"), tr("Rappeler le dernier ticket servi en 1 geste"),
                                 true, KdsSurfacePalette::attention(), false, palette);
    // An undo under way blocks a second one but leaves recall usable.
    setEnabled(_undoButton, hasCompleted && !in.undoInFlight, palette);
    setEnabled(_recallButton, hasCompleted, palette);
    _networkButton =
        labelledButton(QStringLiteral("kds_network_button"), QStringLiteral("lan"), tr("RÉSEAU"),
                       tr("État réseau LAN & Caisse Principale"), false, QColor(), false, palette);
    _statsButton =
        labelledButton(QStringLiteral("kds_stats_button"), QStringLiteral("insights"), tr("STATS"),
                       tr("Statistiques de service : temps et retards"), false, QColor(), false, palette);

    // The two icon buttons reuse the keys of their labelled counterparts, and the count moves from
    // the label to a badge. The recall one stays without a disabled look even with no completed
    // ticket.
    _compactStockButton = iconButton(QStringLiteral("kds_stock_86_button"), stockIcon(out), tr("86 / Stock"),
                                     out > 0, KdsSurfacePalette::danger(), out, palette);
    _compactRecallButton = iconButton(QStringLiteral("kds_recall_button"), QStringLiteral("history"),
                                      tr("RAPPEL (%1)").arg(completed), false, QColor(), completed, palette);

    // The same condition as for `_undoButton` above; change both together, or the row and the menu
    // disagree on whether undo is possible.
    const bool canUndo = hasCompleted && !in.undoInFlight;
    _entryByAction.clear();
    // The label is taken from the row button, so both show the same count.
    _entryByAction.insert(QStringLiteral("stock86"),
                          overflowEntry(QStringLiteral("stock86"), QStringLiteral("kds_menu_stock_86"),
                                        _stockButton.value(QStringLiteral("label")).toString(),
                                        stockIcon(out), KdsSurfacePalette::danger(), palette));
    // The state is spelled out in the label, as a menu entry has no fill to show it.
    _entryByAction.insert(
        QStringLiteral("sound"),
        overflowEntry(QStringLiteral("sound"), QStringLiteral("kds_menu_sound_toggle"),
                      in.soundEnabled ? tr("SON · Actif") : tr("SON · Coupé"), soundIcon(in.soundEnabled),
                      in.soundEnabled ? KdsSurfacePalette::accent() : palette.mutedInk(), palette));
    _entryByAction.insert(QStringLiteral("theme"),
                          overflowEntry(QStringLiteral("theme"), QStringLiteral("kds_menu_theme_toggle"),
                                        themeLabel(in.lightMode), themeIcon(in.lightMode),
                                        KdsSurfacePalette::attention(), palette));
    _entryByAction.insert(QStringLiteral("recall"),
                          overflowEntry(QStringLiteral("recall"), QStringLiteral("kds_menu_recall"),
                                        tr("RAPPEL (%1)").arg(completed), QStringLiteral("history"),
                                        palette.mainInk(), palette, hasCompleted));
    _entryByAction.insert(QStringLiteral("undoLast"),
                          overflowEntry(QStringLiteral("undoLast"), QStringLiteral("kds_menu_undo_last"),
                                        tr("ANNULER DERNIER"), QStringLiteral("undo"),
                                        KdsSurfacePalette::attention(), palette, canUndo));
    _entryByAction.insert(QStringLiteral("stats"),
                          overflowEntry(QStringLiteral("stats"), QStringLiteral("kds_menu_stats"),
                                        tr("STATS"), QStringLiteral("insights"), palette.mainInk(), palette));
    // Here the icon colour tells whether the connection is up, while the row's network button
    // stays neutral.
    _entryByAction.insert(
        QStringLiteral("network"),
        overflowEntry(QStringLiteral("network"), QStringLiteral("kds_menu_network"), tr("RÉSEAU"),
                      QStringLiteral("lan"),
                      connected() ? KdsSurfacePalette::connected() : KdsSurfacePalette::danger(), palette));
    // The phone's menu: what its two icon buttons leave out.
    _overflowEntries.clear();
    // The same five, in the same order, as `overflowEntriesFor(2)` returns; an action added to
    // `kRowOrder` must be added here by hand.
    for (const char* action : {"sound", "theme", "undoLast", "stats", "network"}) {
        _overflowEntries.append(_entryByAction.value(QString::fromLatin1(action)));
    }

    _stationPills.clear();
    // There is one pill per tab in the order of `tabs`, and a station without an entry in the
    // counts shows 0.
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        _stationPills.append(stationPill(tab, in.stationCounts.value(tab.station, 0),
                                         tab.station == in.selectedStation, in.lightMode, palette));
    }
}

QColor KdsHeaderBarViewModel::dotColor() const {
    return connected() ? KdsSurfacePalette::connected() : KdsSurfacePalette::danger();
}

QString KdsHeaderBarViewModel::brandText() const {
    return QStringLiteral("VELTA KDS · ") + _inputs.storeName;
}

QString KdsHeaderBarViewModel::compactBrandText() const {
    return QStringLiteral("KDS · ") + _inputs.storeName;
}

// Read on demand from the inputs, like the other colours below, so a theme or count change needs
// only the `changed` signal. The badge has the accent from the first active ticket on and goes
// neutral at 0.
QColor KdsHeaderBarViewModel::ticketBadgeFill() const {
    return _inputs.activeTicketCount > 0 ? KdsSurfacePalette::accent()
                                         : KdsSurfacePalette(_inputs.lightMode).neutralChip();
}

QColor KdsHeaderBarViewModel::ticketBadgeInk() const {
    return _inputs.activeTicketCount > 0 ? QColor(Qt::white)
                                         : KdsSurfacePalette(_inputs.lightMode).secondaryInk();
}

QColor KdsHeaderBarViewModel::topRowColor() const {
    return _inputs.lightMode ? QColor(Qt::white) : rgba(0xFF121721);
}

QColor KdsHeaderBarViewModel::stationRowColor() const {
    return _inputs.lightMode ? rgba(0xFFECEFF4) : rgba(0xFF10151E);
}

QString KdsHeaderBarViewModel::overflowTooltip() {
    return tr("Plus d'options");
}

} // namespace velta

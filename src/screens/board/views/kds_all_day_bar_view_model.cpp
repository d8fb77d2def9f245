/*
 * Turns the station's list of dishes still to produce into ready-to-draw values: chip maps with
 * texts and colours, a line for the empty bar, titles and sizes. The setters drop equal input and
 * emit `changed` once the new state is complete; a new list, station or theme also passes through
 * `_rebuildChips`, because the chips store resolved colours. The empty text, the titles and the
 * band colours are worked out when read, so they need nothing but the signal. Sizes stand apart
 * from this state: `layout` depends on its two arguments alone.
 */
#include "screens/board/views/kds_all_day_bar_view_model.h"

#include "core/utils/counted_text.h"
#include "ui/kds_surface_palette.h"
#include "ui/velta_language.h"

#include <utility>

namespace velta {

namespace {

// A dish the station has at least this many portions of is called out in amber.
constexpr double kHotQuantity = 3.0;

} // namespace

// The keys are spelled by hand, so a field added to the struct reaches QML only once it has a line
// here.
QVariantMap KdsAllDayBarLayout::toVariantMap() const {
    return QVariantMap{
        {QStringLiteral("isShort"), isShort},
        {QStringLiteral("compact"), compact},
        {QStringLiteral("barHeight"), barHeight},
        {QStringLiteral("sidePadding"), sidePadding},
        {QStringLiteral("titleHeight"), titleHeight},
        {QStringLiteral("compactBadgeWidth"), compactBadgeWidth},
        {QStringLiteral("compactBadgeHeight"), compactBadgeHeight},
        {QStringLiteral("ruleGap"), ruleGap},
        {QStringLiteral("ruleHeight"), ruleHeight},
        {QStringLiteral("chipHeight"), chipHeight},
        {QStringLiteral("quantityBoxHeight"), quantityBoxHeight},
        {QStringLiteral("quantityFontSize"), quantityFontSize},
    };
}

KdsAllDayBarViewModel::KdsAllDayBarViewModel(QObject* parent)
    : QObject(parent) {
    // Another language: the title and the empty text are read again (the chips are the register's).
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this, &KdsAllDayBarViewModel::changed);
}

// `compact` and `ruleGap` follow the bar's width, all the rest the window height. A bar 800 wide
// in a window 480 high is short but not compact: height 42, chips 32, rule gap 10. Exactly 500
// high or 600 wide counts as the larger size.
KdsAllDayBarLayout KdsAllDayBarViewModel::layout(qreal width, qreal windowHeight) {
    KdsAllDayBarLayout l;
    l.isShort = windowHeight < 500;
    l.compact = width < 600;
    l.barHeight = l.isShort ? 42 : 52;
    l.sidePadding = l.isShort ? 10 : 12;
    l.titleHeight = l.isShort ? 32 : 36;
    l.compactBadgeWidth = l.isShort ? 34 : 38;
    l.compactBadgeHeight = l.isShort ? 32 : 38;
    l.ruleGap = l.compact ? 8 : 10;
    l.ruleHeight = l.isShort ? 20 : 26;
    l.chipHeight = l.isShort ? 32 : 38;
    l.quantityBoxHeight = l.isShort ? 24 : 28;
    l.quantityFontSize = l.isShort ? 13.5 : 15;
    return l;
}

QVariantMap KdsAllDayBarViewModel::layoutFor(qreal width, qreal windowHeight) const {
    return layout(width, windowHeight).toVariantMap();
}

void KdsAllDayBarViewModel::setItems(QList<AllDayProductionItem> items, KitchenStation station) {
    if (items == _items && station == _station) {
        return;
    }
    // The comparison above has to come before this move, which leaves `items` unusable.
    _items = std::move(items);
    _station = station;
    // Rebuilt before the signal, since whoever handles `changed` reads `chips` straight away.
    _rebuildChips();
    emit changed();
}

void KdsAllDayBarViewModel::setReadyTicketCount(int count) {
    if (count == _readyTicketCount) {
        return;
    }
    // No chip depends on this count, so the signal is enough for `emptyText` to be read again.
    _readyTicketCount = count;
    emit changed();
}

void KdsAllDayBarViewModel::setLight(bool isLight) {
    if (isLight == _isLight) {
        return;
    }
    _isLight = isLight;
    _rebuildChips();
    emit changed();
}

void KdsAllDayBarViewModel::_rebuildChips() {
    const KdsSurfacePalette palette(_isLight);
    QVariantList chips;
    chips.reserve(_items.size());
    for (const AllDayProductionItem& item : std::as_const(_items)) {
        // Tested on the raw quantity, not on its formatted text: 3 is already hot, 2.5 is not.
        const bool hot = item.quantity >= kHotQuantity;
        const QString quantity = KdsBoardLogic::formatQuantity(item.quantity);
        chips.append(QVariantMap{
            {QStringLiteral("label"), item.label},
            {QStringLiteral("quantityText"), quantity},
            {QStringLiteral("hot"), hot},
            {QStringLiteral("border"), hot ? KdsSurfacePalette::attention() : palette.strongLine()},
            {QStringLiteral("borderWidth"), hot ? 1.4 : 1.0},
            {QStringLiteral("quantityFill"), hot ? KdsSurfacePalette::attention() : palette.neutralChip()},
            {QStringLiteral("quantityInk"), hot ? QColor::fromRgba(0xFF0F172A) : palette.mainInk()},
            {QStringLiteral("accessibleName"), quantity + u' ' + item.label},
        });
    }
    // Replaced in one go, so `chips` keeps its old value until the new list is full.
    _chips = chips;
}

QString KdsAllDayBarViewModel::emptyText() const {
    if (_readyTicketCount == 0) {
        return tr("Aucun plat à lancer sur ce poste");
    }
    const QString counted =
        countedText("velta::KdsAllDayBarViewModel",
                    QT_TRANSLATE_N_NOOP("velta::KdsAllDayBarViewModel",
                                        "Aucune cuisson en attente · %n ticket(s) prêt(s) au passe"),
                    _readyTicketCount);
    // When no counted text comes back, the French wording stands in with its "(s)" forms: 2
    // tickets give "2 ticket(s) prêt(s) au passe".
    return counted.isEmpty() ? QStringLiteral("Aucune cuisson en attente · %1 ticket(s) prêt(s) au passe")
                                   .arg(_readyTicketCount)
                             : counted;
}

QString KdsAllDayBarViewModel::titleText() {
    return tr("À PRODUIRE");
}

QString KdsAllDayBarViewModel::compactTitle() {
    return tr("À produire");
}

QColor KdsAllDayBarViewModel::bandColor() const {
    return _isLight ? QColor::fromRgba(0xFFE7ECF3) : QColor::fromRgba(0xFF141B26);
}

QColor KdsAllDayBarViewModel::titleBadgeFill() const {
    return _isLight ? QColor::fromRgba(0xFF0F172A) : QColor::fromRgba(0xFF1F2937);
}

QColor KdsAllDayBarViewModel::flameColor() {
    return KdsSurfacePalette::attention();
}

} // namespace velta

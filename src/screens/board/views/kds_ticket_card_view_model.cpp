/*
 * Turns one kitchen ticket and its display inputs into finished colours, texts and variant maps,
 * so that the view only has to draw them. The results fall into three groups with a signal each:
 * the frame and texts behind changed(), the dish lines behind sectionsChanged() and the running
 * time behind timerChanged(). update() compares the new inputs with the stored ones, stores them,
 * recomputes just the groups that may differ and then emits. setNow() is the cheap path for clock
 * ticks and goes through update() only when the urgency level moves. The compute methods read the
 * stored inputs and level, so both must be set before they run.
 */
#include "screens/board/views/kds_ticket_card_view_model.h"

#include "core/utils/counted_text.h"
#include "rules/kds_allergen.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "rules/kds_urgency.h"
#include "ui/kds_surface_palette.h"
#include "ui/velta_color_utils.h"
#include "ui/velta_language.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace velta {

namespace {

// fromRgba keeps the alpha held in the QRgb; the plain QColor(QRgb) constructor would ignore it
// and make the colour opaque.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// Dark ink for text on amber, the one light header and chip.
QColor darkInk() {
    return rgba(VeltaColorUtils::kDarkInk);
}

// A missing value and a blank one both come back as an empty string, so callers need only one
// isEmpty() test.
QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

// Served counts as ticked too, so a line keeps its tick when it moves on from ready.
bool isTicked(const KitchenOrderItem& line) {
    return line.status == KitchenStatus::ready || line.status == KitchenStatus::served;
}

// The quantity the chip shows: anything that is not a positive finite number is shown (and weighed) as 1.
double shownQuantity(double quantity) {
    // 0, -2, NaN and infinity all give 1, while 0.5 stays 0.5. The finite test is there for
    // infinity, which would pass the comparison with 0.
    return std::isfinite(quantity) && quantity > 0 ? quantity : 1.0;
}

// Must stay identical to the context literal repeated in the QT_TRANSLATE macros below: those mark
// the strings for extraction, this one looks them up. If the two differ, the lookup misses and the
// French source text is shown.
constexpr char kTextContext[] = "velta::KdsTicketCardViewModel";

// Stands in for tr() in the free functions here. The lookup happens at each call, so rebuilding
// the card after a language change is enough to get the new words.
QString text(const char* source) {
    return QCoreApplication::translate(kTextContext, source);
}

// The title is still the untranslated key; _computeSections passes it through text() when it
// builds the section.
struct CourseStyle {
    const char* title; // catalogue key, in French
    QColor bar;
};

// The main course leaves the switch for the final return, so a value outside the enumerators gets
// the same style. There is no default label, which lets the compiler warn when a new course is not
// handled.
CourseStyle courseStyleOf(CourseType course, const KdsSurfacePalette& palette) {
    switch (course) {
    case CourseType::drinks:
        return {QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "BOISSONS"), palette.courseBarDrinks()};
    case CourseType::starter:
        return {QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "ENTRÉE"), palette.courseBarStarter()};
    case CourseType::main:
        break;
    case CourseType::side:
        return {QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "ACCOMPAGNEMENT"),
                palette.courseBarSide()};
    case CourseType::dessert:
        return {QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "DESSERT"), palette.courseBarDessert()};
    }
    return {QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "PLAT"), palette.courseBarMain()};
}

// Fills in every key, with an empty key and transparent fill and border for a plain chip. The paid
// chip starts from this map and overwrites what differs, so the view can read the same keys on
// every chip.
QVariantMap metadataChip(const QString& icon, const QString& text, const QColor& color, bool emphasized,
                         bool tabular) {
    return QVariantMap{
        {QStringLiteral("kind"), QStringLiteral("plain")},
        {QStringLiteral("key"), QString()},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("text"), text},
        {QStringLiteral("color"), color},
        {QStringLiteral("emphasized"), emphasized},
        {QStringLiteral("tabular"), tabular},
        {QStringLiteral("fill"), QColor(Qt::transparent)},
        {QStringLiteral("border"), QColor(Qt::transparent)},
    };
}

// Classifies the text through matchAllergens and picks one of three looks. `ticked` really means
// dimmed: callers also pass true for modifiers that were taken off and for lines removed from the
// ticket.
QVariantMap modifierBadge(const QString& orderId, const QString& text, bool ticked,
                          const KdsSurfacePalette& palette) {
    QVariantMap badge{{QStringLiteral("text"), text}};
    const KdsAllergenKind kind = matchAllergens(text).kind;
    badge.insert(QStringLiteral("allergen"), kind == KdsAllergenKind::allergen);
    badge.insert(QStringLiteral("exclusion"), kind == KdsAllergenKind::exclusion);
    if (kind == KdsAllergenKind::allergen) {
        badge.insert(QStringLiteral("key"), QStringLiteral("kds_allergen_badge_") + orderId + u'_' + text);
        badge.insert(QStringLiteral("icon"), QStringLiteral("warning"));
        badge.insert(QStringLiteral("fill"),
                     ticked ? palette.tickedAllergenFill() : KdsSurfacePalette::danger());
        // The border stays the same when the line is ticked; only the fill and the ink are toned
        // down, so an allergen can still be told from other badges on a finished dish.
        badge.insert(QStringLiteral("border"), KdsSurfacePalette::dangerBorder());
        badge.insert(QStringLiteral("borderWidth"), 1.2);
        badge.insert(QStringLiteral("ink"), ticked ? palette.tickedAllergenInk() : QColor(Qt::white));
    } else if (kind == KdsAllergenKind::exclusion) {
        // Something left off the plate, not a health risk: outlined, so that the red stays for allergens.
        badge.insert(QStringLiteral("key"), QStringLiteral("kds_exclusion_badge_") + orderId + u'_' + text);
        badge.insert(QStringLiteral("icon"), QStringLiteral("remove_circle_outline"));
        badge.insert(QStringLiteral("fill"), ticked ? palette.band() : palette.exclusionFill());
        badge.insert(QStringLiteral("border"), palette.exclusionBorder());
        badge.insert(QStringLiteral("borderWidth"), 2.0);
        badge.insert(QStringLiteral("ink"), ticked ? palette.doneInk() : palette.exclusionInk());
    } else {
        badge.insert(QStringLiteral("key"), QString());
        badge.insert(QStringLiteral("icon"), QString());
        badge.insert(QStringLiteral("fill"), ticked ? palette.band() : palette.modifierBg());
        badge.insert(QStringLiteral("border"), ticked ? palette.line() : palette.modifierBorder());
        badge.insert(QStringLiteral("borderWidth"), 1.0);
        badge.insert(QStringLiteral("ink"), ticked ? palette.doneInk() : palette.modifierInk());
    }
    return badge;
}

// A note as words, each marked plain, allergen or exclusion, so that the view lays them out as plain
// texts (a note is typed by a waiter and never read as markup) and picks out only the words that matter.
QVariantList noteRuns(const QString& note, const QList<KdsAllergenSpan>& spans) {
    // Finds the strongest kind among the spans that touch the word, both taken as half-open
    // ranges. A word at 4 to 9 and a span starting at 8 with length 3 overlap, since 8 < 9 and 11
    // > 4; a span starting at 9 does not.
    const auto kindOf = [&spans](qsizetype start, qsizetype end) {
        KdsAllergenKind kind = KdsAllergenKind::none;
        for (const KdsAllergenSpan& span : spans) {
            if (span.start < end && span.start + span.length > start) {
                // std::max compares the enumerators by value, so the order in which
                // KdsAllergenKind declares its kinds decides which one wins when several spans
                // touch a word.
                kind = std::max(kind, span.kind);
            }
        }
        return kind;
    };
    QVariantList runs;
    qsizetype at = 0;
    // Each pass skips white space, then takes one word. "sans noix " gives the ranges 0 to 4 and 5
    // to 9. Spaces and line breaks are not kept in the runs, so the view has to put the gaps back
    // itself.
    while (at < note.size()) {
        while (at < note.size() && note.at(at).isSpace()) {
            ++at;
        }
        const qsizetype start = at;
        while (at < note.size() && !note.at(at).isSpace()) {
            ++at;
        }
        // Reached when only trailing white space was left: the last pass finds no word, and
        // without this an empty run would be added.
        if (at == start) {
            break;
        }
        const KdsAllergenKind kind = kindOf(start, at);
        runs.append(QVariantMap{
            {QStringLiteral("text"), note.mid(start, at - start)},
            {QStringLiteral("kind"), kind == KdsAllergenKind::allergen    ? QStringLiteral("allergen")
                                     : kind == KdsAllergenKind::exclusion ? QStringLiteral("exclusion")
                                                                          : QStringLiteral("plain")},
        });
    }
    return runs;
}

struct NoteLook {
    bool allergen = false; // the note names an allergen
    bool banner = false;   // shown as one red box
    QVariantList runs;
};

// The spans from matchAllergens are offsets into this exact string, so the same note must go to
// both the match and noteRuns; trimming it in between would shift the highlighted words.
NoteLook noteLookOf(const QString& note) {
    if (note.isEmpty()) {
        return {};
    }
    const KdsAllergenMatch match = matchAllergens(note);
    NoteLook look;
    look.allergen = match.kind == KdsAllergenKind::allergen;
    // Only a short allergen note becomes a single red box. A longer one still has `allergen` set,
    // but relies on its marked words in `runs`.
    look.banner = look.allergen && note.size() <= kKdsAllergenBannerMaxChars;
    look.runs = noteRuns(note, match.spans);
    return look;
}

// "4 couv.": French abbreviates without agreeing; a catalogue gives the language's own plural forms.
QString guestsText(int guests) {
    // When countedText gives nothing back, the French wording is built by hand, so 4 guests still
    // read "4 couv.".
    const QString counted =
        countedText(kTextContext, QT_TRANSLATE_N_NOOP("velta::KdsTicketCardViewModel", "%n couv."), guests);
    return counted.isEmpty() ? QString::number(guests) + QStringLiteral(" couv.") : counted;
}

// Same fallback as guestsText: an empty result for 3 hidden lines becomes "+3 lignes".
QString hiddenLinesTextFor(int hidden) {
    const QString counted =
        countedText(kTextContext, QT_TRANSLATE_N_NOOP("velta::KdsTicketCardViewModel", "+%n lignes"), hidden);
    return counted.isEmpty() ? QStringLiteral("+") + QString::number(hidden) + QStringLiteral(" lignes")
                             : counted;
}

// How a line changed since the station first saw it, as the row shows it.
enum class RowChange { none, added, modified, removed };

// The mark is borrowed from the inputs' lineMarks and is read only while the row is being built.
// Removed lines are passed with a null mark, because `removed` already says everything about them.
struct RowFacts {
    const KdsLineMark* mark = nullptr; // null: unchanged, or nothing to compare with
    bool removed = false;              // a line gone since first seen, kept struck through
};

// Of the three real changes only "modified" has a light fill, which is why dishRow pairs it with
// dark ink and the others with white.
QColor changeFillFor(RowChange change) {
    switch (change) {
    case RowChange::added:
        return KdsSurfacePalette::ready();
    case RowChange::modified:
        return KdsSurfacePalette::attention();
    case RowChange::removed:
        return KdsSurfacePalette::danger();
    case RowChange::none:
        break;
    }
    return QColor(Qt::transparent);
}

QString changeTextFor(RowChange change) {
    switch (change) {
    case RowChange::added:
        return text(QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "NOUVEAU"));
    case RowChange::modified:
        return text(QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "MODIFIÉ"));
    case RowChange::removed:
        return text(QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "SUPPRIMÉ"));
    case RowChange::none:
        break;
    }
    return {};
}

// Builds the badges of the modifiers still on the line, then those of the modifiers taken off. A
// null mark gives plain badges with nothing marked as changed.
QVariantList modifierBadges(const QString& orderId, const KitchenOrderItem& line, bool dimmed,
                            const KdsLineMark* mark, const KdsSurfacePalette& palette) {
    // A working copy, used up as badges are matched, so that repeated modifiers are counted
    // properly. With "sauce" twice on the line and once in the added list, only the first badge is
    // marked as changed.
    QStringList added = mark != nullptr ? mark->addedModifiers : QStringList();
    QVariantList modifiers;
    for (const QString& raw : line.modifiers) {
        const QString text = raw.trimmed();
        if (text.isEmpty()) {
            continue;
        }
        QVariantMap badge = modifierBadge(orderId, text, dimmed, palette);
        // An exact comparison with the trimmed text, letter case included, so the mark has to hold
        // its modifiers in trimmed form to be found here.
        const qsizetype at = added.indexOf(text);
        badge.insert(QStringLiteral("changed"), at >= 0);
        badge.insert(QStringLiteral("struck"), false);
        if (at >= 0) {
            added.removeAt(at);
            // Overwrites the border set by modifierBadge; the allergen or exclusion fill, icon and
            // ink stay, so a newly added allergen shows both facts.
            badge.insert(QStringLiteral("border"), KdsSurfacePalette::attention());
            badge.insert(QStringLiteral("borderWidth"), 2.5);
        }
        modifiers.append(badge);
    }
    // What the waiter took off stays readable, struck through, so that the cook undoes it on the plate.
    if (mark != nullptr) {
        for (const QString& text : mark->removedModifiers) {
            QVariantMap badge = modifierBadge(orderId, text, true, palette);
            // modifierBadge gives allergens and exclusions a key made of the order and the text.
            // It is cleared here so that a struck badge cannot share its key with a live badge of
            // the same text.
            badge.insert(QStringLiteral("key"), QString());
            badge.insert(QStringLiteral("changed"), true);
            badge.insert(QStringLiteral("struck"), true);
            badge.insert(QStringLiteral("border"), KdsSurfacePalette::attention());
            badge.insert(QStringLiteral("borderWidth"), 2.5);
            modifiers.append(badge);
        }
    }
    return modifiers;
}

// Flattens one line into the map the row is drawn from. Three independent hints can show at once:
// the quantity chip for a new count, the change label for added, modified or removed, and the note
// or badge marks for the detail.
QVariantMap dishRow(const KitchenOrder& order, const KitchenOrderItem& line, bool ruleAbove,
                    const KdsTicketCardInputs& inputs, const KdsSurfacePalette& palette, RowFacts facts) {
    const bool removed = facts.removed;
    const KdsLineMark* mark = facts.mark;
    // A removed line is never ticked, even if it was ready when it left the ticket, so it keeps
    // the red label rather than the ink of a finished dish.
    const bool ticked = !removed && isTicked(line);
    const bool dimmed = ticked || removed;
    const double quantity = shownQuantity(line.quantity);
    const bool quantityChanged = mark != nullptr && mark->previousQuantity.has_value();
    QColor quantityFill = palette.neutralChip();
    QColor quantityInk = palette.mainInk();
    if (dimmed) {
        quantityFill = palette.band();
        quantityInk = removed ? KdsSurfacePalette::danger() : palette.doneInk();
    } else if (quantity > 1.005 || quantityChanged) { // multiples and changed counts stand out
        // The margin of 0.005 lets a count that is 1 but for rounding stay neutral: 1.004 does,
        // 1.01 and 2 do not. A changed count stands out whatever its value, so going from 2 down
        // to 1 is highlighted as well.
        quantityFill = KdsSurfacePalette::attention();
        quantityInk = darkInk();
    }
    QString quantityText = KdsBoardLogic::formatQuantity(line.quantity);
    // chopped(1) cuts exactly one character, so this depends on formatQuantity ending in the
    // single "×". Both values go into one arg() call, which fills the two places together instead
    // of searching the first result again.
    if (quantityChanged) {
        // "2 → 3": the two counts without the "×" each would carry alone.
        const auto bare = [](double value) { return KdsBoardLogic::formatQuantity(value).chopped(1); };
        // A pattern, so that a right-to-left language can point its arrow the way it reads.
        quantityText = text(QT_TRANSLATE_NOOP("velta::KdsTicketCardViewModel", "%1 → %2"))
                           .arg(bare(*mark->previousQuantity), bare(line.quantity));
    }

    // One label at most, the first that fits: removed, then added, then modified. quantityChanged
    // is not consulted, since a new count already shows in the quantity chip.
    RowChange change = RowChange::none;
    if (removed) {
        change = RowChange::removed;
    } else if (mark != nullptr && mark->added) {
        change = RowChange::added;
    } else if (mark != nullptr && mark->modifiersOrNoteChanged()) {
        change = RowChange::modified;
    }

    QString note = trimmedOrEmpty(line.notes);
    bool noteStruck = false;
    const bool noteChanged = mark != nullptr && mark->noteChanged;
    // Only a note that is now empty brings the old one back. "sans sel" changed to nothing shows
    // "sans sel" struck through, while "sans sel" changed to "bien cuit" shows the new note alone.
    if (noteChanged && note.isEmpty() && mark->previousNote) {
        note = *mark->previousNote; // a note taken off: shown struck through
        noteStruck = true;
    }
    // A note taken off is shown struck through as it was, with nothing picked out.
    const NoteLook noteLook = noteStruck ? NoteLook{false, false, noteRuns(note, {})} : noteLookOf(note);
    const bool noteIsAllergen = noteLook.allergen;
    QColor noteColor = dimmed ? palette.doneInk() : palette.mutedInk();
    // A changed note returns to full ink even on a ticked line, because the change may concern a
    // dish the cook considers finished.
    if (noteChanged && !removed) {
        noteColor = palette.mainInk();
    }
    QColor labelColor = ticked ? palette.doneInk() : palette.mainInk();
    if (removed) {
        labelColor = KdsSurfacePalette::danger();
    }
    // The separate prefix keeps a removed line's key apart from that of a current line, should
    // both carry the same id.
    const QString rowKey =
        (removed ? QStringLiteral("kds_dish_row_removed_") : QStringLiteral("kds_dish_row_")) + order.id +
        u'_' + line.id;

    return QVariantMap{
        {QStringLiteral("itemId"), line.id},
        {QStringLiteral("rowKey"), rowKey},
        {QStringLiteral("checkKey"), removed ? QString() : QStringLiteral("kds_item_check_") + line.id},
        {QStringLiteral("noteAllergenKey"),
         noteIsAllergen ? QStringLiteral("kds_item_note_allergen_") + order.id + u'_' + line.id : QString()},
        {QStringLiteral("label"), line.productLabel},
        {QStringLiteral("labelColor"), labelColor},
        {QStringLiteral("ticked"), ticked},
        {QStringLiteral("removed"), removed},
        {QStringLiteral("tappable"), !removed},
        {QStringLiteral("busy"), !removed && inputs.busyItemKeys.contains(order.id + u':' + line.id)},
        {QStringLiteral("quantityText"), quantityText},
        {QStringLiteral("quantityChanged"), quantityChanged},
        {QStringLiteral("quantityFill"), quantityFill},
        {QStringLiteral("quantityInk"), quantityInk},
        {QStringLiteral("stationTag"),
         inputs.showStationTags ? KdsStationTab::shortLabelFor(line.station).toUpper() : QString()},
        {QStringLiteral("modifiers"),
         modifierBadges(order.id, line, dimmed, removed ? nullptr : mark, palette)},
        {QStringLiteral("noteText"), note},
        {QStringLiteral("noteIsAllergen"), noteIsAllergen},
        {QStringLiteral("noteAsBanner"), noteLook.banner},
        {QStringLiteral("noteRuns"), noteLook.runs},
        {QStringLiteral("noteChanged"), noteChanged && !removed},
        {QStringLiteral("noteStruck"), noteStruck},
        {QStringLiteral("noteColor"), noteColor},
        {QStringLiteral("noteBannerFill"),
         VeltaColorUtils::withAlpha(KdsSurfacePalette::danger(), dimmed ? 0.5 : 1.0)},
        {QStringLiteral("changeText"), changeTextFor(change)},
        {QStringLiteral("changeKey"), change == RowChange::none
                                          ? QString()
                                          : QStringLiteral("kds_line_change_") + order.id + u'_' + line.id},
        {QStringLiteral("changeFill"), changeFillFor(change)},
        {QStringLiteral("changeInk"), change == RowChange::modified ? darkInk() : QColor(Qt::white)},
        {QStringLiteral("ruleAbove"), ruleAbove},
    };
}

// The mark of each shown line: the board hands one per line of the ticket, the card shows the station's
// lines grouped by course, so each shown line finds its own mark by its place among equal lines.
class LineMarkLookup {
public:
    LineMarkLookup(const QList<KitchenOrderItem>& items, const QList<KdsLineMark>& marks)
        : _items(items)
        , _marks(marks)
        , _used(items.size(), false) {}

    // Finds the first unused line equal to the given one and uses it up, so call it once per drawn
    // line. For items A, B, A the first A gets mark 0 and the next A gets mark 2. Lists of
    // different lengths cannot be paired by index, so the whole card then goes without marks. A
    // null result means no change or no match.
    const KdsLineMark* take(const KitchenOrderItem& line) {
        if (_marks.size() != _items.size()) {
            return nullptr;
        }
        for (qsizetype i = 0; i < _items.size(); ++i) {
            if (!_used.at(i) && _items.at(i) == line) {
                // Set even when the mark turns out to be empty; otherwise the next equal line
                // would stop here again and miss its own mark.
                _used[i] = true;
                return _marks.at(i).any() ? &_marks.at(i) : nullptr;
            }
        }
        return nullptr;
    }

private:
    // References, not copies: both lists must outlive the lookup and stay unchanged meanwhile, as
    // take() returns pointers into the marks. _computeSections meets this by using the lists of
    // the stored inputs within one call.
    const QList<KitchenOrderItem>& _items;
    const QList<KdsLineMark>& _marks;
    QList<bool> _used;
};

} // namespace

// The card is the receiver of the connection, so Qt drops it when the card is destroyed.
KdsTicketCardViewModel::KdsTicketCardViewModel(QObject* parent)
    : QObject(parent) {
    // Another language: every word of the card is written again from the same inputs.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this, &KdsTicketCardViewModel::_retranslate);
}

// Emits without comparing, as a new language may touch any text. Both computations finish before
// the first signal, so a listener does not read a card half in each language.
void KdsTicketCardViewModel::_retranslate() {
    if (!_hasInputs) {
        return;
    }
    _computeFrame();
    _computeContent();
    emit changed();
    emit sectionsChanged();
}

QString KdsTicketCardViewModel::pendingWriteText() {
    return tr("en attente d'envoi");
}

// The palette affects only the fill: label, next status and icon are the same as in the
// two-argument form.
KdsBumpActionSpec KdsTicketCardViewModel::_resolveBumpAction(const KitchenOrder& projectedOrder) {
    return _resolveBumpAction(projectedOrder, KdsSurfacePalette::dark());
}

// Maps the ticket's state to the single next step of the large button. A void notice comes first,
// whatever its status, and is acknowledged by going to served. Otherwise held goes to preparing
// and ready goes to served; any other status goes to ready, so a pending ticket gets there in one
// press without passing through preparing.
KdsBumpActionSpec KdsTicketCardViewModel::_resolveBumpAction(const KitchenOrder& projectedOrder,
                                                             const KdsSurfacePalette& palette) {
    if (projectedOrder.isVoidNotice) {
        return {tr("ACQUITTER"), KitchenStatus::served, palette.bumpAcknowledgeFill(),
                QStringLiteral("done_all")};
    }
    switch (projectedOrder.status) {
    case KitchenStatus::held:
        return {tr("LANCER SUITE"), KitchenStatus::preparing, palette.bumpNextCourseFill(),
                QStringLiteral("play_arrow")};
    case KitchenStatus::ready:
        return {tr("SERVI"), KitchenStatus::served, palette.bumpServedFill(), QStringLiteral("room_service")};
    case KitchenStatus::pending:
    case KitchenStatus::preparing:
    case KitchenStatus::served:
    case KitchenStatus::cancelled:
        break;
    }
    return {tr("PRÊT AU PASSE"), KitchenStatus::ready, palette.bumpReadyFill(),
            QStringLiteral("check_circle")};
}

// Works from the inputs alone, without reading the card's state. It has to agree with
// _computeFrame, which sets the callout word: a level that gets a word there needs its height
// here, and one without a word must stay normal or an empty row is reserved.
qreal KdsTicketCardViewModel::headerCalloutRowHeight(const KdsTicketCardInputs& inputs) {
    const KitchenOrder& order = inputs.order;
    const KdsUrgencyLevel level =
        resolveKdsUrgency(order, inputs.now, inputs.urgentMinutes, inputs.warningMinutes);
    const bool ready = !order.isVoidNotice && order.status == KitchenStatus::ready;
    const bool hasWord = ready || level != KdsUrgencyLevel::normal;
    return hasWord ? kHeaderCalloutRowHeight : 0;
}

// Returns whether the content inputs differed, not whether anything visible did: a tick that only
// changes the urgency level returns false even though changed() may be emitted.
bool KdsTicketCardViewModel::update(const KdsTicketCardInputs& inputs) {
    // A clock tick only moves the timer (and, at a minute boundary, maybe the urgency): everything else
    // is recomputed only when its own inputs differ.
    const bool firstUpdate = !_hasInputs;
    // The clock and the two minute thresholds are left out on purpose, as they act only through
    // the level and the timer. Any other input that _computeFrame or _computeContent reads must be
    // listed here, or a change to it would not reach the card.
    const bool contentInputsChanged =
        firstUpdate || inputs.order != _inputs.order || inputs.isLight != _inputs.isLight ||
        inputs.busy != _inputs.busy || inputs.highlighted != _inputs.highlighted ||
        inputs.showStationTags != _inputs.showStationTags || inputs.showPaidBadge != _inputs.showPaidBadge ||
        inputs.selectedStation != _inputs.selectedStation ||
        inputs.animationsAllowed != _inputs.animationsAllowed ||
        inputs.busyItemKeys != _inputs.busyItemKeys || inputs.lineMarks != _inputs.lineMarks ||
        inputs.removedLines != _inputs.removedLines || inputs.changedAt != _inputs.changedAt ||
        inputs.pendingWrite != _inputs.pendingWrite;
    const KdsUrgencyLevel level =
        resolveKdsUrgency(inputs.order, inputs.now, inputs.urgentMinutes, inputs.warningMinutes);
    const bool frameMayChange = contentInputsChanged || level != _level;

    QVariantList before;
    // Must be taken before the inputs and level are overwritten, because the property getters may
    // read them.
    if (frameMayChange && !firstUpdate) {
        before = _changedGroupValues();
    }
    _inputs = inputs;
    _hasInputs = true;
    _level = level;

    bool sectionsDiffer = firstUpdate;
    if (frameMayChange) {
        _computeFrame();
    }
    if (contentInputsChanged) {
        // Kept for the comparison after the rebuild. QVariantList shares its data, so this copy
        // costs little.
        const QVariantList previousSections = _sections;
        const QString previousHidden = _hiddenLinesText;
        _computeContent();
        sectionsDiffer =
            sectionsDiffer || previousSections != _sections || previousHidden != _hiddenLinesText;
    }
    // `before` is filled only when the frame may change and this is not the first update; the two
    // conditions keep an empty list from being compared.
    const bool changedAny = firstUpdate || (frameMayChange && before != _changedGroupValues());

    // Has to run before _elapsedText, whose start time may fall back on the moment recorded here.
    _followReadySince();
    const QString timer = _elapsedText();
    const bool timerDiffers = firstUpdate || timer != _timerText;
    _timerText = timer;

    // The signals come last, after all three groups are stored, so a slot that reads other
    // properties finds them up to date.
    if (changedAny) {
        emit changed();
    }
    if (sectionsDiffer) {
        emit sectionsChanged();
    }
    if (timerDiffers) {
        emit timerChanged();
    }
    return contentInputsChanged;
}

// While the level holds, only the timer is refreshed, and timerChanged() is emitted only if the
// formatted text differs. Calls before the first update() are ignored.
void KdsTicketCardViewModel::setNow(const QDateTime& now) {
    if (!_hasInputs) {
        return;
    }
    const KdsUrgencyLevel level =
        resolveKdsUrgency(_inputs.order, now, _inputs.urgentMinutes, _inputs.warningMinutes);
    if (level != _level) {
        // A threshold passed (once a minute at most): the frame follows the new level.
        KdsTicketCardInputs inputs = _inputs;
        // Changed on a copy, so that _inputs and _level keep their old values until update() has
        // taken its snapshot.
        inputs.now = now;
        (void)update(inputs);
        return;
    }
    // Stored first, since both calls below read the time from _inputs.
    _inputs.now = now;
    _followReadySince();
    const QString timer = _elapsedText();
    if (timer != _timerText) {
        _timerText = timer;
        emit timerChanged();
    }
}

// Remembers the first clock time at which the card was seen ready and forgets it when the ticket
// leaves that state. Ready at 12:05, taken back at 12:06 and ready again at 12:09 leaves 12:09,
// not 12:05.
void KdsTicketCardViewModel::_followReadySince() {
    if (!isReady()) {
        _seenReadyAt.reset();
    } else if (!_seenReadyAt) {
        _seenReadyAt = _inputs.now;
    }
}

// The timer has two meanings: the ticket's age while it cooks, and its waiting time once it is
// ready. With lines prepared at 12:03 and 12:07 the wait counts from 12:07. Only the selected
// station's lines count, and missing or invalid times are skipped.
QDateTime KdsTicketCardViewModel::_timerStart() const {
    if (!isReady()) {
        return _inputs.order.createdAt;
    }
    // The last of the station's lines to be marked ready made the ticket ready.
    QDateTime latest;
    for (const KitchenOrderItem& line :
         KdsBoardLogic::filterItemsForStation(_inputs.order, _inputs.selectedStation)) {
        if (line.preparedAt && line.preparedAt->isValid() &&
            (!latest.isValid() || *line.preparedAt > latest)) {
            latest = *line.preparedAt;
        }
    }
    if (latest.isValid()) {
        return latest;
    }
    // No line has a usable time, so the wait starts when this card first saw the ticket ready.
    // Using the current time as a last resort makes the timer start from zero.
    return _seenReadyAt ? *_seenReadyAt : _inputs.now;
}

QString KdsTicketCardViewModel::_elapsedText() const {
    return KdsBoardLogic::formatElapsedDuration(KdsBoardLogic::elapsedBetween(_timerStart(), _inputs.now));
}

// The result keeps a fixed order of properties, so two snapshots can be compared position by
// position.
QVariantList KdsTicketCardViewModel::_changedGroupValues() const {
    // Every property that notifies through changed(), read through the meta-object so that a property
    // added later is compared too.
    static const QList<int> indexes = [] {
        // Collected once and shared by all cards, which is sound because the meta-object belongs
        // to the class and not to an instance. Starting at propertyOffset() leaves out the
        // properties inherited from QObject.
        QList<int> found;
        const QMetaObject& meta = staticMetaObject;
        const QMetaMethod changedSignal = QMetaMethod::fromSignal(&KdsTicketCardViewModel::changed);
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            if (meta.property(i).notifySignal() == changedSignal) {
                found.append(i);
            }
        }
        return found;
    }();
    QVariantList values;
    values.reserve(indexes.size());
    for (const int index : indexes) {
        values.append(staticMetaObject.property(index).read(this));
    }
    return values;
}

// Sets the border, header, timer chip and callout from _inputs and _level. The header and chip
// take the colours of the urgency level first, and a ready ticket then overrides them.
void KdsTicketCardViewModel::_computeFrame() {
    const KdsSurfacePalette palette(_inputs.isLight);
    const KitchenOrder& order = _inputs.order;

    // The border tells the most important state.
    if (order.isVoidNotice) {
        _borderColor = KdsSurfacePalette::danger();
        _borderWidth = 2;
    } else if (_inputs.highlighted) {
        // Being highlighted outranks both ready and late: a late ticket that is highlighted gets
        // this border of width 2, not the red one of width 4.
        _borderColor = KdsSurfacePalette::attention();
        _borderWidth = 2;
    } else if (order.status == KitchenStatus::ready) {
        _borderColor = KdsSurfacePalette::ready();
        _borderWidth = 2;
    } else if (_level == KdsUrgencyLevel::critique) {
        // Heavy enough to tell a late card by its frame alone, whatever colours the cook sees.
        _borderColor = KdsSurfacePalette::danger();
        _borderWidth = 4;
    } else {
        _borderColor = palette.line();
        _borderWidth = 1.2;
    }

    _headerColor = palette.headerBarColor(_level);
    _titleColor = _level == KdsUrgencyLevel::attention ? darkInk() : QColor(Qt::white);
    _timerChipColor = palette.timerChipFill(_level);
    // Excluding ready tickets here means the ready branch below needs no reset: the inversion is
    // already off and the ink already white.
    _timerInverted = _level == KdsUrgencyLevel::critique && !isReady();
    _timerInk = _timerInverted ? KdsSurfacePalette::late() : QColor(Qt::white);
    if (_timerInverted) {
        _timerChipColor = palette.timerChipInvertedFill();
    }
    if (isReady()) {
        // Done cooking: the time it waits for the floor, in a colour no cooking state uses.
        _headerColor = KdsSurfacePalette::readyAtPass();
        _titleColor = QColor(Qt::white);
        _timerChipColor = palette.timerChipReadyFill();
        _headerCalloutText = tr("PRÊT AU PASSE");
        _headerCalloutIcon = QStringLiteral("room_service");
        // Returning here keeps the switch from replacing the callout, so a ticket that was late
        // and is now ready shows the ready word instead of "RETARD".
        return;
    }
    // Attention and late say so in a word and an icon too, not by colour alone.
    switch (_level) {
    case KdsUrgencyLevel::attention:
        _headerCalloutText = tr("ATTENTION");
        _headerCalloutIcon = QStringLiteral("schedule");
        break;
    case KdsUrgencyLevel::critique:
        _headerCalloutText = tr("RETARD");
        _headerCalloutIcon = QStringLiteral("alarm");
        break;
    case KdsUrgencyLevel::voidNotice:
        _headerCalloutText = tr("ANNULATION CUISINE");
        _headerCalloutIcon = QStringLiteral("warning");
        break;
    case KdsUrgencyLevel::held:
        _headerCalloutText = tr("EN ATTENTE SUITE");
        _headerCalloutIcon = QStringLiteral("pause");
        break;
    // The texts survive from the previous computation, so they must be cleared; otherwise a card
    // that returns to a normal level would keep its old word.
    default:
        _headerCalloutText.clear();
        _headerCalloutIcon.clear();
        break;
    }
}

// Nothing here depends on the clock or the urgency level, which is what lets update() skip it on a
// plain tick. A text that did depend on them would go stale.
void KdsTicketCardViewModel::_computeContent() {
    const KdsSurfacePalette palette(_inputs.isLight);
    const KitchenOrder& order = _inputs.order;

    if (order.isDineInCounter()) {
        // Without a usable number the order's id takes its place: id 42 gives "#42 · Sur place".
        const QString number = order.orderNumber.trimmed();
        // The number first: on a narrow card it is what the cook calls out.
        _title = tr("%1 · Sur place").arg(number.isEmpty() ? u'#' + order.id : number);
    } else {
        _title = KdsBoardLogic::formatOrderHeaderTitle(order);
    }

    // Metadata strip, in this order, each only when it has something to say.
    QVariantList chips;
    chips.append(metadataChip(KdsBoardLogic::channelIcon(order.orderType),
                              KdsBoardLogic::formatChannelLabel(order.orderType), palette.mainInk(), true,
                              false));
    if (order.guestCount > 0) {
        chips.append(metadataChip(QStringLiteral("group"), guestsText(order.guestCount),
                                  palette.secondaryInk(), false, true));
    }
    if (const QString server = order.serverName.trimmed(); !server.isEmpty()) {
        chips.append(metadataChip(QStringLiteral("person"), server, palette.secondaryInk(), false, false));
    }
    if (const QString tent = trimmedOrEmpty(order.tentNumber); !tent.isEmpty()) {
        chips.append(metadataChip(QStringLiteral("confirmation_number"), tr("Chevalet %1").arg(tent),
                                  palette.mainInk(), true, true));
    }
    if (const QString floor = trimmedOrEmpty(order.floorName); !floor.isEmpty()) {
        chips.append(metadataChip(QStringLiteral("layers"), floor, palette.mutedInk(), false, false));
    }
    // A void notice never shows the paid chip, even when the order was paid and the badge is
    // switched on.
    if (_inputs.showPaidBadge && order.isPaid && !order.isVoidNotice) {
        QVariantMap paid = metadataChip(QStringLiteral("check_circle"), tr("PAYÉ"), Qt::white, true, false);
        paid.insert(QStringLiteral("kind"), QStringLiteral("paid"));
        paid.insert(QStringLiteral("key"), QStringLiteral("kds_paid_badge_") + order.id);
        paid.insert(QStringLiteral("fill"), palette.paidFill());
        paid.insert(QStringLiteral("border"), palette.paidBorder());
        chips.append(paid);
    }
    // A ready ticket says so in its header ("PRÊT AU PASSE" with its wait), not in a chip here too.
    _metadataChips = chips;

    const QString reason = trimmedOrEmpty(order.voidReason);
    _voidReasonText = order.isVoidNotice && !reason.isEmpty() ? tr("MOTIF : %1").arg(reason) : QString();

    _noteText = trimmedOrEmpty(order.generalNotes);
    const NoteLook note = noteLookOf(_noteText);
    _noteIsAllergen = note.allergen;
    _noteAsBanner = note.banner;
    _noteRuns = note.runs;

    // Must come before the empty-body text, which is chosen by whether any section was built.
    _computeSections();
    if (!_sections.isEmpty()) {
        _bodyEmptyText.clear();
    } else {
        _bodyEmptyText = order.isVoidNotice ? tr("Commande annulée — stoppez la préparation.")
                                            : tr("Aucun plat détaillé sur ce ticket.");
    }

    _bump = _resolveBumpAction(order, palette);
}

void KdsTicketCardViewModel::_computeSections() {
    const KdsSurfacePalette palette(_inputs.isLight);
    const KitchenOrder& order = _inputs.order;
    // The station's lines by course, in service order; within a course the lines still on the ticket,
    // then those removed since the station first saw it.
    const QList<KitchenOrderItem> current =
        KdsBoardLogic::filterItemsForStation(order, _inputs.selectedStation);
    const QList<KitchenOrderItem>& removed = _inputs.removedLines;
    // The joined list serves only to get the courses in order, including a course whose lines were
    // all removed. The two separate groupings below supply the lines, so that current ones come
    // before removed ones. The joining works on a copy and leaves `current` untouched.
    const QList<CourseItemGroup> courses = KdsBoardLogic::groupItemsByCourse(QList(current) << removed);
    const QList<CourseItemGroup> currentGroups = KdsBoardLogic::groupItemsByCourse(current);
    const QList<CourseItemGroup> removedGroups = KdsBoardLogic::groupItemsByCourse(removed);
    const auto itemsOf = [](const QList<CourseItemGroup>& groups, CourseType course) {
        for (const CourseItemGroup& group : groups) {
            if (group.course == course) {
                return group.items;
            }
        }
        return QList<KitchenOrderItem>();
    };

    // Built on all the lines of the ticket, not on the station's, because lineMarks has one entry
    // for each line of the whole order.
    LineMarkLookup marks(order.items, _inputs.lineMarks);
    QVariantList sections;
    sections.reserve(courses.size());
    // Removed lines count as well: they take up room on the card and use the same line limit.
    const qsizetype total = current.size() + removed.size();
    qsizetype drawn = 0;
    for (const CourseItemGroup& group : courses) {
        // Checked before the section is built, so that a course with no room left does not appear
        // as a title without lines. If the limit were 10, courses of 6, 3 and 4 lines would show
        // 6, 3 and 1, and 3 lines would be reported as hidden.
        if (drawn >= kKdsCardLineLimit) {
            break;
        }
        QVariantList lines;
        for (const KitchenOrderItem& line : itemsOf(currentGroups, group.course)) {
            if (drawn >= kKdsCardLineLimit) {
                break;
            }
            // The rule separates rows, so the first row of a course has none. take() uses up a
            // mark, and calling it here once per drawn line keeps equal lines matched to their own
            // marks.
            lines.append(dishRow(order, line, !lines.isEmpty(), _inputs, palette, {marks.take(line), false}));
            ++drawn;
        }
        for (const KitchenOrderItem& line : itemsOf(removedGroups, group.course)) {
            if (drawn >= kKdsCardLineLimit) {
                break;
            }
            // `lines` already holds the current rows of the course, so the first removed row gets
            // a rule whenever something stands above it.
            lines.append(dishRow(order, line, !lines.isEmpty(), _inputs, palette, {nullptr, true}));
            ++drawn;
        }
        const CourseStyle style = courseStyleOf(group.course, palette);
        sections.append(QVariantMap{
            {QStringLiteral("course"), name(group.course)},
            {QStringLiteral("title"), text(style.title)},
            {QStringLiteral("barColor"), style.bar},
            {QStringLiteral("lines"), lines},
        });
    }
    _sections = sections;
    // Empty when everything fits, so the view can test the text alone to decide whether to show
    // it.
    _hiddenLinesText = total > drawn ? hiddenLinesTextFor(static_cast<int>(total - drawn)) : QString();
}

} // namespace velta

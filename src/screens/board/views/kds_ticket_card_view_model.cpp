#include "screens/board/views/kds_ticket_card_view_model.h"

#include "rules/kds_allergen.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "rules/kds_urgency.h"
#include "ui/kds_surface_palette.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariantMap>

#include <cmath>

namespace velta {

namespace {

QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Dark ink for text on amber, the one light header and chip.
QColor darkInk() {
    return rgba(0xFF0F172A);
}

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

bool isTicked(const KitchenOrderItem& line) {
    return line.status == KitchenStatus::ready || line.status == KitchenStatus::served;
}

// The quantity the chip shows: anything that is not a positive finite number is shown (and weighed) as 1.
double shownQuantity(double quantity) {
    return std::isfinite(quantity) && quantity > 0 ? quantity : 1.0;
}

QColor timerChipColorFor(KdsUrgencyLevel level) {
    switch (level) {
    case KdsUrgencyLevel::normal:
        return rgba(0xFF064E49);
    case KdsUrgencyLevel::attention:
        return rgba(0xFF0F172A);
    case KdsUrgencyLevel::critique:
    case KdsUrgencyLevel::voidNotice:
        return rgba(0xFF7F1D1D);
    case KdsUrgencyLevel::held:
        return rgba(0xFF1E2942);
    }
    return rgba(0xFF064E49);
}

struct CourseStyle {
    const char16_t* title;
    QRgb bar;
};

CourseStyle courseStyleOf(CourseType course) {
    switch (course) {
    case CourseType::drinks:
        return {u"BOISSONS", 0xFF0284C7};
    case CourseType::starter:
        return {u"ENTRÉE", 0xFF059669};
    case CourseType::main:
        return {u"PLAT", 0xFFD97706};
    case CourseType::side:
        return {u"ACCOMPAGNEMENT", 0xFF475569};
    case CourseType::dessert:
        return {u"DESSERT", 0xFF9333EA};
    }
    return {u"PLAT", 0xFFD97706};
}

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

QVariantMap modifierBadge(const QString& orderId, const QString& text, bool ticked,
                          const KdsSurfacePalette& palette) {
    QVariantMap badge{{QStringLiteral("text"), text}};
    if (isAllergenOrExclusionModifier(text)) {
        badge.insert(QStringLiteral("key"), QStringLiteral("kds_allergen_badge_") + orderId + u'_' + text);
        badge.insert(QStringLiteral("allergen"), true);
        badge.insert(QStringLiteral("fill"), withAlpha(KdsSurfacePalette::danger(), ticked ? 0.45 : 1.0));
        badge.insert(QStringLiteral("border"), KdsSurfacePalette::dangerBorder());
        badge.insert(QStringLiteral("borderWidth"), 1.2);
        badge.insert(QStringLiteral("ink"), QColor(Qt::white));
    } else {
        badge.insert(QStringLiteral("key"), QString());
        badge.insert(QStringLiteral("allergen"), false);
        badge.insert(QStringLiteral("fill"), ticked ? palette.band() : palette.modifierBg());
        badge.insert(QStringLiteral("border"), ticked ? palette.line() : palette.modifierBorder());
        badge.insert(QStringLiteral("borderWidth"), 1.0);
        badge.insert(QStringLiteral("ink"), ticked ? palette.doneInk() : palette.modifierInk());
    }
    return badge;
}

QVariantMap dishRow(const KitchenOrder& order, const KitchenOrderItem& line, bool ruleAbove,
                    const KdsTicketCardInputs& inputs, const KdsSurfacePalette& palette) {
    const bool ticked = isTicked(line);
    const double quantity = shownQuantity(line.quantity);
    QColor quantityFill = palette.neutralChip();
    QColor quantityInk = palette.mainInk();
    if (ticked) {
        quantityFill = palette.band();
        quantityInk = palette.doneInk();
    } else if (quantity > 1.005) { // multiples stand out
        quantityFill = KdsSurfacePalette::attention();
        quantityInk = darkInk();
    }

    QVariantList modifiers;
    for (const QString& raw : line.modifiers) {
        const QString text = raw.trimmed();
        if (!text.isEmpty()) {
            modifiers.append(modifierBadge(order.id, text, ticked, palette));
        }
    }

    const QString note = trimmedOrEmpty(line.notes);
    const bool noteIsAllergen = !note.isEmpty() && isAllergenOrExclusionModifier(note);

    return QVariantMap{
        {QStringLiteral("itemId"), line.id},
        {QStringLiteral("rowKey"), QStringLiteral("kds_dish_row_") + order.id + u'_' + line.id},
        {QStringLiteral("checkKey"), QStringLiteral("kds_item_check_") + line.id},
        {QStringLiteral("noteAllergenKey"),
         noteIsAllergen ? QStringLiteral("kds_item_note_allergen_") + order.id + u'_' + line.id : QString()},
        {QStringLiteral("label"), line.productLabel},
        {QStringLiteral("labelColor"), ticked ? palette.doneInk() : palette.mainInk()},
        {QStringLiteral("ticked"), ticked},
        {QStringLiteral("busy"), inputs.busyItemKeys.contains(order.id + u':' + line.id)},
        {QStringLiteral("quantityText"), KdsBoardLogic::formatQuantity(line.quantity)},
        {QStringLiteral("quantityFill"), quantityFill},
        {QStringLiteral("quantityInk"), quantityInk},
        {QStringLiteral("stationTag"),
         inputs.showStationTags ? KdsStationTab::shortLabelFor(line.station).toUpper() : QString()},
        {QStringLiteral("modifiers"), modifiers},
        {QStringLiteral("noteText"), note},
        {QStringLiteral("noteIsAllergen"), noteIsAllergen},
        {QStringLiteral("noteColor"), ticked ? palette.doneInk() : palette.mutedInk()},
        {QStringLiteral("noteBannerFill"), withAlpha(KdsSurfacePalette::danger(), ticked ? 0.5 : 1.0)},
        {QStringLiteral("ruleAbove"), ruleAbove},
    };
}

} // namespace

KdsTicketCardViewModel::KdsTicketCardViewModel(QObject* parent)
    : QObject(parent) {}

KdsBumpActionSpec KdsTicketCardViewModel::_resolveBumpAction(const KitchenOrder& projectedOrder) {
    if (projectedOrder.isVoidNotice) {
        return {QStringLiteral("ACQUITTER"), KitchenStatus::served, rgba(0xFFB91C1C),
                QStringLiteral("done_all")};
    }
    switch (projectedOrder.status) {
    case KitchenStatus::held:
        return {QStringLiteral("LANCER SUITE"), KitchenStatus::preparing, rgba(0xFF374775),
                QStringLiteral("play_arrow")};
    case KitchenStatus::ready:
        return {QStringLiteral("SERVI"), KitchenStatus::served, rgba(0xFF047857),
                QStringLiteral("room_service")};
    case KitchenStatus::pending:
    case KitchenStatus::preparing:
    case KitchenStatus::served:
    case KitchenStatus::cancelled:
        break;
    }
    return {QStringLiteral("PRÊT AU PASSE"), KitchenStatus::ready, rgba(0xFF0F766E),
            QStringLiteral("check_circle")};
}

void KdsTicketCardViewModel::update(const KdsTicketCardInputs& inputs) {
    // A clock tick only moves the timer (and, at a minute boundary, maybe the urgency): everything else
    // is recomputed only when its own inputs differ.
    const bool firstUpdate = !_hasInputs;
    const bool contentInputsChanged =
        firstUpdate || inputs.order != _inputs.order || inputs.isLight != _inputs.isLight ||
        inputs.busy != _inputs.busy || inputs.highlighted != _inputs.highlighted ||
        inputs.showStationTags != _inputs.showStationTags || inputs.showPaidBadge != _inputs.showPaidBadge ||
        inputs.selectedStation != _inputs.selectedStation ||
        inputs.animationsAllowed != _inputs.animationsAllowed ||
        inputs.busyItemKeys != _inputs.busyItemKeys || inputs.pendingWrite != _inputs.pendingWrite;
    const KdsUrgencyLevel level =
        resolveKdsUrgency(inputs.order, inputs.now, inputs.urgentMinutes, inputs.warningMinutes);
    const bool frameMayChange = contentInputsChanged || level != _level;

    QVariantList before;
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
        const QVariantList previousSections = _sections;
        _computeContent();
        sectionsDiffer = sectionsDiffer || previousSections != _sections;
    }
    const bool changedAny = firstUpdate || (frameMayChange && before != _changedGroupValues());

    const QString timer = KdsBoardLogic::formatElapsedDuration(
        KdsBoardLogic::elapsedBetween(_inputs.order.createdAt, _inputs.now));
    const bool timerDiffers = firstUpdate || timer != _timerText;
    _timerText = timer;

    if (changedAny) {
        emit changed();
    }
    if (sectionsDiffer) {
        emit sectionsChanged();
    }
    if (timerDiffers) {
        emit timerChanged();
    }
}

QVariantList KdsTicketCardViewModel::_changedGroupValues() const {
    // Every property that notifies through changed(), read through the meta-object so that a property
    // added later is compared too.
    static const QList<int> indexes = [] {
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

void KdsTicketCardViewModel::_computeFrame() {
    const KdsSurfacePalette palette(_inputs.isLight);
    const KitchenOrder& order = _inputs.order;

    // The border tells the most important state.
    if (order.isVoidNotice) {
        _borderColor = KdsSurfacePalette::danger();
        _borderWidth = 2;
    } else if (_inputs.highlighted) {
        _borderColor = KdsSurfacePalette::attention();
        _borderWidth = 2;
    } else if (order.status == KitchenStatus::ready) {
        _borderColor = KdsSurfacePalette::ready();
        _borderWidth = 2;
    } else if (_level == KdsUrgencyLevel::critique) {
        _borderColor = KdsSurfacePalette::danger();
        _borderWidth = 1.6;
    } else {
        _borderColor = palette.line();
        _borderWidth = 1.2;
    }

    _headerColor = palette.headerBarColor(_level);
    _titleColor = _level == KdsUrgencyLevel::attention ? darkInk() : QColor(Qt::white);
    _timerChipColor = timerChipColorFor(_level);
    switch (_level) {
    case KdsUrgencyLevel::voidNotice:
        _headerCalloutText = QStringLiteral("ANNULATION CUISINE");
        _headerCalloutIcon = QStringLiteral("warning");
        break;
    case KdsUrgencyLevel::held:
        _headerCalloutText = QStringLiteral("EN ATTENTE SUITE");
        _headerCalloutIcon = QStringLiteral("pause");
        break;
    default:
        _headerCalloutText.clear();
        _headerCalloutIcon.clear();
        break;
    }
}

void KdsTicketCardViewModel::_computeContent() {
    const KdsSurfacePalette palette(_inputs.isLight);
    const KitchenOrder& order = _inputs.order;

    if (order.isDineInCounter()) {
        const QString number = order.orderNumber.trimmed();
        _title = QStringLiteral("Sur Place ") + (number.isEmpty() ? u'#' + order.id : number);
    } else {
        _title = KdsBoardLogic::formatOrderHeaderTitle(order);
    }

    // Metadata strip, in this order, each only when it has something to say.
    QVariantList chips;
    chips.append(metadataChip(KdsBoardLogic::channelIcon(order.orderType),
                              KdsBoardLogic::formatChannelLabel(order.orderType), palette.mainInk(), true,
                              false));
    if (order.guestCount > 0) {
        chips.append(metadataChip(QStringLiteral("group"),
                                  QString::number(order.guestCount) + QStringLiteral(" couv."),
                                  palette.secondaryInk(), false, true));
    }
    if (const QString server = order.serverName.trimmed(); !server.isEmpty()) {
        chips.append(metadataChip(QStringLiteral("person"), server, palette.secondaryInk(), false, false));
    }
    if (const QString tent = trimmedOrEmpty(order.tentNumber); !tent.isEmpty()) {
        chips.append(metadataChip(QStringLiteral("confirmation_number"), QStringLiteral("Chevalet ") + tent,
                                  palette.mainInk(), true, true));
    }
    if (const QString floor = trimmedOrEmpty(order.floorName); !floor.isEmpty()) {
        chips.append(metadataChip(QStringLiteral("layers"), floor, palette.mutedInk(), false, false));
    }
    if (_inputs.showPaidBadge && order.isPaid && !order.isVoidNotice) {
        QVariantMap paid =
            metadataChip(QStringLiteral("check_circle"), QStringLiteral("PAYÉ"), Qt::white, true, false);
        paid.insert(QStringLiteral("kind"), QStringLiteral("paid"));
        paid.insert(QStringLiteral("key"), QStringLiteral("kds_paid_badge_") + order.id);
        paid.insert(QStringLiteral("fill"), rgba(0xFF065F46));
        paid.insert(QStringLiteral("border"), _inputs.isLight ? rgba(0xFF047857) : rgba(0xFF34D399));
        chips.append(paid);
    }
    if (isReady()) {
        QVariantMap ready = metadataChip(QString(), QStringLiteral("PRÊT AU PASSE"), Qt::white, true, false);
        ready.insert(QStringLiteral("kind"), QStringLiteral("ready"));
        ready.insert(QStringLiteral("fill"), KdsSurfacePalette::ready());
        ready.insert(QStringLiteral("border"), KdsSurfacePalette::ready());
        chips.append(ready);
    }
    _metadataChips = chips;

    const QString reason = trimmedOrEmpty(order.voidReason);
    _voidReasonText =
        order.isVoidNotice && !reason.isEmpty() ? QStringLiteral("MOTIF : ") + reason : QString();

    _noteText = trimmedOrEmpty(order.generalNotes);
    _noteIsAllergen = !_noteText.isEmpty() && isAllergenOrExclusionModifier(_noteText);

    // Body: the station's lines by course, in service order.
    const QList<CourseItemGroup> groups = KdsBoardLogic::groupItemsByCourse(
        KdsBoardLogic::filterItemsForStation(order, _inputs.selectedStation));
    QVariantList sections;
    sections.reserve(groups.size());
    for (const CourseItemGroup& group : groups) {
        const CourseStyle style = courseStyleOf(group.course);
        QVariantList lines;
        lines.reserve(group.items.size());
        for (qsizetype i = 0; i < group.items.size(); ++i) {
            lines.append(dishRow(order, group.items.at(i), i > 0, _inputs, palette));
        }
        sections.append(QVariantMap{
            {QStringLiteral("course"), name(group.course)},
            {QStringLiteral("title"), QString::fromUtf16(style.title)},
            {QStringLiteral("barColor"), rgba(style.bar)},
            {QStringLiteral("lines"), lines},
        });
    }
    _sections = sections;
    if (!groups.isEmpty()) {
        _bodyEmptyText.clear();
    } else {
        _bodyEmptyText = order.isVoidNotice ? QStringLiteral("Commande annulée — stoppez la préparation.")
                                            : QStringLiteral("Aucun plat détaillé sur ce ticket.");
    }

    _bump = _resolveBumpAction(order);
}

QString KdsTicketCardViewModel::cardKey() const {
    return QStringLiteral("kds_ticket_card_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::headerKey() const {
    // Void notices carry no header key: their striped band is not the urgency header.
    return isVoidNotice() ? QString() : QStringLiteral("kds_ticket_header_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::timerKey() const {
    return QStringLiteral("kds_ticket_timer_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::reprintKey() const {
    return QStringLiteral("kds_reprint_btn_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::bumpKey() const {
    return QStringLiteral("kds_bump_btn_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::noteAllergenKey() const {
    return _noteIsAllergen ? QStringLiteral("kds_general_note_allergen_") + _inputs.order.id : QString();
}

bool KdsTicketCardViewModel::isReady() const {
    return !_inputs.order.isVoidNotice && _inputs.order.status == KitchenStatus::ready;
}

QColor KdsTicketCardViewModel::stripeColor() const {
    return QColor(0, 0, 0, qRound(0.16 * 255));
}

QColor KdsTicketCardViewModel::stripeBaseColor() const {
    return KdsSurfacePalette(_inputs.isLight).headerBarColor(KdsUrgencyLevel::voidNotice);
}

QColor KdsTicketCardViewModel::stripePulseColor() const {
    return KdsSurfacePalette::dangerBorder();
}

QColor KdsTicketCardViewModel::voidCalloutFill() const {
    return withAlpha(KdsSurfacePalette::danger(), _inputs.isLight ? 0.12 : 0.22);
}

QColor KdsTicketCardViewModel::voidCalloutBorder() const {
    return KdsSurfacePalette::danger();
}

QColor KdsTicketCardViewModel::voidCalloutInk() const {
    return _inputs.isLight ? rgba(0xFF991B1B) : rgba(0xFFFECACA);
}

QColor KdsTicketCardViewModel::noteFill() const {
    return _noteIsAllergen ? KdsSurfacePalette::danger() : KdsSurfacePalette(_inputs.isLight).modifierBg();
}

QColor KdsTicketCardViewModel::noteBorder() const {
    return _noteIsAllergen ? KdsSurfacePalette::dangerBorder()
                           : KdsSurfacePalette(_inputs.isLight).modifierBorder();
}

QColor KdsTicketCardViewModel::noteInk() const {
    return _noteIsAllergen ? QColor(Qt::white) : KdsSurfacePalette(_inputs.isLight).modifierInk();
}

QColor KdsTicketCardViewModel::shadowColor() {
    return QColor(15, 23, 42, 28); // slate ink, faint: a soft lift off the light background
}

QString KdsTicketCardViewModel::allergenCaption() {
    return QStringLiteral("ALLERGÈNE / ATTENTION");
}

QString KdsTicketCardViewModel::reprintTooltip() const {
    return QStringLiteral("Réimprimer le ticket ") + _inputs.order.orderNumber;
}

QColor KdsTicketCardViewModel::bumpColor() const {
    return _inputs.busy ? withAlpha(_bump.color, 0.6) : _bump.color;
}

QString KdsTicketCardViewModel::bumpTargetStatusName() const {
    return name(_bump.targetStatus);
}

} // namespace velta

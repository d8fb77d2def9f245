#include "screens/board/kds_ticket_card_list_model.h"

#include "rules/kds_board_logic.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace velta {

namespace {

const QList<int> kSlotRoles = {
    KdsTicketCardListModel::ColumnRole,    KdsTicketCardListModel::PositionRole,
    KdsTicketCardListModel::CardXRole,     KdsTicketCardListModel::CardYRole,
    KdsTicketCardListModel::CardWidthRole, KdsTicketCardListModel::CardHeightRole,
};
const QList<int> kInViewRoles = {KdsTicketCardListModel::InViewRole, KdsTicketCardListModel::InViewportRole};
const QList<int> kMarkRoles = {KdsTicketCardListModel::GhostRole, KdsTicketCardListModel::TapGuardedRole,
                               KdsTicketCardListModel::GhostTextRole,
                               KdsTicketCardListModel::GhostCanUndoRole};

} // namespace

KdsTicketCardListModel::KdsTicketCardListModel(QObject* parent)
    : QAbstractListModel(parent) {
    _contentHeight = 2 * kMargin;
}

int KdsTicketCardListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant KdsTicketCardListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size()) {
        return {};
    }
    const Row& row = _rows.at(index.row());
    switch (role) {
    case OrderIdRole:
        return row.orderId;
    case ViewModelRole:
        return QVariant::fromValue(row.viewModel);
    case ColumnRole:
        return row.slot.column;
    case PositionRole:
        return row.slot.position;
    case CardXRole:
        return row.slot.x;
    case CardYRole:
        return row.slot.y;
    case CardWidthRole:
        return row.slot.width;
    case CardHeightRole:
        return row.slot.height;
    case InViewRole:
        return row.inView;
    case InViewportRole:
        return row.inViewport;
    case GhostRole:
        return row.marks.ghost;
    case TapGuardedRole:
        return row.marks.tapGuarded;
    case GhostTextRole:
        return row.marks.ghostText;
    case GhostCanUndoRole:
        return row.marks.ghostCanUndo;
    default:
        return {};
    }
}

QHash<int, QByteArray> KdsTicketCardListModel::roleNames() const {
    return {
        {OrderIdRole, QByteArrayLiteral("orderId")},
        {ViewModelRole, QByteArrayLiteral("cardViewModel")},
        {ColumnRole, QByteArrayLiteral("column")},
        {PositionRole, QByteArrayLiteral("position")},
        {CardXRole, QByteArrayLiteral("cardX")},
        {CardYRole, QByteArrayLiteral("cardY")},
        {CardWidthRole, QByteArrayLiteral("cardWidth")},
        {CardHeightRole, QByteArrayLiteral("cardHeight")},
        {InViewRole, QByteArrayLiteral("inView")},
        {InViewportRole, QByteArrayLiteral("inViewport")},
        {GhostRole, QByteArrayLiteral("ghost")},
        {TapGuardedRole, QByteArrayLiteral("tapGuarded")},
        {GhostTextRole, QByteArrayLiteral("ghostText")},
        {GhostCanUndoRole, QByteArrayLiteral("ghostCanUndo")},
    };
}

void KdsTicketCardListModel::setCards(const QList<KdsTicketCardInputs>& cards, Deal deal) {
    const int countBefore = static_cast<int>(_rows.size());
    if (deal == Deal::fresh) {
        for (Row& row : _rows) {
            row.column = -1;
        }
    }

    QList<const KdsTicketCardInputs*> wanted;
    wanted.reserve(cards.size());
    QSet<QString> wantedIds;
    wantedIds.reserve(cards.size());
    for (const KdsTicketCardInputs& card : cards) {
        if (!wantedIds.contains(card.order.id)) {
            wantedIds.insert(card.order.id);
            wanted.append(&card);
        }
    }

    // Tickets that left the board, from the end so that the rows above keep their place.
    for (int row = static_cast<int>(_rows.size()) - 1; row >= 0; --row) {
        if (!wantedIds.contains(_rows.at(row).orderId)) {
            _removeRow(row);
        }
    }

    // What stays is now a subset of the wanted list: walk it, bringing each ticket to its place from
    // further down, or inserting it when it is new. A steady board moves nothing.
    QSet<int> inserted;
    for (int i = 0; i < wanted.size(); ++i) {
        const KdsTicketCardInputs& card = *wanted.at(i);
        if (i < _rows.size() && _rows.at(i).orderId == card.order.id) {
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < _rows.size(); ++j) {
            if (_rows.at(j).orderId == card.order.id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            _moveRow(from, i);
        } else {
            _insertRow(i, card.order.id);
            // A new card shows its ticket from its first frame.
            _rows[i].viewModel->update(card);
            inserted.insert(i);
        }
    }
    _reindex();

    for (int i = 0; i < wanted.size(); ++i) {
        Row& row = _rows[i];
        const bool isNew = inserted.contains(i);
        const bool contentChanged = !isNew && row.viewModel->update(*wanted.at(i));
        // Most cards of a large board are not drawn: their estimate is redone only when what they
        // show changed, not on every rebuild.
        if (!row.measured && (isNew || contentChanged)) {
            row.height = estimatedHeight(*wanted.at(i)) * _textScale;
        }
    }
    // A new ticket that left the board before it was seen is no longer out of sight.
    for (auto it = _unseenIds.begin(); it != _unseenIds.end();) {
        it = wantedIds.contains(*it) ? std::next(it) : _unseenIds.erase(it);
    }
    _layout();
    if (_rows.size() != countBefore) {
        emit countChanged();
    }
}

void KdsTicketCardListModel::setSlotMarks(const QHash<QString, KdsSlotMarks>& marks) {
    _marks = marks;
    for (int i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        const KdsSlotMarks wanted = _marks.value(row.orderId);
        if (wanted == row.marks) {
            continue;
        }
        row.marks = wanted;
        emit dataChanged(index(i), index(i), kMarkRoles);
    }
}

KdsSlotMarks KdsTicketCardListModel::slotMarksAt(int row) const {
    return row >= 0 && row < _rows.size() ? _rows.at(row).marks : KdsSlotMarks{};
}

void KdsTicketCardListModel::markArrived(const QString& orderId) {
    if (orderId.isEmpty()) {
        return;
    }
    _unseenIds.insert(orderId);
    _updateFoldCounts();
}

bool KdsTicketCardListModel::isOnScreen(const QString& orderId) const {
    const int row = rowOf(orderId);
    return row >= 0 && _rows.at(row).onScreen;
}

QString KdsTicketCardListModel::unseenNewText() const {
    // French puts one ticket in the singular, which Qt's numerus forms only give a translation. The
    // arrow shows which way the tap scrolls.
    if (_unseenNewCount == 1) {
        return _unseenNewAbove ? tr("↑ 1 nouveau ticket") : tr("↓ 1 nouveau ticket");
    }
    if (_unseenNewCount <= 0) {
        return QString();
    }
    return _unseenNewAbove ? tr("↑ %n nouveaux tickets", nullptr, _unseenNewCount)
                           : tr("↓ %n nouveaux tickets", nullptr, _unseenNewCount);
}

QString KdsTicketCardListModel::belowFoldText() const {
    if (_belowFoldCount == 1) {
        return tr("+1 ticket ↓");
    }
    return _belowFoldCount > 0 ? tr("+%n tickets ↓", nullptr, _belowFoldCount) : QString();
}

qreal KdsTicketCardListModel::firstUnseenScrollTop() const {
    for (const Row& row : _rows) {
        if (_unseenIds.contains(row.orderId) && !row.onScreen) {
            const qreal bottomMost = std::max<qreal>(0, _contentHeight - _viewportHeight);
            return std::clamp<qreal>(row.slot.y - kMargin, 0, bottomMost);
        }
    }
    return _viewportTop;
}

void KdsTicketCardListModel::setNow(const QDateTime& now) {
    for (const Row& row : std::as_const(_rows)) {
        row.viewModel->setNow(now);
    }
}

void KdsTicketCardListModel::setTextScale(qreal scale) {
    // Only the estimates of cards that arrive from now on change: a drawn card reports its own height,
    // and the scale follows the window, which is rarely resized during a service.
    scale = std::clamp<qreal>(scale, 0.5, 3);
    if (qFuzzyCompare(scale, _textScale)) {
        return;
    }
    _textScale = scale;
    emit geometryChanged();
}

void KdsTicketCardListModel::setBoardWidth(qreal width) {
    width = std::max<qreal>(0, width);
    if (qFuzzyCompare(width + 1, _boardWidth + 1)) {
        return;
    }
    _boardWidth = width;
    const int columns = KdsBoardLogic::resolveColumnCount(width);
    if (columns != _columnCount) {
        for (Row& row : _rows) {
            row.column = -1;
        }
    }
    _columnCount = columns;
    _layout();
    emit geometryChanged();
}

qreal KdsTicketCardListModel::columnWidth() const {
    const qreal free = _boardWidth - 2 * kMargin - (_columnCount - 1) * kGap;
    return std::max<qreal>(0, free / _columnCount);
}

void KdsTicketCardListModel::setCardHeight(const QString& orderId, qreal height) {
    const int row = rowOf(orderId);
    // A card being created reports 0 before it has laid itself out.
    if (row < 0 || height <= 0) {
        return;
    }
    Row& entry = _rows[row];
    // A card just tapped, and then its ghost, keep the height the card had: the cards below it wait for
    // the reflow instead of sliding under the finger while the write is on its way.
    if ((entry.marks.ghost || entry.marks.tapGuarded) && entry.measured) {
        return;
    }
    const bool same = qFuzzyCompare(height + 1, entry.height + 1);
    entry.measured = true;
    if (same) {
        return;
    }
    entry.height = height;
    if (_announcingInView) {
        _scheduleLayout();
        return;
    }
    _layout();
}

void KdsTicketCardListModel::setViewportTop(qreal top) {
    if (qFuzzyCompare(top + 1, _viewportTop + 1)) {
        return;
    }
    _viewportTop = top;
    _scheduleInViewUpdate();
    emit viewportChanged();
}

void KdsTicketCardListModel::setViewportHeight(qreal height) {
    height = std::max<qreal>(0, height);
    if (qFuzzyCompare(height + 1, _viewportHeight + 1)) {
        return;
    }
    _viewportHeight = height;
    // A resize (and the first size) draws the cards at once: the board must not show empty slots.
    _updateInView();
    emit viewportChanged();
}

qreal KdsTicketCardListModel::heightAt(int row) const {
    return row >= 0 && row < _rows.size() ? _rows.at(row).height : 0;
}

bool KdsTicketCardListModel::isInView(int row) const {
    return row >= 0 && row < _rows.size() && _rows.at(row).inView;
}

bool KdsTicketCardListModel::isInViewport(int row) const {
    return row >= 0 && row < _rows.size() && _rows.at(row).inViewport;
}

bool KdsTicketCardListModel::viewportDrawn() const {
    return std::all_of(_rows.cbegin(), _rows.cend(),
                       [](const Row& row) { return !row.inViewport || row.measured; });
}

qreal KdsTicketCardListModel::estimatedHeight(const KdsTicketCardInputs& card) {
    // Header, facts strip and bottom bar, then per course and per line; extras for what wraps below.
    constexpr qreal frame = 64 + 44 + 80;
    constexpr qreal perCourse = 28;
    constexpr qreal perLine = 56;
    constexpr qreal perExtra = 34;
    const KitchenOrder& order = card.order;
    const QList<KitchenOrderItem> lines = KdsBoardLogic::filterItemsForStation(order, card.selectedStation);
    QSet<CourseType> courses;
    qreal height = frame;
    qsizetype counted = 0;
    for (const KitchenOrderItem& line : lines) {
        // The card draws the first lines only, then one "+N lignes" row.
        if (counted++ == kKdsCardLineLimit) {
            height += perLine;
            break;
        }
        courses.insert(line.course);
        height += perLine;
        if (!line.modifiers.isEmpty()) {
            height += perExtra;
        }
        if (line.notes.has_value() && !line.notes->trimmed().isEmpty()) {
            height += perExtra;
        }
        if (card.showStationTags) {
            height += 14;
        }
    }
    height += perCourse * courses.size();
    if (lines.isEmpty()) {
        height += perLine;
    }
    if (order.generalNotes.has_value() && !order.generalNotes->trimmed().isEmpty()) {
        height += 2 * perExtra;
    }
    if (order.isVoidNotice && order.voidReason.has_value() && !order.voidReason->trimmed().isEmpty()) {
        height += 2 * perExtra;
    }
    // The header's word row (urgency, ready at the pass, held, cancellation), as the card draws it.
    height += KdsTicketCardViewModel::headerCalloutRowHeight(card);
    return height;
}

int KdsTicketCardListModel::rowOf(const QString& orderId) const {
    return _rowById.value(orderId, -1);
}

KdsTicketCardViewModel* KdsTicketCardListModel::viewModelFor(const QString& orderId) const {
    const int row = rowOf(orderId);
    return row >= 0 ? _rows.at(row).viewModel : nullptr;
}

QString KdsTicketCardListModel::orderIdAt(int row) const {
    return row >= 0 && row < _rows.size() ? _rows.at(row).orderId : QString();
}

KdsMasonrySlot KdsTicketCardListModel::slotAt(int row) const {
    return row >= 0 && row < _rows.size() ? _rows.at(row).slot : KdsMasonrySlot{};
}

QStringList KdsTicketCardListModel::orderIds() const {
    QStringList ids;
    ids.reserve(_rows.size());
    for (const Row& row : _rows) {
        ids.append(row.orderId);
    }
    return ids;
}

void KdsTicketCardListModel::_removeRow(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    KdsTicketCardViewModel* viewModel = _rows.at(row).viewModel;
    _rows.removeAt(row);
    endRemoveRows();
    // Later: the card that showed it is released during the removal and must not see it vanish first.
    viewModel->deleteLater();
    _reindex();
}

void KdsTicketCardListModel::_insertRow(int row, const QString& orderId) {
    beginInsertRows(QModelIndex(), row, row);
    Row entry;
    entry.orderId = orderId;
    entry.viewModel = new KdsTicketCardViewModel(this);
    entry.marks = _marks.value(orderId);
    _rows.insert(row, entry);
    _rowById.insert(orderId, row);
    endInsertRows();
}

void KdsTicketCardListModel::_moveRow(int from, int to) {
    // Only ever moves a row up (to < from), which the model API states as destination `to`.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
    _rows.move(from, to);
    endMoveRows();
}

void KdsTicketCardListModel::_reindex() {
    _rowById.clear();
    _rowById.reserve(_rows.size());
    for (int i = 0; i < _rows.size(); ++i) {
        _rowById.insert(_rows.at(i).orderId, i);
    }
}

void KdsTicketCardListModel::_deal() {
    const int columns = std::max(1, _columnCount);
    QList<int> counts(columns, 0);
    bool allNew = true;
    for (const Row& row : std::as_const(_rows)) {
        if (row.column >= 0 && row.column < columns) {
            ++counts[row.column];
            allNew = false;
        }
    }
    if (allNew) {
        // Nothing to keep: the plain deal, oldest tickets along the top row.
        for (int i = 0; i < _rows.size(); ++i) {
            _rows[i].column = i % columns;
        }
        return;
    }
    auto fewest = [&] {
        return static_cast<int>(std::min_element(counts.cbegin(), counts.cend()) - counts.cbegin());
    };
    for (Row& row : _rows) {
        if (row.column < 0 || row.column >= columns) {
            row.column = fewest();
            ++counts[row.column];
        }
    }
    // Evened out from the bottom: the newest card of a column two cards longer than another moves.
    for (;;) {
        const int shortest = fewest();
        int newest = -1;
        for (int i = static_cast<int>(_rows.size()) - 1; i >= 0; --i) {
            if (counts[_rows.at(i).column] > counts[shortest] + 1) {
                newest = i;
                break;
            }
        }
        if (newest < 0) {
            return;
        }
        --counts[_rows.at(newest).column];
        _rows[newest].column = shortest;
        ++counts[shortest];
    }
}

void KdsTicketCardListModel::_layout() {
    _deal();
    const int columns = std::max(1, _columnCount);
    const qreal width = columnWidth();
    QList<qreal> bottoms(columns, kMargin);
    QList<int> positions(columns, 0);
    // One announcement for the whole layout, from the first to the last row that moved, naming only
    // what moved. The delegate model walks all its delegates for every announcement, and a column
    // moving up touches every columns-th row: one announcement per row cost that walk hundreds of
    // times per change on a large board.
    int firstChanged = -1;
    int lastChanged = -1;
    QSet<int> roles;
    for (int i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        KdsMasonrySlot slot;
        slot.column = row.column;
        slot.position = positions[slot.column]++;
        slot.width = width;
        slot.x = kMargin + slot.column * (width + kGap);
        slot.y = bottoms[slot.column];
        slot.height = row.height;
        bottoms[slot.column] += row.height + kGap;
        if (slot == row.slot) {
            continue;
        }
        const KdsMasonrySlot& was = row.slot;
        const bool xChanged = slot.x != was.x || slot.width != was.width;
        const std::pair<bool, int> fields[] = {
            {slot.column != was.column, ColumnRole},
            {slot.position != was.position, PositionRole},
            {xChanged, CardXRole},
            {slot.y != was.y, CardYRole},
            {slot.width != was.width, CardWidthRole},
            {slot.height != was.height, CardHeightRole},
        };
        for (const auto& [changed, role] : fields) {
            if (changed) {
                roles.insert(role);
            }
        }
        row.slot = slot;
        firstChanged = firstChanged < 0 ? i : firstChanged;
        lastChanged = i;
    }
    if (firstChanged >= 0) {
        QList<int> changedRoles;
        for (const int role : kSlotRoles) {
            if (roles.contains(role)) {
                changedRoles.append(role);
            }
        }
        emit dataChanged(index(firstChanged), index(lastChanged), changedRoles);
    }

    qreal bottom = kMargin;
    for (int c = 0; c < columns && c < _rows.size(); ++c) {
        // The last card of a column ends one gap above its running bottom.
        bottom = std::max(bottom, bottoms[c] - kGap);
    }
    const qreal contentHeight = bottom + kMargin;
    _updateInView();
    if (!qFuzzyCompare(contentHeight + 1, _contentHeight + 1)) {
        _contentHeight = contentHeight;
        emit geometryChanged();
    }
}

void KdsTicketCardListModel::_scheduleInViewUpdate() {
    if (_inViewUpdateScheduled) {
        return;
    }
    _inViewUpdateScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _inViewUpdateScheduled = false;
            _updateInView();
        },
        Qt::QueuedConnection);
}

void KdsTicketCardListModel::_scheduleLayout() {
    if (_layoutScheduled) {
        return;
    }
    _layoutScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _layoutScheduled = false;
            _layout();
        },
        Qt::QueuedConnection);
}

void KdsTicketCardListModel::_updateInView() {
    // One viewport height above and below is drawn ahead, so that scrolling shows finished cards.
    const qreal top = _viewportTop - _viewportHeight;
    const qreal bottom = _viewportTop + 2 * _viewportHeight;
    int firstChanged = -1;
    QList<std::pair<QString, bool>> screenChanges;
    auto flush = [&](int endExclusive) {
        if (firstChanged >= 0) {
            const bool nested = std::exchange(_announcingInView, true);
            emit dataChanged(index(firstChanged), index(endExclusive - 1), kInViewRoles);
            _announcingInView = nested;
            firstChanged = -1;
        }
    };
    for (int i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        const bool onScreen = _computeOnScreen(row);
        if (onScreen != row.onScreen) {
            row.onScreen = onScreen;
            screenChanges.append({row.orderId, onScreen});
        }
        const bool inView = row.slot.y <= bottom && row.slot.y + row.height >= top;
        // Without a viewport yet every drawn card counts as wanted at once.
        const bool inViewport =
            inView && (_viewportHeight <= 0 || (row.slot.y < _viewportTop + _viewportHeight &&
                                                row.slot.y + row.height > _viewportTop));
        if (inView == row.inView && inViewport == row.inViewport) {
            flush(i);
            continue;
        }
        row.inView = inView;
        row.inViewport = inViewport;
        if (firstChanged < 0) {
            firstChanged = i;
        }
    }
    flush(static_cast<int>(_rows.size()));
    _updateFoldCounts();
    for (const auto& [orderId, onScreen] : std::as_const(screenChanges)) {
        emit cardOnScreenChanged(orderId, onScreen);
    }
}

bool KdsTicketCardListModel::_computeOnScreen(const Row& row) const {
    if (_viewportHeight <= 0) {
        return true;
    }
    const qreal shown = std::min(row.slot.y + row.height, _viewportTop + _viewportHeight) -
                        std::max(row.slot.y, _viewportTop);
    return shown >= std::min(kSeenHeight, row.height) - 0.5;
}

void KdsTicketCardListModel::_updateFoldCounts() {
    int unseen = 0;
    int below = 0;
    bool firstAbove = false;
    const qreal fold = _viewportTop + _viewportHeight;
    for (const Row& row : std::as_const(_rows)) {
        if (row.onScreen) {
            _unseenIds.remove(row.orderId);
        } else if (_unseenIds.contains(row.orderId)) {
            // The same ticket the pill's tap scrolls to (`firstUnseenScrollTop`).
            if (unseen++ == 0) {
                firstAbove = row.slot.y < _viewportTop;
            }
        }
        if (_viewportHeight > 0 && row.slot.y >= fold) {
            ++below;
        }
    }
    if (unseen != _unseenNewCount || below != _belowFoldCount || firstAbove != _unseenNewAbove) {
        _unseenNewCount = unseen;
        _belowFoldCount = below;
        _unseenNewAbove = firstAbove;
        emit foldChanged();
    }
}

} // namespace velta

/*
 * Turns key presses caught at the window into board actions and into a selection that moves over
 * the cards. A press goes from eventFilter to handleKey, which asks acceptsKeys, looks the key up
 * in the key map, and hands the action to the open recall dialog or to _run. Changes of the
 * selected ticket pass through _select, which drops the selected line and asks for scrolling by
 * signal, since nothing here moves the view itself. Number keys also carry state from one press to
 * the next (_lastNumber, _tensPending), which _run resets on other keys. No key arrives before
 * attach has given it a screen.
 */
#include "screens/board/keys/kds_board_keys.h"

#include "rules/kds_station_tab.h"
#include "screens/board/dialogs/kds_dialog_model.h"
#include "screens/board/dialogs/kds_recall_dialog.h"
#include "screens/board/kds_board_screen.h"
#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velta {

namespace {

// Matched against objectName, so it must stay equal to the name the dialog item carries under the
// screen.
const QString kRecallDialogKey = QStringLiteral("kds_recall_dialog");
// A screen the application root puts over the board (the speed-of-service figures).
const QString kStatsHostKey = QStringLiteral("velta_stats_host");

// Compares by class name because the Qt Quick text item classes are private. Derived types match
// too, so the TextField and TextArea of Qt Quick Controls count as well.
bool isTextField(const QQuickItem* item) {
    return item != nullptr && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// Depth first through the visual children (childItems, not QObject children): a child's whole
// subtree is searched before its next sibling, and the first match wins. The starting item itself
// is not tested.
QQuickItem* findNamed(QQuickItem* from, const QString& objectName) {
    if (from == nullptr) {
        return nullptr;
    }
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == objectName) {
            return child;
        }
        if (QQuickItem* found = findNamed(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Moving through cards, lines and pages repeats while the key is held; anything that writes or opens
// something happens once per press, so a held key or a bouncing bump bar never bumps twice.
bool repeats(KdsKeyAction action) {
    switch (action) {
    case KdsKeyAction::left:
    case KdsKeyAction::right:
    case KdsKeyAction::up:
    case KdsKeyAction::down:
    case KdsKeyAction::nextLine:
    case KdsKeyAction::previousLine:
    case KdsKeyAction::pageUp:
    case KdsKeyAction::pageDown:
        return true;
    default:
        return false;
    }
}

// Gives 1 to 9 for card1 to card9 and 0 for other actions. It relies on those nine enumerators
// having consecutive values in this order: card4 is 3 past card1, so it gives 4.
int cardNumber(KdsKeyAction action) {
    const int offset = static_cast<int>(action) - static_cast<int>(KdsKeyAction::card1);
    return offset >= 0 && offset < 9 ? offset + 1 : 0;
}

} // namespace

KdsBoardKeys::KdsBoardKeys(KdsBoardScreen* board, KdsKeyMap map, QObject* parent)
    : QObject(parent)
    , _board(board)
    , _map(std::move(map))
    , _idleTimer(new QTimer(this)) {
    _idleTimer->setSingleShot(true);
    _idleTimer->setInterval(kSelectionTimeout);
    connect(_idleTimer, &QTimer::timeout, this, &KdsBoardKeys::_clearSelection);
    // The two removal signals work as a pair. The selected ticket's row can only be looked up
    // while it is still in the list, and its replacement can only be read once the rows are gone.
    if (KdsTicketCardListModel* cards = _cards()) {
        connect(cards, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { _onRowsAboutToBeRemoved(first, last); });
        connect(cards, &QAbstractItemModel::rowsRemoved, this, &KdsBoardKeys::_onRowsRemoved);
    }
}

// The window can outlive this object, so the filter is taken off it here.
KdsBoardKeys::~KdsBoardKeys() {
    _setWindow(nullptr);
}

// The overlay's rows and hint are built from the map on each read, so the signal is what makes a
// visible overlay show the new keys.
void KdsBoardKeys::setKeyMap(KdsKeyMap map) {
    _map = std::move(map);
    emit overlayChanged();
}

void KdsBoardKeys::setSelectionTimeout(std::chrono::milliseconds timeout) {
    _idleTimer->setInterval(timeout);
}

KdsTicketCardListModel* KdsBoardKeys::_cards() const {
    return _board != nullptr ? _board->cards() : nullptr;
}

QString KdsBoardKeys::selectedLineKey() const {
    if (_selectedId.isEmpty() || _selectedLineId.isEmpty()) {
        return {};
    }
    // The control key of the line's row on its card (a removed line is never selected).
    return QStringLiteral("kds_dish_row_") + _selectedId + QLatin1Char('_') + _selectedLineId;
}

// Set when the layout runs right to left; it only affects which column _moveAcross goes to.
void KdsBoardKeys::setMirrored(bool mirrored) {
    if (_mirrored != mirrored) {
        _mirrored = mirrored;
        emit mirroredChanged();
    }
}

// ---- where keys come from ----

void KdsBoardKeys::attach(QQuickItem* screen) {
    // Without this, a screen attached earlier would still switch the filter to its own window when
    // it moved.
    if (_screen != nullptr) {
        disconnect(_screen, &QQuickItem::windowChanged, this, nullptr);
    }
    _screen = screen;
    _setWindow(screen != nullptr ? screen->window() : nullptr);
    if (screen != nullptr) {
        // The screen may not be in a window yet, or may change windows later; either way the
        // filter follows it.
        connect(screen, &QQuickItem::windowChanged, this, &KdsBoardKeys::_setWindow);
    }
}

// Keeps the filter on one window at a time. A null window just removes it, which is how
// attach(nullptr) and the destructor stop the keys.
void KdsBoardKeys::_setWindow(QQuickWindow* window) {
    if (_window != nullptr) {
        _window->removeEventFilter(this);
    }
    _window = window;
    if (_window != nullptr) {
        _window->installEventFilter(this);
    }
}

// Returning true ends the event here, while a press that handleKey declines goes on to the focused
// item. Only presses are examined; releases pass through.
bool KdsBoardKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        return handleKey(press->key(), press->modifiers(), press->isAutoRepeat());
    }
    return QObject::eventFilter(watched, event);
}

// Asked anew on every press instead of being tracked, so the answer follows focus, visibility and
// open dialogs without any signal to keep in step. An open recall dialog does not block keys,
// because handleKey drives it.
bool KdsBoardKeys::acceptsKeys() const {
    if (_board == nullptr || !_board->isShown() || _screen == nullptr || !_screen->isVisible()) {
        return false;
    }
    if (_window != nullptr && isTextField(_window->activeFocusItem())) {
        return false;
    }
    if (_window != nullptr) {
        const QQuickItem* stats = findNamed(_window->contentItem(), kStatsHostKey);
        if (stats != nullptr && stats->property("active").toBool()) {
            return false;
        }
    }
    return !_otherDialogOpen();
}

// Looks only at direct children of the screen with the recall dialog's name. A child without a
// "model" property, or with one of another type, casts to null and is skipped.
KdsRecallDialogModel* KdsBoardKeys::_openRecallDialog() const {
    if (_screen == nullptr) {
        return nullptr;
    }
    for (QObject* child : _screen->findChildren<QObject*>(kRecallDialogKey, Qt::FindDirectChildrenOnly)) {
        auto* model = qobject_cast<KdsRecallDialogModel*>(child->property("model").value<QObject*>());
        if (model != nullptr && model->isOpen()) {
            return model;
        }
    }
    return nullptr;
}

// The recall model is also a KdsDialogModel, so it has to be excluded by its own type; otherwise
// opening the recall dialog would shut off the keys that operate it.
bool KdsBoardKeys::_otherDialogOpen() const {
    if (_screen == nullptr) {
        return false;
    }
    for (QObject* child : _screen->findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* model = qobject_cast<KdsDialogModel*>(child->property("model").value<QObject*>());
        if (model != nullptr && model->isOpen() && qobject_cast<KdsRecallDialogModel*>(model) == nullptr) {
            return true;
        }
    }
    return false;
}

// The result says whether the press is consumed. While the recall dialog is open the board's own
// actions are out of reach, and that path leaves the idle timer alone.
bool KdsBoardKeys::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    if (!acceptsKeys()) {
        return false;
    }
    const std::optional<KdsKeyAction> action = _map.actionFor(key, modifiers);
    if (!action) {
        return false;
    }
    if (KdsRecallDialogModel* dialog = _openRecallDialog()) {
        return _handleRecallKey(dialog, *action);
    }
    // The repeat is still consumed. Passed on, a held Space could click the button that has the
    // focus.
    if (autoRepeat && !repeats(*action)) {
        return true;
    }
    // Restarts the countdown, so the selection ends one full timeout after the last action that
    // ran; swallowed repeats do not extend it.
    _idleTimer->start();
    _run(*action);
    return true;
}

// Reuses the board's bindings for the dialog's list: up and down move the choice, bump recalls it,
// and both clear and recall close the dialog. Other actions are declined, so their keys reach the
// focused item.
bool KdsBoardKeys::_handleRecallKey(KdsRecallDialogModel* dialog, KdsKeyAction action) {
    switch (action) {
    case KdsKeyAction::up:
        dialog->moveKeyChoice(-1);
        return true;
    case KdsKeyAction::down:
        dialog->moveKeyChoice(1);
        return true;
    case KdsKeyAction::bump:
        dialog->recallKeyChoice();
        return true;
    case KdsKeyAction::clear:
    case KdsKeyAction::recall:
        dialog->close();
        return true;
    default:
        return false;
    }
}

// ---- actions ----

void KdsBoardKeys::_run(KdsKeyAction action) {
    // Both values are taken and reset before anything else, so any action that is not part of a
    // number breaks the sequence: 3, Right, 3 selects card 3 again and does not bump it.
    const bool tens = std::exchange(_tensPending, false);
    const int lastNumber = std::exchange(_lastNumber, 0);
    // A pending "0" adds ten to the next digit: 0 then 3 gives 10 + 3 = 13. A second "0" has
    // number 0 and gives 10 + 0 = 10, which is why cardTens is accepted here when tens is set.
    if (const int number = cardNumber(action); number > 0 || (tens && action == KdsKeyAction::cardTens)) {
        const int wanted = tens ? 10 + number : number;
        // Put back so that _selectNumber can compare this number with the previous one.
        _lastNumber = lastNumber;
        _selectNumber(wanted);
        return;
    }
    switch (action) {
    case KdsKeyAction::cardTens:
        _tensPending = true;
        // Keeping the earlier number lets two-digit repeats work: in 0 3 0 3, the 13 from the
        // first pair survives the second "0", so the last 3 bumps ticket 13.
        _lastNumber = lastNumber; // "0" is the first half of a number
        return;
    case KdsKeyAction::left:
        _moveAcross(-1);
        return;
    case KdsKeyAction::right:
        _moveAcross(1);
        return;
    case KdsKeyAction::up:
        _moveWithin(-1);
        return;
    case KdsKeyAction::down:
        _moveWithin(1);
        return;
    case KdsKeyAction::bump:
        if (!_selectedId.isEmpty()) {
            _board->bumpOrder(_selectedId);
        }
        return;
    case KdsKeyAction::nextLine:
        _moveLine(1);
        return;
    case KdsKeyAction::previousLine:
        _moveLine(-1);
        return;
    case KdsKeyAction::tick:
        _tickLine();
        return;
    case KdsKeyAction::undo:
        _board->undoLastServed();
        return;
    case KdsKeyAction::recall:
        _board->openRecall();
        return;
    case KdsKeyAction::reprint:
        if (!_selectedId.isEmpty()) {
            _board->reprintOrder(_selectedId);
        }
        return;
    case KdsKeyAction::nextStation:
        _nextStation(1);
        return;
    case KdsKeyAction::previousStation:
        _nextStation(-1);
        return;
    case KdsKeyAction::pageUp:
        _scrollPage(-1);
        return;
    case KdsKeyAction::pageDown:
        _scrollPage(1);
        return;
    case KdsKeyAction::top:
        _scrollToEnd(false);
        return;
    case KdsKeyAction::bottom:
        _scrollToEnd(true);
        return;
    case KdsKeyAction::clear:
        // One layer per press: the first press closes the overlay, the next clears the selection.
        if (_overlayVisible) {
            hideOverlay();
        } else {
            _clearSelection();
        }
        return;
    case KdsKeyAction::help:
        _overlayVisible = !_overlayVisible;
        emit overlayChanged();
        return;
    default:
        return;
    }
}

// An empty id means no selection. Choosing another ticket drops the line, since line ids belong to
// one ticket; choosing the same ticket keeps the line and emits nothing, but may still scroll it
// into view. Scrolling to a ticket needs a card list, so callers check for one first.
void KdsBoardKeys::_select(const QString& orderId, bool scroll) {
    if (orderId != _selectedId) {
        _selectedId = orderId;
        _selectedLineId.clear();
        emit selectionChanged();
    }
    if (scroll && !orderId.isEmpty()) {
        _ensureVisible(_cards()->rowOf(orderId));
    }
}

// Also forgets a half-typed number, so that after the timeout a digit starts afresh and cannot
// complete an old "0" or count as a repeat.
void KdsBoardKeys::_clearSelection() {
    _tensPending = false;
    _lastNumber = 0;
    _select(QString());
}

// Numbers count from 1, rows from 0. A number beyond the last card does nothing.
void KdsBoardKeys::_selectNumber(int number) {
    KdsTicketCardListModel* cards = _cards();
    if (cards == nullptr || number < 1 || number > cards->rowCount()) {
        return;
    }
    const QString id = cards->orderIdAt(number - 1);
    // The number alone is not enough, because cards shift when an earlier ticket leaves: the
    // selected card 3 may now be card 2, and a second 3 then points to a different ticket. That
    // press only selects it.
    if (_lastNumber == number && _selectedId == id) {
        _board->bumpOrder(id); // the same number twice in a row
        return;
    }
    _select(id);
    _lastNumber = number;
}

// With nothing selected, either direction starts at the first card. At the outer columns the
// selection stays put, without wrapping.
void KdsBoardKeys::_moveAcross(int direction) {
    KdsTicketCardListModel* cards = _cards();
    const int row = cards != nullptr ? cards->rowOf(_selectedId) : -1;
    if (row < 0) {
        if (cards != nullptr && cards->rowCount() > 0) {
            _select(cards->orderIdAt(0));
        }
        return;
    }
    const KdsMasonrySlot from = cards->slotAt(row);
    // In a mirrored layout column 0 is on the right, so left goes to the next higher column.
    const int column = from.column + (_mirrored ? -direction : direction);
    if (column < 0 || column >= cards->columnCount()) {
        return;
    }
    // The card of that column nearest to the selected one's middle, as the eye moves sideways.
    const qreal middle = from.y + cards->heightAt(row) / 2;
    // The distance is 0 when the middle lies within the card's span, otherwise the gap to its
    // nearer edge. For a middle at 200, a card spanning 0 to 150 is 50 away and one spanning 210
    // to 400 is 10 away, so the second is chosen.
    const int best = _nearestInColumn(column, [middle](qreal top, qreal bottom) {
        return middle < top ? top - middle : (middle > bottom ? middle - bottom : 0);
    });
    if (best >= 0) {
        _select(cards->orderIdAt(best));
    }
}

// The comparison is strict, so on a tie the card with the lower row wins. It reads the card list
// without a null check; callers have made sure there is one.
int KdsBoardKeys::_nearestInColumn(int column, const std::function<qreal(qreal, qreal)>& distance) const {
    const KdsTicketCardListModel* cards = _cards();
    int best = -1;
    qreal bestDistance = 0;
    for (int i = 0; i < cards->rowCount(); ++i) {
        const KdsMasonrySlot slot = cards->slotAt(i);
        if (slot.column != column) {
            continue;
        }
        const qreal d = distance(slot.y, slot.y + cards->heightAt(i));
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Steps by the card's position in its column, not by row, since neighbouring rows usually lie in
// different columns. Past the top or bottom card no slot matches and the selection stays.
void KdsBoardKeys::_moveWithin(int direction) {
    KdsTicketCardListModel* cards = _cards();
    const int row = cards != nullptr ? cards->rowOf(_selectedId) : -1;
    if (row < 0) {
        if (cards != nullptr && cards->rowCount() > 0) {
            _select(cards->orderIdAt(0));
        }
        return;
    }
    const KdsMasonrySlot from = cards->slotAt(row);
    for (int i = 0; i < cards->rowCount(); ++i) {
        const KdsMasonrySlot slot = cards->slotAt(i);
        if (slot.column == from.column && slot.position == from.position + direction) {
            _select(cards->orderIdAt(i));
            return;
        }
    }
}

// Flattens the card's sections into one list of item ids in the order they are given, leaving out
// removed lines. Empty when the selected ticket has no card.
QStringList KdsBoardKeys::_lineIds() const {
    KdsTicketCardListModel* cards = _cards();
    const KdsTicketCardViewModel* card = cards != nullptr ? cards->viewModelFor(_selectedId) : nullptr;
    QStringList ids;
    if (card == nullptr) {
        return ids;
    }
    for (const QVariant& section : card->sections()) {
        for (const QVariant& line : section.toMap().value(QStringLiteral("lines")).toList()) {
            const QVariantMap fields = line.toMap();
            if (!fields.value(QStringLiteral("removed")).toBool()) {
                ids.append(fields.value(QStringLiteral("itemId")).toString());
            }
        }
    }
    return ids;
}

void KdsBoardKeys::_moveLine(int direction) {
    const QStringList ids = _lineIds();
    if (ids.isEmpty()) {
        return;
    }
    const qsizetype at = ids.indexOf(_selectedLineId);
    qsizetype next = 0;
    // No line is selected yet, or the selected one has gone from the card: start at the first line
    // going forward, at the last going back.
    if (at < 0) {
        next = direction > 0 ? 0 : ids.size() - 1;
    } else {
        next = (at + direction + ids.size()) % ids.size();
    }
    _selectedLineId = ids.at(next);
    emit selectionChanged();
}

// The ticket may have changed since the line was chosen, so the id is checked against the card's
// present lines before toggling.
void KdsBoardKeys::_tickLine() {
    if (_selectedLineId.isEmpty() || !_lineIds().contains(_selectedLineId)) {
        return;
    }
    _board->toggleItem(_selectedId, _selectedLineId);
}

void KdsBoardKeys::_nextStation(int direction) {
    const QList<KdsStationTab>& tabs = KdsStationTab::tabs();
    if (tabs.isEmpty()) {
        return;
    }
    // If the board's station has no tab, stepping counts from the first tab. Stepping wraps at
    // both ends, as _moveLine does.
    qsizetype at = 0;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).station == _board->selectedStation()) {
            at = i;
        }
    }
    const qsizetype next = (at + direction + tabs.size()) % tabs.size();
    _board->selectStation(KdsStationTab::codeFor(tabs.at(next).station));
}

// ---- scrolling ----

qreal KdsBoardKeys::_maxTop() const {
    // The furthest the content can scroll: 1500 high in a view of 600 gives 900. Content shorter
    // than the view gives 0, which keeps the clamps that use this as their upper limit valid.
    const KdsTicketCardListModel* cards = _cards();
    return std::max<qreal>(0, cards->contentHeight() - cards->viewportHeight());
}

// Scrolls as little as possible to show the card with its margins. Nothing is requested while the
// viewport has no height.
void KdsBoardKeys::_ensureVisible(int row) {
    KdsTicketCardListModel* cards = _cards();
    if (row < 0 || cards->viewportHeight() <= 0) {
        return;
    }
    const KdsMasonrySlot slot = cards->slotAt(row);
    const qreal top = slot.y - KdsTicketCardListModel::kMargin;
    const qreal bottom = slot.y + cards->heightAt(row) + KdsTicketCardListModel::kMargin;
    const qreal viewTop = cards->viewportTop();
    const qreal viewHeight = cards->viewportHeight();
    qreal wanted = viewTop;
    // A card taller than the view cannot fit, so its top is shown. Otherwise a card cut off below
    // is brought up just enough: with the view at 0 to 600 and the card's lower margin at 700, the
    // new top is 100.
    if (top < viewTop || bottom - top > viewHeight) {
        wanted = top;
    } else if (bottom > viewTop + viewHeight) {
        wanted = bottom - viewHeight;
    }
    wanted = std::clamp<qreal>(wanted, 0, _maxTop());
    // qFuzzyCompare compares relative to the values and is of no use near 0, so both sides are
    // shifted by 1.
    if (!qFuzzyCompare(wanted + 1, viewTop + 1)) {
        emit scrollRequested(wanted);
    }
}

void KdsBoardKeys::_scrollPage(int direction) {
    KdsTicketCardListModel* cards = _cards();
    if (cards == nullptr || cards->rowCount() == 0) {
        return;
    }
    // The selection below uses this computed top and not viewportTop(), so it does not depend on
    // the view having moved already.
    const qreal top =
        std::clamp<qreal>(cards->viewportTop() + direction * cards->viewportHeight(), 0, _maxTop());
    emit scrollRequested(top);
    // Keep a card selected: in the selected card's column, the first one that shows on the new page.
    const int row = cards->rowOf(_selectedId);
    const int column = row >= 0 ? cards->slotAt(row).column : 0;
    // A card that ends above the new top gets a penalty of a million, so it is taken only if its
    // column has nothing lower. With top at 600, cards at 0 to 550, 560 to 900 and 910 to 1200
    // score 1000050, 40 and 310; the second is selected although its top is slightly cut off.
    const int best = _nearestInColumn(column, [top](qreal cardTop, qreal cardBottom) {
        return cardBottom < top ? top - cardBottom + 1e6 : std::abs(cardTop - top);
    });
    if (best >= 0) {
        // No scrolling here: bringing that card fully into view would shift the page just
        // requested.
        _select(cards->orderIdAt(best), false);
    }
}

void KdsBoardKeys::_scrollToEnd(bool bottom) {
    KdsTicketCardListModel* cards = _cards();
    if (cards == nullptr || cards->rowCount() == 0) {
        return;
    }
    emit scrollRequested(bottom ? _maxTop() : 0);
    _select(cards->orderIdAt(bottom ? cards->rowCount() - 1 : 0), false);
}

// ---- the selected ticket leaves ----

void KdsBoardKeys::_onRowsAboutToBeRemoved(int first, int last) {
    // The range includes both ends. Its first row is remembered, not the selected one, because the
    // cards after the range move up to that row.
    const int row = _cards()->rowOf(_selectedId);
    if (row >= first && row <= last) {
        _removedSelectedRow = first;
    }
}

void KdsBoardKeys::_onRowsRemoved() {
    if (_removedSelectedRow < 0) {
        return;
    }
    // Reset at once, so a later removal of other tickets does not move the selection.
    const int at = std::exchange(_removedSelectedRow, -1);
    KdsTicketCardListModel* cards = _cards();
    // The replacement sits under the same number as the ticket that left. Without this reset,
    // pressing that number once more would bump it.
    _lastNumber = 0;
    if (cards->rowCount() == 0) {
        _select(QString());
        return;
    }
    // The card that now takes its place, or the last one when it was the last.
    _select(cards->orderIdAt(std::min(at, cards->rowCount() - 1)), false);
}

// ---- the key overlay ----

void KdsBoardKeys::hideOverlay() {
    if (_overlayVisible) {
        _overlayVisible = false;
        emit overlayChanged();
    }
}

QString KdsBoardKeys::overlayTitle() {
    return tr("Touches du clavier");
}

// Lists whatever keys help is bound to now, joined by " / ", so the hint stays right after a
// remap.
QString KdsBoardKeys::overlayHint() const {
    QStringList keys;
    for (const QKeyCombination& key : _map.keysFor(KdsKeyAction::help)) {
        keys.append(KdsKeyMap::keyText(key));
    }
    return tr("%1 pour fermer").arg(keys.join(QStringLiteral(" / ")));
}

QVariantList KdsBoardKeys::overlayRows() const {
    // Keys of one action are joined with " / " and the actions with the given separator. An action
    // that lost its keys to another is left out, so no stray separator appears; if none has a key,
    // the text is empty.
    const auto keysOf = [this](std::initializer_list<KdsKeyAction> actions, const QString& separator) {
        QStringList texts;
        for (const KdsKeyAction action : actions) {
            QStringList keys;
            for (const QKeyCombination& key : _map.keysFor(action)) {
                keys.append(KdsKeyMap::keyText(key));
            }
            if (!keys.isEmpty()) {
                texts.append(keys.join(QStringLiteral(" / ")));
            }
        }
        return texts.join(separator);
    };
    const auto row = [](const QString& label, const QString& keys) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("keys"), keys}};
    };
    using A = KdsKeyAction;
    const QString space = QStringLiteral(" ");
    const QString pair = QStringLiteral("  ·  ");
    return {
        row(tr("Choisir le ticket 1 à 9 (deux fois : envoyer)"),
            keysOf({A::card1, A::card2, A::card3, A::card4, A::card5, A::card6, A::card7, A::card8, A::card9},
                   space)),
        row(tr("Tickets 10 à 19 : puis 0 à 9"), keysOf({A::cardTens}, space)),
        row(tr("Ticket à gauche, à droite"), keysOf({A::left, A::right}, pair)),
        row(tr("Ticket au-dessus, en dessous"), keysOf({A::up, A::down}, pair)),
        row(tr("Envoyer le ticket choisi"), keysOf({A::bump}, pair)),
        row(tr("Ligne suivante, précédente"), keysOf({A::nextLine, A::previousLine}, pair)),
        row(tr("Cocher ou décocher la ligne"), keysOf({A::tick}, pair)),
        row(tr("Annuler le dernier servi"), keysOf({A::undo}, pair)),
        row(tr("Rappeler un ticket servi"), keysOf({A::recall}, pair)),
        row(tr("Réimprimer le ticket choisi"), keysOf({A::reprint}, pair)),
        row(tr("Poste suivant, précédent"), keysOf({A::nextStation, A::previousStation}, pair)),
        row(tr("Page précédente, suivante"), keysOf({A::pageUp, A::pageDown}, pair)),
        row(tr("Haut, bas du tableau"), keysOf({A::top, A::bottom}, pair)),
        row(tr("Effacer la sélection, fermer"), keysOf({A::clear}, pair)),
        row(tr("Afficher ces touches"), keysOf({A::help}, pair)),
    };
}

// Both a missing and a hidden item give an empty rectangle. The size is mapped from the item's own
// coordinates, so nesting and scrolling between it and the container are accounted for.
QRectF KdsBoardKeys::itemRect(QQuickItem* container, const QString& objectName) const {
    if (container == nullptr || objectName.isEmpty()) {
        return {};
    }
    const QQuickItem* found = findNamed(container, objectName);
    if (found == nullptr || !found->isVisible()) {
        return {};
    }
    return found->mapRectToItem(container, QRectF(0, 0, found->width(), found->height()));
}

} // namespace velta

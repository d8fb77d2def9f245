/*
 * Turns the client's tickets, the preferences and the board's own marks (busy, newly arrived,
 * ghosts) into the inputs of the card list, the header and the all-day bar. All of it passes
 * through `rebuild`, which recomputes everything from the client's present state; client changes
 * reach it through `_requestRebuild`, which folds bursts together. The forms called from QML look
 * a ticket up by id and start a coroutine that writes to the client, shows how it went and leaves
 * the new state to come back with a later rebuild. After `dispose` the entry points return early,
 * and a coroutine still waiting ends without a message.
 */
#include "screens/board/kds_board_screen.h"

#include "mesh_client/velta_satellite_client.h"
#include "platform/motion_settings.h"
#include "rules/kds_station_tab.h"
#include "rules/kds_urgency_thresholds.h"
#include "screens/board/kds_board_ghosts.h"
#include "screens/board/kds_bottom_message_host.h"
#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/keys/kds_board_keys.h"
#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_offline_band_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/kds_preferences_controller.h"
#include "ui/velta_busy_mark.h"
#include "ui/velta_language.h"
#include "ui/velta_sound_cue.h"

#include <QTimer>

#include <utility>

namespace velta {

namespace {

// Only marked for translation here; `tr` reads the text when it is shown, so it follows the
// language of that moment.
constexpr char kRevokedFallback[] =
    QT_TRANSLATE_NOOP("velta::KdsBoardScreen", "Session cuisine révoquée par la caisse principale.");
constexpr char kResyncDone[] = QT_TRANSLATE_NOOP("velta::KdsBoardScreen", "Tableau cuisine synchronisé.");

// Decides which way a tap on a line goes: a ticked line returns to `preparing`, one in another
// state becomes `ready`.
bool isTicked(KitchenStatus status) {
    return status == KitchenStatus::ready || status == KitchenStatus::served;
}

// Whether the shown lines come from more than one station.
bool spansSeveralStations(const QList<KitchenOrderItem>& lines) {
    // An empty list never enters the loop, so `constFirst` is not called on it and the answer is
    // false.
    for (const KitchenOrderItem& line : lines) {
        if (line.station != lines.constFirst().station) {
            return true;
        }
    }
    return false;
}

} // namespace

KdsBoardScreen::KdsBoardScreen(VeltaSatelliteClient* client, KdsPreferencesController* preferences,
                               KdsBottomMessageHost* messages, QObject* parent, Timings timings, Clock clock,
                               std::shared_ptr<MotionSettings> motion, std::shared_ptr<VeltaSoundCue> cue)
    : QObject(parent)
    , _timings(timings)
    , _clock(std::move(clock))
    , _motion(std::move(motion))
    , _cue(std::move(cue))
    , _preferences(preferences)
    , _messages(messages)
    , _clockTimer(new QTimer(this))
    , _rebuildTimer(new QTimer(this))
    , _cards(new KdsTicketCardListModel(this))
    , _header(new KdsHeaderBarViewModel(this))
    , _allDay(new KdsAllDayBarViewModel(this))
    , _offlineBand(new KdsOfflineBandViewModel(
          client, this,
          KdsOfflineBandViewModel::timingsFrom(preferences != nullptr ? preferences->store().get() : nullptr),
          _clock, _motion, _cue)) {
    // The header tells how old the board's data is while the band is up.
    connect(_offlineBand, &KdsOfflineBandViewModel::changed, _header,
            [this] { _header->setDataAgeText(_offlineBand->dataAgeText()); });
    // The connection reports later changes only; the text the band already has is copied once by
    // hand.
    _header->setDataAgeText(_offlineBand->dataAgeText());
    connect(_cards, &KdsTicketCardListModel::geometryChanged, this, &KdsBoardScreen::_safeNotifyListeners);
    connect(_cards, &KdsTicketCardListModel::cardOnScreenChanged, this, &KdsBoardScreen::_onCardOnScreen);
    // Must exist before the first `rebuild` below, which places the ghosts.
    _ghosts = new KdsBoardGhosts({_timings.ghostDuration, _timings.tapGuardDuration}, this);
    // A ghost that ends lets the board reflow; a slot that takes taps again shows it at once.
    connect(_ghosts, &KdsBoardGhosts::changed, this, &KdsBoardScreen::rebuild);
    if (_preferences != nullptr) {
        _preferencesSubscription =
            connect(_preferences, &KdsPreferencesController::changed, this, &KdsBoardScreen::rebuild);
    }
    if (client != nullptr) {
        _attachClientStreams(client);
    }
    // Read after the client is attached: without an injected clock the time comes from the client,
    // and the first rebuild stamps cards and header with `_now`.
    _now = _currentTime();
    _clockTimer->setInterval(_timings.clockInterval);
    connect(_clockTimer, &QTimer::timeout, this, &KdsBoardScreen::tick);
    _clockTimer->start();
    _rebuildTimer->setSingleShot(true);
    connect(_rebuildTimer, &QTimer::timeout, this, [this] {
        if (_rebuildQueued) {
            rebuild();
        }
    });
    rebuild();
    // Another language: the empty state's texts are read again.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this, &KdsBoardScreen::_safeNotifyListeners);
    // The keys follow the cards from their first rebuild on; the stored key map is read once, here.
    _keys = new KdsBoardKeys(
        this, KdsKeyMap::load(_preferences != nullptr ? _preferences->store().get() : nullptr), this);
}

KdsBoardScreen::~KdsBoardScreen() {
    dispose();
}

VeltaSatelliteClient* KdsBoardScreen::client() const {
    return _client;
}

// Null is allowed and leaves an empty board on the `all` station. The fresh deal is asked for
// explicitly, because `_attachClientStreams` has already recorded the new client's snapshot time:
// if both clients have the same station, `rebuild` would otherwise see no reason to deal again and
// would patch the old client's columns.
void KdsBoardScreen::setClient(VeltaSatelliteClient* client) {
    if (_disposed || client == _client) {
        return;
    }
    _detachClientStreams();
    if (client != nullptr) {
        _attachClientStreams(client);
    }
    _offlineBand->setClient(client);
    _freshDealPending = true;
    rebuild();
}

// Can be called more than once; the destructor calls it too. The flag goes up before anything is
// taken down, so that a signal raised by the steps below finds a disposed board and does nothing.
void KdsBoardScreen::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _clockTimer->stop();
    _rebuildTimer->stop();
    _rebuildQueued = false;
    _offlineBand->dispose();
    _detachClientStreams();
    QObject::disconnect(_preferencesSubscription);
    for (QTimer* timer : std::as_const(_newlyArrivedTimers)) {
        timer->stop();
        timer->deleteLater();
    }
    _newlyArrivedTimers.clear();
    _highlightLeftMs.clear();
    _ghosts->clear();
}

// Needs a non-null client and no other one attached: the three connection handles are overwritten,
// and an earlier client's connections could then no longer be cut.
void KdsBoardScreen::_attachClientStreams(VeltaSatelliteClient* client) {
    _client = client;
    // A snapshot the client already holds counts as dealt; only a later one makes `rebuild` deal
    // the board afresh.
    _dealtSnapshotAt = client->lastSnapshotAt();
    _newOrderSubscription =
        connect(client, &VeltaSatelliteClient::newKitchenOrder, this, &KdsBoardScreen::_onNewKitchenOrder);
    _sessionRevokedSubscription =
        connect(client, &VeltaSatelliteClient::sessionRevoked, this, &KdsBoardScreen::_onSessionRevoked);
    _clientChangedSubscription =
        connect(client, &VeltaSatelliteClient::changed, this, &KdsBoardScreen::_onClientChanged);
}

// Disconnecting a handle that was never connected does nothing, so this also works on a board that
// has no client.
void KdsBoardScreen::_detachClientStreams() {
    QObject::disconnect(_newOrderSubscription);
    QObject::disconnect(_sessionRevokedSubscription);
    QObject::disconnect(_clientChangedSubscription);
    _client = nullptr;
}

// The injected clock wins, then the client's time, and the device's own time is the last resort.
QDateTime KdsBoardScreen::_currentTime() const {
    if (_clock) {
        return _clock();
    }
    if (_client != nullptr) {
        return _client->now();
    }
    return QDateTime::currentDateTime();
}

void KdsBoardScreen::_onClientChanged() {
    _requestRebuild();
}

// Lets queued rebuilds through at most once per interval. While one is queued, further requests
// are dropped, since it will read the newest state anyway. With an interval of 200 ms and the last
// rebuild 150 ms ago, the timer runs for the remaining 50 ms; before the first rebuild the
// interval counts as already over.
void KdsBoardScreen::_requestRebuild() {
    if (_disposed || _rebuildQueued) {
        return;
    }
    _rebuildQueued = true;
    const qint64 interval = _timings.rebuildInterval.count();
    const qint64 since = _sinceRebuild.isValid() ? _sinceRebuild.elapsed() : interval;
    if (since >= interval) {
        // Two hops through the loop's queue: the client announces each new ticket on the turn after
        // its change, so the announcements of a whole burst of messages handled in this turn are
        // queued by the time the second hop runs, and the one rebuild shows every highlight.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // A direct `rebuild` or a `dispose` between the hops clears the flag, and
                        // the work is then already done or no longer wanted.
                        if (_rebuildQueued) {
                            rebuild();
                        }
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        return;
    }
    _rebuildTimer->start(static_cast<int>(interval - since));
}

void KdsBoardScreen::tick() {
    if (_disposed) {
        return;
    }
    // Stored as well as passed on, since a rebuild between two ticks gives its cards this same
    // time.
    _now = _currentTime();
    // The platform's animation setting has no signal: the clock looks at it, and only a change of it
    // rebuilds (the cancellation notices start or stop pulsing).
    if ((_motion == nullptr || _motion->animationsAllowed()) != _animationsAllowed) {
        rebuild();
        return;
    }
    // An ordinary tick moves only the time on the cards and in the header, without reading the
    // tickets again.
    _cards->setNow(_now);
    _header->setNow(_now);
}

// ---- rebuild ----

void KdsBoardScreen::rebuild() {
    // Runs synchronously, so a caller that has just changed a mark sees it on the cards when this
    // returns. It may be called directly at any time; only `_requestRebuild` holds calls back.
    if (_disposed) {
        return;
    }
    // Whatever asked for a rebuild meanwhile is served by this one.
    _rebuildQueued = false;
    _rebuildTimer->stop();
    // Direct rebuilds restart the interval too, so a client change just after one waits its turn.
    _sinceRebuild.start();
    ++_rebuildCount;
    VeltaSatelliteClient* client = _client;
    const bool isLight = _preferences != nullptr && _preferences->lightMode();
    const bool soundEnabled = _preferences == nullptr || _preferences->soundEnabled();
    const bool animationsAllowed = _motion == nullptr || _motion->animationsAllowed();
    _animationsAllowed = animationsAllowed;

    // Kept for the comparison at the end, which decides whether the board's own `changed` is
    // emitted.
    const KitchenStation previousStation = _selectedStation;
    const int previousVisible = visibleCount();
    const int previousActive = _activeCount;

    QList<KitchenOrder> active;
    // The finished tickets are only counted here: copying and sorting them on every rebuild cost more
    // and more as a service went on (they are kept for the recall).
    int completed = 0;
    int outOfStock = 0;
    bool newSnapshot = false;
    if (client != nullptr) {
        // A snapshot replaces the whole board (after a reconnection it may differ in many tickets):
        // it is dealt afresh like a station change, not patched column by column.
        const std::optional<QDateTime> snapshotAt = client->lastSnapshotAt();
        // Two optionals are compared, so the very first snapshot after none at all also counts as
        // new.
        newSnapshot = snapshotAt != _dealtSnapshotAt;
        _dealtSnapshotAt = snapshotAt;
        // The client's filter is the source of the selected station: `_handleSelectStation` only
        // asks the client to change it, and the board follows here.
        _selectedStation = kitchenStationFromDefaultSetting(client->stationFilter());
        active = client->activeKitchenOrders();
        for (const KitchenOrder& order : client->kitchenOrders()) {
            completed += _isFinished(order.status) ? 1 : 0;
        }
        for (const Product& product : client->products()) {
            if (product.is86) {
                ++outOfStock;
            }
        }
    } else {
        // Without a client `active` stays empty, so the counts below come out as zero.
        _selectedStation = KitchenStation::all;
    }
    const KitchenStation station = _selectedStation;
    _dropHighlightsOfGoneTickets(active);
    // `track` stands first in the condition so that it runs even without a sound cue: the marks
    // read through `shownFor` further down come from the same tracker.
    if (_changes.track(active, station, _now) && _cue != nullptr) {
        _cue->changeAlert();
    }

    _visibleOrders.clear();
    for (const KitchenOrder& order : KdsBoardLogic::filterOrdersForStation(active, station)) {
        if (KdsBoardLogic::isOrderActiveForStation(order, station)) {
            _visibleOrders.append(order);
        }
    }
    // Counted before the station filter. A station with no tickets of its own can thus still tell
    // how many are active elsewhere.
    _activeCount = static_cast<int>(active.size());
    _completedCount = completed;
    _stationCounts = KdsBoardLogic::countActiveTicketsPerStation(active);
    _allDayItems = KdsBoardLogic::aggregateAllDayProduction(_visibleOrders, station);
    _outOfStockCount = outOfStock;

    const int warningMinutes = client != nullptr ? client->kdsWarningMinutes() : kKdsDefaultWarningMinutes;
    const int urgentMinutes = client != nullptr ? client->kdsUrgentMinutes() : kKdsDefaultUrgentMinutes;
    const bool showPaidBadge = client != nullptr && client->showPaidBadgeOnKds();

    QList<KdsTicketCardInputs> cards;
    cards.reserve(_visibleOrders.size());
    int ready = 0;
    const QSet<QString> pendingWrites =
        client != nullptr ? client->ticketsWithPendingWrites() : QSet<QString>();
    // Shared with `_placeGhosts`, so that a ghost's card is built by the same rules as a live one.
    // It captures locals by reference and must not outlive this call.
    auto inputsFor = [&](const KitchenOrder& order) {
        const QList<KitchenOrderItem> lines = KdsBoardLogic::filterItemsForStation(order, station);
        KdsTicketCardInputs card;
        card.order = KdsBoardLogic::projectOrderForStation(order, station, lines);
        card.now = _now;
        card.warningMinutes = warningMinutes;
        card.urgentMinutes = urgentMinutes;
        card.isLight = isLight;
        card.busy = _busyOrderIds.contains(order.id);
        // Each card gets the whole set; the keys hold ticket id and line id, so a card can find
        // its own lines.
        card.busyItemKeys = _busyItemKeys;
        card.pendingWrite = pendingWrites.contains(order.id);
        card.highlighted = _newlyArrivedOrderIds.contains(order.id);
        // Tags appear only where they tell something: on the `all` board, for a ticket whose lines
        // come from at least two stations. A ticket with three lines for one station shows none.
        card.showStationTags = station == KitchenStation::all && spansSeveralStations(lines);
        card.showPaidBadge = showPaidBadge;
        card.selectedStation = station;
        card.animationsAllowed = animationsAllowed;
        const KdsTicketChangeTracker::Shown shown = _changes.shownFor(order, station);
        card.lineMarks = shown.changes.lines;
        card.removedLines = shown.changes.removed;
        card.changedAt = shown.changedAt;
        return card;
    };
    for (const KitchenOrder& order : std::as_const(_visibleOrders)) {
        KdsTicketCardInputs card = inputsFor(order);
        // The projected status is tested, not the ticket's own: what counts is whether the part
        // shown for this station is ready. Void notices are left out, and the count is finished
        // before the ghosts are placed.
        if (!order.isVoidNotice && card.order.status == KitchenStatus::ready) {
            ++ready;
        }
        cards.append(std::move(card));
    }
    _readyTicketCount = ready;
    const QHash<QString, KdsSlotMarks> marks =
        _placeGhosts(cards, inputsFor, client != nullptr ? client->kitchenOrders() : QList<KitchenOrder>());
    // Another station's board, another client's or a new snapshot is a new board: it is dealt from its
    // first card.
    // Otherwise cards keep their columns, so that serving one ticket moves only its own column.
    const bool freshBoard = station != previousStation || _freshDealPending || newSnapshot;
    // Cleared once used, or each later rebuild would deal the whole board again and move every
    // card.
    _freshDealPending = false;
    // Marked first as well: a card that becomes a ghost here shows its new state in this very update,
    // and the height it then reports must already be refused, or the cards below it move at once.
    _cards->setSlotMarks(marks);
    _cards->setCards(cards, freshBoard ? KdsTicketCardListModel::Deal::fresh
                                       : KdsTicketCardListModel::Deal::keepColumns);
    // Set once more on the list as `setCards` leaves it, with the cards of this update in place.
    _cards->setSlotMarks(marks);

    KdsHeaderBarInputs header;
    if (client != nullptr) {
        header.storeName = client->storeName();
        header.connectionState = client->connectionState();
    }
    header.activeTicketCount = visibleCount();
    header.now = _now;
    header.selectedStation = station;
    header.stationCounts = _stationCounts;
    header.soundEnabled = soundEnabled;
    header.lightMode = isLight;
    header.hasCompletedTickets = _completedCount > 0;
    header.undoInFlight = _undoInFlight;
    header.outOfStockCount = _outOfStockCount;
    header.readyCount = _readyTicketCount;
    header.completedTicketCount = _completedCount;
    _header->setInputs(header);

    _allDay->setLight(isLight);
    _allDay->setReadyTicketCount(_readyTicketCount);
    _allDay->setItems(_allDayItems, station);

    // Cards, header and all-day bar have received their inputs above; this signal is for what
    // depends on station and counts, such as the empty state. One ticket leaving while another
    // arrives keeps both counts and emits nothing here.
    if (station != previousStation || visibleCount() != previousVisible || _activeCount != previousActive) {
        _safeNotifyListeners();
    }
}

KdsTicketChanges KdsBoardScreen::ticketChanges(const QString& orderId) const {
    return _changes.changes(orderId);
}

// Acknowledges against the lines the client holds now. When the ticket is gone or the tracker has
// nothing to acknowledge, there is no click and no rebuild.
void KdsBoardScreen::acknowledgeChanges(const QString& orderId) {
    if (_disposed) {
        return;
    }
    const std::optional<KitchenOrder> order = _clientOrder(orderId);
    if (!order || !_changes.acknowledge(orderId, order->items)) {
        return;
    }
    _click();
    rebuild();
}

// ---- computed texts ----

QString KdsBoardScreen::selectedStationCode() const {
    return KdsStationTab::codeFor(_selectedStation);
}

QString KdsBoardScreen::emptyTitle() const {
    if (_selectedStation == KitchenStation::all) {
        return tr("Passe cuisine dégagé");
    }
    return tr("Aucun ticket sur « %1 »").arg(KdsStationTab::shortLabelFor(_selectedStation));
}

QString KdsBoardScreen::emptyText() const {
    if (_selectedStation == KitchenStation::all) {
        return tr("Les prochains bons de commande s'afficheront ici automatiquement avec alerte sonore.");
    }
    return tr("Aucune commande active n'est routée vers ce poste pour le moment.");
}

// Offered on a single station only, and only while tickets are active somewhere. With three active
// tickets the text reads "Voir tous les postes (3)".
bool KdsBoardScreen::showAllButtonVisible() const {
    return _selectedStation != KitchenStation::all && _activeCount > 0;
}

QString KdsBoardScreen::showAllButtonText() const {
    return tr("Voir tous les postes (%1)").arg(_activeCount);
}

// Changes with the number of columns and with nothing else: three columns give
// `kds_masonry_board_3_cols`.
QString KdsBoardScreen::masonryKey() const {
    return QStringLiteral("kds_masonry_board_") + QString::number(_cards->columnCount()) +
           QStringLiteral("_cols");
}

// ---- events ----

void KdsBoardScreen::_onNewKitchenOrder(const KitchenOrder& order) {
    if (_disposed || _client == nullptr) {
        return;
    }
    // Asks the client for its filter and not `_selectedStation`, which is only as recent as the
    // last rebuild. A ticket that fails this test gets neither sound nor highlight.
    if (!KdsBoardLogic::shouldChimeForNewOrder(order, _client->stationFilter())) {
        return;
    }
    if (_cue != nullptr) {
        _cue->urgentAlert();
    }
    _markOrderNewlyArrived(order.id);
}

void KdsBoardScreen::_onSessionRevoked(const QString& message) {
    if (_disposed) {
        return;
    }
    // A message of blanks only counts as empty and gives way to the built-in text.
    const QString text = message.trimmed();
    _showFeedback(text.isEmpty() ? tr(kRevokedFallback) : text, true);
}

// Each ticket has one timer, made at its first arrival and reused while the highlight lasts. The
// id goes into the set before the rebuild is requested, because the rebuild reads the set to
// highlight the card.
void KdsBoardScreen::_markOrderNewlyArrived(const QString& orderId) {
    if (orderId.isEmpty() || _disposed) {
        return;
    }
    QTimer* timer = _newlyArrivedTimers.value(orderId);
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, orderId] { _endHighlight(orderId); });
        _newlyArrivedTimers.insert(orderId, timer);
    }
    _newlyArrivedOrderIds.insert(orderId);
    _cards->markArrived(orderId);
    _requestRebuild();
    // A second arrival of the same ticket gives it the full time again, counted while it is on screen.
    _highlightLeftMs.insert(orderId, static_cast<int>(_timings.highlightDuration.count()));
    // Stopped so that the end of the first arrival cannot cut the new time short;
    // `_onCardOnScreen` then carries on from whether the card is visible now.
    timer->stop();
    _onCardOnScreen(orderId, _cards->isOnScreen(orderId));
}

// Runs inside the timer's own timeout, so the timer is only deleted later: destroying it here
// would destroy the sender of the signal being handled. Taking it out of the map lets a later
// arrival make a new one.
void KdsBoardScreen::_endHighlight(const QString& orderId) {
    if (QTimer* timer = _newlyArrivedTimers.take(orderId)) {
        timer->deleteLater();
    }
    if (_disposed) {
        return;
    }
    _newlyArrivedOrderIds.remove(orderId);
    _highlightLeftMs.remove(orderId);
    // In a rush many highlights end close together: one rebuild serves them.
    _requestRebuild();
}

void KdsBoardScreen::_click() {
    if (_cue != nullptr) {
        _cue->click();
    }
}

void KdsBoardScreen::_showFeedback(const QString& message, bool isError) {
    if (_disposed || _messages == nullptr) {
        return;
    }
    _messages->show(message, isError);
}

// Searches all the client's tickets, finished ones included, so that a ticket already off the
// board can still be recalled. It returns a copy, which stays valid when the client's list
// changes.
std::optional<KitchenOrder> KdsBoardScreen::_clientOrder(const QString& orderId) const {
    if (_client == nullptr) {
        return std::nullopt;
    }
    for (const KitchenOrder& order : _client->kitchenOrders()) {
        if (order.id == orderId) {
            return order;
        }
    }
    return std::nullopt;
}

// `marks` is one of the board's own sets, for tickets or for lines. The rebuild is direct and not
// requested, so the buttons change state at once and not after the interval.
void KdsBoardScreen::_markBusy(QSet<QString>& marks, const QString& key, bool busy) {
    if (busy) {
        marks.insert(key);
    } else {
        marks.remove(key);
    }
    rebuild();
}

void KdsBoardScreen::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

// ---- actions ----

QCoro::Task<void> KdsBoardScreen::_handleSelectStation(KitchenStation station) {
    if (_disposed || _client == nullptr) {
        co_return;
    }
    _click();
    // `_selectedStation` is left alone here; it changes at the first rebuild after the client has
    // taken the new filter.
    QCoro::Task<void> choosing = _client->setStationFilter(KdsBoardLogic::stationRpcCode(station));
    co_await std::move(choosing);
}

// A ticket write runs with the ticket marked busy (its buttons wait), then says how it went.
QCoro::Task<void> KdsBoardScreen::_runOrderWrite(QString orderId, std::function<QCoro::Task<bool>()> write,
                                                 QString success, QString failure) {
    // The board can be destroyed while the write is awaited. After the wait `self` is tested
    // first, because reading `_disposed` on a destroyed board would itself be invalid. The
    // arguments are taken by value for the same reason: they live in the coroutine, whatever
    // becomes of the caller.
    QPointer<KdsBoardScreen> self(this);
    _click();
    // Made before the write starts: bump, recall and reprint look in `_busyOrderIds` and drop a
    // second request for this ticket instead of queueing it.
    VeltaBusyMark busy(
        this, [this, orderId](bool on) { _markBusy(_busyOrderIds, orderId, on); },
        [this] { return !_disposed; });
    QCoro::Task<bool> running = write();
    const bool applied = co_await std::move(running);
    if (self == nullptr || _disposed) {
        co_return;
    }
    _showFeedback(applied ? success : failure, !applied);
}

QCoro::Task<void> KdsBoardScreen::_handleBumpOrder(KitchenOrder order, KitchenStatus status) {
    if (_disposed || _client == nullptr || _busyOrderIds.contains(order.id)) {
        co_return;
    }
    VeltaSatelliteClient* client = _client;
    // Taken before the write is prepared: marking the ticket busy runs a rebuild, which may
    // replace `_selectedStation` before `write` is called. The bump must go to the station the
    // cook was looking at.
    const std::optional<QString> stationCode = KdsBoardLogic::stationRpcCode(_selectedStation);
    const QString id = order.id;
    QCoro::Task<void> running = _runOrderWrite(
        id, [client, id, status, stationCode] { return client->bumpKitchenOrder(id, status, stationCode); },
        KdsBoardLogic::bumpSuccessMessage(order, status),
        tr("Échec de mise à jour du ticket %1.").arg(order.orderNumber));
    co_await std::move(running);
}

QCoro::Task<void> KdsBoardScreen::_handleRecallOrder(KitchenOrder order) {
    if (_disposed || _client == nullptr || _busyOrderIds.contains(order.id)) {
        co_return;
    }
    VeltaSatelliteClient* client = _client;
    // Unlike a bump or a reprint, a recall carries no station code: the request names the ticket
    // alone.
    const QString id = order.id;
    QCoro::Task<void> running = _runOrderWrite(
        id, [client, id] { return client->recallKitchenOrder(id); },
        tr("Ticket %1 rappelé en cuisine.").arg(order.orderNumber),
        tr("Impossible de rappeler le ticket %1.").arg(order.orderNumber));
    co_await std::move(running);
}

QCoro::Task<void> KdsBoardScreen::_handleReprintOrder(KitchenOrder order) {
    if (_disposed || _client == nullptr || _busyOrderIds.contains(order.id)) {
        co_return;
    }
    VeltaSatelliteClient* client = _client;
    const std::optional<QString> stationCode = KdsBoardLogic::stationRpcCode(_selectedStation);
    const QString id = order.id;
    QCoro::Task<void> running = _runOrderWrite(
        id, [client, id, stationCode] { return client->reprintKitchenOrder(id, stationCode); },
        tr("Ticket %1 envoyé à l'imprimante cuisine.").arg(order.orderNumber),
        tr("Échec de réimpression du ticket %1.").arg(order.orderNumber));
    co_await std::move(running);
}

QCoro::Task<void> KdsBoardScreen::_handleToggleItem(KitchenOrder order, KitchenOrderItem line) {
    // Ticket and line are joined, for example `T12:3`, so that equal line ids on two tickets do
    // not block each other. A line is also refused while its whole ticket is busy.
    const QString key = order.id + QLatin1Char(':') + line.id;
    if (_disposed || _client == nullptr || _busyItemKeys.contains(key) || _busyOrderIds.contains(order.id)) {
        co_return;
    }
    QPointer<KdsBoardScreen> self(this);
    VeltaSatelliteClient* client = _client;
    _click();
    VeltaBusyMark busy(
        this, [this, key](bool on) { _markBusy(_busyItemKeys, key, on); }, [this] { return !_disposed; });
    const KitchenStatus target = isTicked(line.status) ? KitchenStatus::preparing : KitchenStatus::ready;
    QCoro::Task<bool> toggling = client->toggleKitchenItem(order.id, line.id, target);
    const bool applied = co_await std::move(toggling);
    if (self == nullptr || _disposed) {
        co_return;
    }
    // Only a failure is announced; a success is silent here.
    if (!applied) {
        _showFeedback(tr("Impossible de mettre à jour « %1 ».").arg(line.productLabel), true);
    }
}

QCoro::Task<void> KdsBoardScreen::_handleUndoLastServed() {
    if (_disposed || _client == nullptr || _undoInFlight) {
        co_return;
    }
    const QList<KitchenOrder> completed = _client->completedKitchenOrders();
    // Recalls the first ticket of the client's completed list. The busy test is repeated from
    // `_handleRecallOrder` so that the undo is not shown as running for a recall that would be
    // refused at once.
    if (completed.isEmpty() || _busyOrderIds.contains(completed.constFirst().id)) {
        co_return;
    }
    VeltaBusyMark inFlight(this, [this](bool on) {
        _undoInFlight = on;
        rebuild();
    });
    QCoro::Task<void> recalling = _handleRecallOrder(completed.constFirst());
    co_await std::move(recalling);
}

QCoro::Task<void> KdsBoardScreen::_handleToggle86(qint64 productId, bool is86) {
    if (_disposed || _client == nullptr) {
        co_return;
    }
    QPointer<KdsBoardScreen> self(this);
    VeltaSatelliteClient* client = _client;
    // Looked up before the wait, so the message names the product as it was at the tap. An unknown
    // id leaves the label empty and the write is still sent.
    QString label;
    for (const Product& product : client->products()) {
        if (product.id == productId) {
            label = product.label;
            break;
        }
    }
    QCoro::Task<bool> marking = client->toggleProduct86(productId, is86, client->deviceName());
    const bool applied = co_await std::move(marking);
    if (self == nullptr || _disposed) {
        co_return;
    }
    if (!applied) {
        _showFeedback(tr("Impossible de mettre à jour « %1 ».").arg(label), true);
    } else if (is86) {
        _showFeedback(tr("« %1 » marqué ÉPUISÉ (86).").arg(label));
    } else {
        _showFeedback(tr("« %1 » remis DISPONIBLE.").arg(label));
    }
}

QCoro::Task<void> KdsBoardScreen::_handleResync() {
    if (_disposed || _client == nullptr) {
        co_return;
    }
    QPointer<KdsBoardScreen> self(this);
    co_await _client->refreshSnapshot();
    if (self == nullptr || _disposed) {
        co_return;
    }
    _showFeedback(tr(kResyncDone));
}

// ---- QML forms ----

void KdsBoardScreen::selectStation(const QString& code) {
    // A code that matches no tab is ignored and the station stays as it is.
    const QString trimmed = code.trimmed();
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        if (KdsStationTab::codeFor(tab.station) == trimmed) {
            // The returned task is dropped on purpose here and in the forms below: a QCoro
            // coroutine starts running at the call and goes on without its task object.
            _handleSelectStation(tab.station);
            return;
        }
    }
}

void KdsBoardScreen::bumpOrder(const QString& orderId) {
    const std::optional<KitchenOrder> order = _clientOrder(orderId);
    if (!order.has_value()) {
        return;
    }
    KitchenStatus target;
    // The target comes from the card on the board, so the bump does what its button offers. A
    // ticket without a card gets the same decision from its lines for the selected station.
    if (const KdsTicketCardViewModel* card = _cards->viewModelFor(orderId)) {
        target = card->bumpTargetStatus();
    } else {
        const QList<KitchenOrderItem> lines = KdsBoardLogic::filterItemsForStation(*order, _selectedStation);
        target = KdsTicketCardViewModel::_resolveBumpAction(
                     KdsBoardLogic::projectOrderForStation(*order, _selectedStation, lines))
                     .targetStatus;
    }
    // The same conditions as in `_handleBumpOrder`, so a refused bump leaves no ghost and no
    // guard. The ghost is noted before the write, because the write's busy mark rebuilds the board
    // at once and that rebuild must already find it.
    if (!_busyOrderIds.contains(orderId) && _client != nullptr && !_disposed) {
        _ghosts->bumped(*order, target);
    }
    _handleBumpOrder(*order, target);
}

void KdsBoardScreen::recallOrder(const QString& orderId) {
    if (const std::optional<KitchenOrder> order = _clientOrder(orderId)) {
        _handleRecallOrder(*order);
    }
}

void KdsBoardScreen::reprintOrder(const QString& orderId) {
    if (const std::optional<KitchenOrder> order = _clientOrder(orderId)) {
        _handleReprintOrder(*order);
    }
}

// Line and ticket are both looked up afresh, so the toggle starts from the client's present
// status; an id that is gone does nothing.
void KdsBoardScreen::toggleItem(const QString& orderId, const QString& itemId) {
    const std::optional<KitchenOrder> order = _clientOrder(orderId);
    if (!order.has_value()) {
        return;
    }
    for (const KitchenOrderItem& line : order->items) {
        if (line.id == itemId) {
            _handleToggleItem(*order, line);
            return;
        }
    }
}

void KdsBoardScreen::undoLastServed() {
    _handleUndoLastServed();
}

void KdsBoardScreen::toggleProduct86(qint64 productId, bool is86) {
    _handleToggle86(productId, is86);
}

void KdsBoardScreen::resync() {
    _handleResync();
}

void KdsBoardScreen::disconnectFromMaster() {
    // The client stays attached with its connections, so the board goes on following its state
    // after the disconnection.
    if (!_disposed && _client != nullptr) {
        _client->disconnect();
    }
}

void KdsBoardScreen::toggleSound() {
    if (_disposed || _preferences == nullptr) {
        return;
    }
    _preferences->toggleSound();
    // After the switch: heard only when sound has just been turned on.
    _click();
}

void KdsBoardScreen::toggleTheme() {
    if (_disposed || _preferences == nullptr) {
        return;
    }
    _click();
    // No rebuild is asked for here: the constructor connects the preferences' `changed` to
    // `rebuild`, which hands the light mode on.
    _preferences->toggleLightMode();
}

// Only clicks and emits a request, as do the two methods below; whoever listens opens the dialog,
// and the board keeps no record of it.
void KdsBoardScreen::openRecall() {
    if (_disposed) {
        return;
    }
    _click();
    emit recallDialogRequested();
}

void KdsBoardScreen::openStock86() {
    if (_disposed) {
        return;
    }
    _click();
    emit stock86DialogRequested();
}

void KdsBoardScreen::openNetwork() {
    if (_disposed) {
        return;
    }
    _click();
    emit networkDialogRequested();
}

} // namespace velta

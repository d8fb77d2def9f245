#pragma once

#include "core/models/kitchen_order.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_ticket_changes.h"
#include "screens/board/kds_ticket_change_tracker.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velta {

class KdsAllDayBarViewModel;
class KdsBoardGhosts;
struct KdsSlotMarks;
struct KdsTicketCardInputs;
class KdsBoardKeys;
class KdsBottomMessageHost;
class KdsHeaderBarViewModel;
class KdsOfflineBandViewModel;
class KdsPreferencesController;
class KdsTicketCardListModel;
class MotionSettings;
class VeltaSatelliteClient;
class VeltaSoundCue;

struct KdsBoardScreenTimings {
    std::chrono::milliseconds clockInterval{1000};
    std::chrono::milliseconds highlightDuration{6000};
    // The shortest time between two rebuilds asked for by notifications: one display frame, so that
    // a burst of client changes costs one rebuild per frame at most, whatever the message rate.
    std::chrono::milliseconds rebuildInterval{16};
    // After a bump: how long a ticket that left stays as a ghost, how long its slot ignores taps.
    std::chrono::milliseconds ghostDuration{1500};
    std::chrono::milliseconds tapGuardDuration{600};
};

// The kitchen board's controller: the screen state (its clock, busy marks, undo flag and the highlights
// of newly arrived tickets), what the board shows computed afresh from the client on every rebuild, and
// the cooks' actions turned into the client's writes with their bottom messages.
//
// The screen holds no restaurant data. It rebuilds whenever the client or the preferences notify. Client
// changes are gathered: the rebuild runs on a later loop turn, at most once per display frame, so that a
// burst of messages costs one rebuild, and a ticket's arrival (announced by the client on the turn after
// its change) is built together with it, already highlighted. The 1-second clock changes only what
// shows time: the cards' timers and urgency and the header clock. It is "shown" from its creation until
// `dispose`; events, ticks and write completions that arrive later change nothing and show nothing.
class KdsBoardScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_MOC_INCLUDE("screens/board/kds_ticket_card_list_model.h")
    Q_MOC_INCLUDE("screens/board/views/kds_all_day_bar_view_model.h")
    Q_MOC_INCLUDE("screens/board/views/kds_header_bar_view_model.h")
    Q_MOC_INCLUDE("screens/board/views/kds_offline_band_view_model.h")
    Q_MOC_INCLUDE("mesh_client/velta_satellite_client.h")
    Q_PROPERTY(velta::KdsTicketCardListModel* cards READ cards CONSTANT)
    Q_PROPERTY(velta::KdsHeaderBarViewModel* header READ header CONSTANT)
    Q_PROPERTY(velta::KdsAllDayBarViewModel* allDay READ allDay CONSTANT)
    Q_PROPERTY(velta::KdsOfflineBandViewModel* offlineBand READ offlineBand CONSTANT)
    Q_PROPERTY(QString selectedStationCode READ selectedStationCode NOTIFY changed)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY changed)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool showAllButtonVisible READ showAllButtonVisible NOTIFY changed)
    Q_PROPERTY(QString showAllButtonText READ showAllButtonText NOTIFY changed)
    Q_PROPERTY(QString masonryKey READ masonryKey NOTIFY changed)
    // The bump bar and keyboard: the selection, the tile numbers and the key overlay.
    Q_MOC_INCLUDE("screens/board/keys/kds_board_keys.h")
    Q_PROPERTY(velta::KdsBoardKeys* keys READ keys CONSTANT)

public:
    using Timings = KdsBoardScreenTimings;
    using Clock = std::function<QDateTime()>;

    // Nothing is bound yet when `client` is null; `clock` defaults to the client's own clock (or the
    // current local time without a client). Without `cue` the board plays no sound.
    KdsBoardScreen(VeltaSatelliteClient* client, KdsPreferencesController* preferences,
                   KdsBottomMessageHost* messages, QObject* parent = nullptr, Timings timings = {},
                   Clock clock = {}, std::shared_ptr<MotionSettings> motion = {},
                   std::shared_ptr<VeltaSoundCue> cue = {});
    ~KdsBoardScreen() override;

    // --- binding ---
    VeltaSatelliteClient* client() const;
    // Re-binds both event streams when the object differs from the one bound, then rebuilds.
    void setClient(VeltaSatelliteClient* client);
    // Ends the screen: the clock, both subscriptions and every highlight timer stop.
    void dispose();
    bool isShown() const { return !_disposed; }

    // --- screen state ---
    QDateTime now() const { return _now; }
    const QSet<QString>& busyOrderIds() const { return _busyOrderIds; }
    const QSet<QString>& busyItemKeys() const { return _busyItemKeys; }
    bool undoInFlight() const { return _undoInFlight; }
    const QSet<QString>& newlyArrivedOrderIds() const { return _newlyArrivedOrderIds; }
    bool hasHighlightTimer(const QString& orderId) const { return _newlyArrivedTimers.contains(orderId); }
    // The highlight's time runs only while the card is on screen: a ticket that arrives out of sight
    // stays highlighted until it has been seen for the whole time.
    bool highlightRunning(const QString& orderId) const;
    // A bumped ticket that left the board and still stands in its place; a slot ignoring taps.
    bool isGhost(const QString& orderId) const;
    bool isTapGuarded(const QString& orderId) const;
    // How many active tickets the board remembers a first-seen version of (never more than the client's
    // active tickets), and what changed on one since (nothing when unknown or acknowledged).
    int trackedTicketCount() const { return _changes.size(); }
    KdsTicketChanges ticketChanges(const QString& orderId) const;

    // --- values of the last rebuild ---
    KitchenStation selectedStation() const { return _selectedStation; }
    QString selectedStationCode() const;
    const QList<KitchenOrder>& visibleOrders() const { return _visibleOrders; }
    int visibleCount() const { return static_cast<int>(_visibleOrders.size()); }
    int activeCount() const { return _activeCount; }
    int completedCount() const { return _completedCount; }
    const QMap<KitchenStation, int>& stationCounts() const { return _stationCounts; }
    const QList<AllDayProductionItem>& allDayItems() const { return _allDayItems; }
    int readyTicketCount() const { return _readyTicketCount; }
    int outOfStockCount() const { return _outOfStockCount; }
    bool showEmptyState() const { return _visibleOrders.isEmpty(); }
    QString emptyTitle() const;
    QString emptyText() const;
    bool showAllButtonVisible() const;
    QString showAllButtonText() const;
    // "kds_masonry_board_" + column count + "_cols".
    QString masonryKey() const;

    KdsTicketCardListModel* cards() const { return _cards; }
    KdsHeaderBarViewModel* header() const { return _header; }
    KdsAllDayBarViewModel* allDay() const { return _allDay; }
    KdsOfflineBandViewModel* offlineBand() const { return _offlineBand; }
    KdsBoardKeys* keys() const { return _keys; }

    // Recomputes everything from the client and the preferences and updates the views, now.
    void rebuild();
    // How many rebuilds ran since the screen was created.
    int rebuildCount() const { return _rebuildCount; }
    // A rebuild has been asked for and has not run yet.
    bool rebuildPending() const { return _rebuildQueued; }
    // What the 1-second clock does: takes the current time and hands it to what shows time.
    void tick();

    // --- actions (the handlers complete when their write has completed) ---
    QCoro::Task<void> _handleSelectStation(KitchenStation station);
    QCoro::Task<void> _handleBumpOrder(KitchenOrder order, KitchenStatus status);
    QCoro::Task<void> _handleRecallOrder(KitchenOrder order);
    QCoro::Task<void> _handleReprintOrder(KitchenOrder order);
    QCoro::Task<void> _runOrderWrite(QString orderId, std::function<QCoro::Task<bool>()> write,
                                     QString success, QString failure);
    QCoro::Task<void> _handleToggleItem(KitchenOrder order, KitchenOrderItem line);
    QCoro::Task<void> _handleUndoLastServed();
    QCoro::Task<void> _handleToggle86(qint64 productId, bool is86);
    QCoro::Task<void> _handleResync();

    // QML forms, by id as the views know them; each finds the ticket as the client holds it now.
    Q_INVOKABLE void selectStation(const QString& code);
    // The target is the one the ticket's card offers now.
    Q_INVOKABLE void bumpOrder(const QString& orderId);
    // The same from a finger on the card: ignored while the card's slot ignores taps (just bumped).
    Q_INVOKABLE void tapBumpOrder(const QString& orderId);
    Q_INVOKABLE void tapToggleItem(const QString& orderId, const QString& itemId);
    // The ghost's undo: the ticket it stands for comes back, unless the slot still ignores taps.
    Q_INVOKABLE void undoGhost(const QString& orderId);
    Q_INVOKABLE void recallOrder(const QString& orderId);
    Q_INVOKABLE void reprintOrder(const QString& orderId);
    // The cook has seen what changed: the marks go and the ticket as it is now becomes the first seen.
    Q_INVOKABLE void acknowledgeChanges(const QString& orderId);
    Q_INVOKABLE void toggleItem(const QString& orderId, const QString& itemId);
    Q_INVOKABLE void undoLastServed();
    Q_INVOKABLE void toggleProduct86(qint64 productId, bool is86);
    Q_INVOKABLE void resync();
    Q_INVOKABLE void disconnectFromMaster();
    Q_INVOKABLE void toggleSound();
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void openRecall();
    Q_INVOKABLE void openStock86();
    Q_INVOKABLE void openNetwork();

signals:
    void changed();
    // The dialogs open over the board on these.
    void recallDialogRequested();
    void stock86DialogRequested();
    void networkDialogRequested();

private:
    void _attachClientStreams(VeltaSatelliteClient* client);
    void _detachClientStreams();
    void _onClientChanged();
    // A rebuild on a later loop turn, at least `rebuildInterval` after the previous one; many requests
    // before it runs are served by that one rebuild.
    void _requestRebuild();
    void _onNewKitchenOrder(const KitchenOrder& order);
    void _onSessionRevoked(const QString& message);
    void _markOrderNewlyArrived(const QString& orderId);
    void _endHighlight(const QString& orderId);
    // Starts or pauses a highlight's time as its card comes on screen or leaves it.
    void _onCardOnScreen(const QString& orderId, bool onScreen);
    void _dropHighlightsOfGoneTickets(const QList<KitchenOrder>& active);
    // The ghosts put back in their places among `cards`, and every slot's marks handed to the cards.
    using CardInputsFor = std::function<KdsTicketCardInputs(const KitchenOrder&)>;
    // `orders`: all the client's tickets; a ghost whose ticket is finished there can be undone.
    QHash<QString, KdsSlotMarks> _placeGhosts(QList<KdsTicketCardInputs>& cards,
                                              const CardInputsFor& inputsFor,
                                              const QList<KitchenOrder>& orders) const;
    // Served or cancelled: the tickets the recall offers.
    static bool _isFinished(KitchenStatus status) {
        return status == KitchenStatus::served || status == KitchenStatus::cancelled;
    }
    void _click();
    void _showFeedback(const QString& message, bool isError = false);
    QDateTime _currentTime() const;
    std::optional<KitchenOrder> _clientOrder(const QString& orderId) const;
    // Adds or removes the busy mark, then rebuilds so that the ticket's buttons follow.
    void _markBusy(QSet<QString>& marks, const QString& key, bool busy);
    void _safeNotifyListeners();

    Timings _timings;
    Clock _clock;
    std::shared_ptr<MotionSettings> _motion;
    std::shared_ptr<VeltaSoundCue> _cue;
    QPointer<KdsPreferencesController> _preferences;
    QPointer<KdsBottomMessageHost> _messages;

    QDateTime _now;
    QTimer* _clockTimer = nullptr; // child
    QPointer<VeltaSatelliteClient> _client;
    QMetaObject::Connection _newOrderSubscription;
    QMetaObject::Connection _sessionRevokedSubscription;
    QMetaObject::Connection _clientChangedSubscription;
    QMetaObject::Connection _preferencesSubscription;
    QSet<QString> _busyOrderIds;
    QSet<QString> _busyItemKeys;
    bool _undoInFlight = false;
    QSet<QString> _newlyArrivedOrderIds;
    QHash<QString, QTimer*> _newlyArrivedTimers;
    QHash<QString, int> _highlightLeftMs; // time still to show, of the highlights paused off screen
    KdsBoardGhosts* _ghosts = nullptr;    // child
    KdsTicketChangeTracker _changes;      // the first-seen lines of the active tickets
    bool _disposed = false;
    bool _rebuildQueued = false;
    int _rebuildCount = 0;
    bool _animationsAllowed = true; // as of the last rebuild
    bool _freshDealPending = false; // the next rebuild deals the cards afresh (another client)
    // The bound client's last snapshot as the previous rebuild saw it: a newer one is a new board.
    std::optional<QDateTime> _dealtSnapshotAt;
    QElapsedTimer _sinceRebuild;     // since the last rebuild
    QTimer* _rebuildTimer = nullptr; // child

    // Values of the last rebuild.
    KitchenStation _selectedStation = KitchenStation::all;
    QList<KitchenOrder> _visibleOrders;
    int _activeCount = 0;
    int _completedCount = 0;
    QMap<KitchenStation, int> _stationCounts;
    QList<AllDayProductionItem> _allDayItems;
    int _readyTicketCount = 0;
    int _outOfStockCount = 0;

    KdsTicketCardListModel* _cards = nullptr;        // child
    KdsHeaderBarViewModel* _header = nullptr;        // child
    KdsAllDayBarViewModel* _allDay = nullptr;        // child
    KdsOfflineBandViewModel* _offlineBand = nullptr; // child
    KdsBoardKeys* _keys = nullptr;                   // child; its key map read from the preferences
};

} // namespace velta

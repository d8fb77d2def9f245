#pragma once

#include "core/models/cart_item.h"
#include "core/models/catalogue_category.h"
#include "core/models/catalogue_modifiers.h"
#include "core/models/catalogue_product.h"
#include "core/models/floor_settings.h"
#include "core/models/floor_table.h"
#include "core/models/kitchen_order.h"
#include "core/models/visual_identity.h"
#include "mesh_client/store/kitchen_tickets.h"
#include "mesh_client/store/open_tabs.h"

#include <boost/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace velta {

struct VeltaSatelliteClientTestPeer;

// The restaurant as the master register last described it: settings, dining room, catalogue, open tabs
// and kitchen tickets, kept current by snapshots and live events. It knows nothing of the network: the
// client hands it what arrived and tells the listeners afterwards. None of its operations notifies; a
// record that fails to parse throws RecordParseError (or another std::exception) to the caller, and
// what a failing operation changed before stays changed.
class RestaurantStore {
public:
    using Clock = std::function<QDateTime()>;
    // What the store cannot do by itself: the event streams, the standby address the failover keeps,
    // the media files a manifest names and the catalogue refresh a stock event may ask for. Each may be
    // left empty.
    struct Hooks {
        KitchenTickets::Publish newKitchenOrder;
        KitchenTickets::Publish orderReady;
        // The snapshot's "standby_secondary_host_url" as read (present, possibly null).
        std::function<void(std::optional<QString>)> standbyUrl;
        std::function<void(const boost::json::array&)> mediaManifest;
        std::function<void()> catalogueRefresh;
    };

    static constexpr int kWarningMinutesCap = 120;
    static constexpr int kUrgentMinutesCap = 240;

    RestaurantStore(int warningMinutes, int urgentMinutes, Clock clock, Hooks hooks = {});

    void setClock(Clock clock);
    void setHooks(Hooks hooks);

    // One live-channel event and its payload (any JSON value). True when the event is the store's and
    // was applied (the caller then notifies); false for an event of another part, or an object event
    // whose payload is not an object. Throws like the handler it runs.
    bool apply(QStringView event, const boost::json::value& payload);

    // Applies the snapshot's keys in their documented order; a failing step throws and leaves the
    // earlier steps applied.
    void applySnapshot(const boost::json::object& snapshot);
    // Parses and applies the body of a 200 answer to "/api/snapshot" (the snapshot itself or an object
    // holding it under "snapshot"); throws when its bytes do not match its character set.
    void applySnapshotAnswer(const QByteArray& body, const QByteArray& contentType);

    // The kitchen tickets (kitchen_events.cpp).
    KitchenTickets& tickets() { return _tickets; }
    const KitchenTickets& tickets() const { return _tickets; }
    const QList<KitchenOrder>& kitchenOrders() const { return _tickets.kitchenOrders(); }
    const QSet<QString>& readyTableIds() const { return _tickets.readyTableIds(); }
    QList<KitchenOrder> activeKitchenOrders() const { return _tickets.activeKitchenOrders(); }
    QList<KitchenOrder> completedKitchenOrders() const { return _tickets.completedKitchenOrders(); }

    // --- catalogue and stock (catalogue_events.cpp) ---
    void applyProduct86Updated(const boost::json::object& payload);
    void applyStockUpdated(const boost::json::object& payload);
    void applyModifiersUpdated(const boost::json::value& payload);
    // "VISUAL_IDENTITY_UPDATED": the identity and its media manifest. Unlike the snapshot's step, a
    // malformed identity throws.
    void applyVisualIdentityUpdated(const boost::json::object& payload);
    // The groups of a "modifier_groups" array; any malformed element fails the whole list.
    static QList<ModifierGroup> parseModifierGroups(const boost::json::array& groups);
    // A copy of `object` in which each listed key holding a JSON boolean holds 1 or 0 instead.
    static boost::json::object normalizeBoolInts(const boost::json::object& object,
                                                 std::initializer_list<std::string_view> keys);

    // --- dining room and open tabs (floor_events.cpp) ---
    void applyTableUpdated(const boost::json::value& payload);
    // `catalogue` (from catalogueIndex) saves rebuilding the product index for each tab of a snapshot.
    void upsertOpenTab(const boost::json::object& tab, const QHash<qint64, qsizetype>* catalogue = nullptr);
    void deleteOpenTab(const boost::json::object& payload);
    void applyBilliardUpdated(const boost::json::value& payload);
    // The lines of a tab; a line that does not parse is logged and left out. Lines whose product is not
    // in the catalogue get a stand-alone product made from the line.
    QList<CartItem> parseCartItemsList(const boost::json::array& lines,
                                       const QHash<qint64, qsizetype>* catalogue = nullptr) const;
    // A replayed write of the offline outbox, with the master register's answer.
    void applyOutboxReplayResult(const QString& path, const boost::json::object& request,
                                 const boost::json::object& answer);
    void clearOpenTableVersions() { _tabs.clearVersions(); }

    // --- settings of the lease or the authentication answer ---
    void setStoreName(QString name) { _storeName = std::move(name); }
    // Also the symbol every amount of the application is written with.
    void setCurrencySymbol(QString symbol);
    // Replaces everything with the sample restaurant of demo mode, as of `at`.
    void loadDemoRestaurant(int warningMinutes, int urgentMinutes, TableAccessConfig tableAccess,
                            WaiterPayConfig waiterPay, const QDateTime& at);
    // Demo mode's refresh: the snapshot time only.
    void markSnapshotTime(const QDateTime& at) { _lastSnapshotAt = at; }

    // --- state ---
    const QString& storeNameField() const { return _storeName; }
    const QString& currencySymbol() const { return _currencySymbol; }
    int kdsWarningMinutes() const { return _kdsWarningMinutes; }
    int kdsUrgentMinutes() const { return _kdsUrgentMinutes; }
    bool showPaidBadgeOnKds() const { return _showPaidBadgeOnKds; }
    const std::optional<QDateTime>& lastSnapshotAt() const { return _lastSnapshotAt; }
    const QList<RestaurantTable>& tables() const { return _tables; }
    const QList<Product>& products() const { return _products; }
    const QStringList& categoryNames() const { return _categoryNames; }
    const QList<PosCategory>& categories() const { return _categories; }
    const QMap<QString, QList<CartItem>>& openTabItems() const { return _tabs.items(); }
    const QMap<QString, boost::json::object>& openTabs() const { return _tabs.headers(); }
    const QMap<QString, qint64>& openTableVersions() const { return _tabs.versions(); }
    const QList<BilliardSession>& billiardSessions() const { return _billiardSessions; }
    const RestaurantVisualIdentity& visualIdentity() const { return _visualIdentity; }
    const TableAccessConfig& tableAccessConfig() const { return _tableAccessConfig; }
    const WaiterPayConfig& waiterPayConfig() const { return _waiterPayConfig; }

private:
    friend struct VeltaSatelliteClientTestPeer;

    QDateTime now() const { return _clock(); }

    // --- snapshot steps (snapshot_steps.cpp), in the order applySnapshot runs them ---
    void _applySnapshotTime();
    void _applySnapshotStoreName(const boost::json::object& snapshot);
    void _applySnapshotCurrency(const boost::json::object& snapshot);
    void _readSnapshotKioskFlags(const boost::json::object& snapshot);
    void _applySnapshotWarningMinutes(const boost::json::object& snapshot);
    void _applySnapshotUrgentMinutes(const boost::json::object& snapshot);
    void _applySnapshotPaidBadge(const boost::json::object& snapshot);
    void _applySnapshotTableAccess(const boost::json::object& snapshot);
    void _applySnapshotWaiterPay(const boost::json::object& snapshot);
    void _readSnapshotKioskResetSeconds(const boost::json::object& snapshot);
    void _applySnapshotStandbyUrl(const boost::json::object& snapshot);
    void _applySnapshotVisualIdentity(const boost::json::object& snapshot);
    void _applySnapshotFloors(const boost::json::object& snapshot);
    void _applySnapshotTables(const boost::json::object& snapshot);
    void _applySnapshotProducts(const boost::json::object& snapshot);
    void _applySnapshotCategories(const boost::json::object& snapshot);
    void _applySnapshotModifierGroups(const boost::json::object& snapshot);
    void _applySnapshotKitchenOrders(const boost::json::object& snapshot);
    void _applySnapshotOpenTabs(const boost::json::object& snapshot);
    void _applySnapshotOpenTableVersions(const boost::json::object& snapshot);
    void _applySnapshotBilliardSessions(const boost::json::object& snapshot);
    void _readSnapshotComboMenus(const boost::json::object& snapshot);
    void _readSnapshotPricingRules(const boost::json::object& snapshot);
    void _applySnapshotMediaManifest(const boost::json::object& snapshot);
    void _mediaManifest(const boost::json::array& manifest) const;

    // --- open tabs ---
    // Position in `_products` of each product id; a later entry with the same id wins.
    QHash<qint64, qsizetype> _catalogueIndex() const;
    // A replayed "/items" or "/items/merge" write: the tab's version and lines from the answer.
    void _applyTabWriteReplay(const boost::json::object& request, const boost::json::object& answer);

    Clock _clock;
    Hooks _hooks;

    QString _storeName;
    QString _currencySymbol;
    int _kdsWarningMinutes;
    int _kdsUrgentMinutes;
    bool _showPaidBadgeOnKds = true;
    std::optional<QDateTime> _lastSnapshotAt;

    QList<RestaurantTable> _tables;
    QList<Product> _products;
    QStringList _categoryNames;
    QList<PosCategory> _categories;
    OpenTabs _tabs;
    QList<BilliardSession> _billiardSessions;
    RestaurantVisualIdentity _visualIdentity;
    TableAccessConfig _tableAccessConfig;
    WaiterPayConfig _waiterPayConfig;

    KitchenTickets _tickets;
};

} // namespace velta

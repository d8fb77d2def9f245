#pragma once

#include "core/models/cart_item.h"
#include "core/models/catalogue_category.h"
#include "core/models/catalogue_modifiers.h"
#include "core/models/catalogue_product.h"
#include "core/models/floor_settings.h"
#include "core/models/floor_table.h"
#include "core/models/kitchen_order.h"
#include "core/models/visual_identity.h"
#include "mesh_client/store/dining_room.h"
#include "mesh_client/store/kitchen_tickets.h"
#include "mesh_client/store/menu_catalogue.h"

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

// The restaurant as the master register last described it: its settings and identity, and its parts,
// the menu (MenuCatalogue), the dining room (DiningRoom) and the kitchen tickets (KitchenTickets), kept
// current by snapshots and live events. apply() and applySnapshot() are the only ways in for what the
// register sends; the store decides which part an event or a snapshot key goes to, and in which order. It
// knows nothing of the network: the client hands it what arrived and tells the listeners afterwards. None of
// its operations notifies; a record that fails to parse throws RecordParseError (or another std::exception)
// to the caller, and what a failing operation changed before stays changed.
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

    // The kitchen tickets, a part of their own.
    KitchenTickets& tickets() { return _tickets; }
    const KitchenTickets& tickets() const { return _tickets; }
    const QList<KitchenOrder>& kitchenOrders() const { return _tickets.kitchenOrders(); }
    const QSet<QString>& readyTableIds() const { return _tickets.readyTableIds(); }
    QList<KitchenOrder> activeKitchenOrders() const { return _tickets.activeKitchenOrders(); }
    QList<KitchenOrder> completedKitchenOrders() const { return _tickets.completedKitchenOrders(); }

    // The menu and the dining room, each a part of its own; the getters below forward to them.
    const MenuCatalogue& catalogue() const { return _catalogue; }
    MenuCatalogue& catalogue() { return _catalogue; }
    const DiningRoom& diningRoom() const { return _room; }

    // --- catalogue and stock ---
    void applyProduct86Updated(const boost::json::object& payload) {
        _catalogue.applyProduct86Updated(payload);
    }
    // A stock event may instead ask for a fresh catalogue: the catalogue-refresh hook then runs.
    void applyStockUpdated(const boost::json::object& payload);
    void applyModifiersUpdated(const boost::json::value& payload) {
        _catalogue.applyModifiersUpdated(payload);
    }
    // "VISUAL_IDENTITY_UPDATED": the identity and its media manifest. Unlike the snapshot's step, a
    // malformed identity throws.
    void applyVisualIdentityUpdated(const boost::json::object& payload);
    static QList<ModifierGroup> parseModifierGroups(const boost::json::array& groups) {
        return MenuCatalogue::parseModifierGroups(groups);
    }
    static boost::json::object normalizeBoolInts(const boost::json::object& object,
                                                 std::initializer_list<std::string_view> keys);

    // --- dining room and open tabs ---
    // A whole floor plan (with "floors" or "tables") is applied as a snapshot of its own.
    void applyTableUpdated(const boost::json::value& payload);
    void upsertOpenTab(const boost::json::object& tab, const MenuCatalogue::Index* catalogue = nullptr) {
        _room.upsertOpenTab(tab, _catalogue, catalogue);
    }
    void deleteOpenTab(const boost::json::object& payload);
    void applyBilliardUpdated(const boost::json::value& payload) { _room.applyBilliardUpdated(payload); }
    QList<CartItem> parseCartItemsList(const boost::json::array& lines,
                                       const MenuCatalogue::Index* catalogue = nullptr) const {
        return _catalogue.parseCartItemsList(lines, catalogue);
    }
    // A replayed write of the offline outbox, with the master register's answer.
    void applyOutboxReplayResult(const QString& path, const boost::json::object& request,
                                 const boost::json::object& answer);
    void clearOpenTableVersions() { _room.clearOpenTableVersions(); }

    // --- settings of the lease or the authentication answer ---
    void setStoreName(QString name) { _storeName = std::move(name); }
    // Also the symbol every amount of the application is written with.
    void setCurrencySymbol(QString symbol);
    // Replaces everything with the sample restaurant of demo mode, as of `at`.
    void loadDemoRestaurant(int warningMinutes, int urgentMinutes, TableAccessConfig tableAccess,
                            WaiterPayConfig waiterPay, const QDateTime& at);
    // Demo mode's refresh: the snapshot time only (none: no snapshot yet).
    void markSnapshotTime(std::optional<QDateTime> at) { _lastSnapshotAt = std::move(at); }

    // --- state ---
    const QString& storeNameField() const { return _storeName; }
    const QString& currencySymbol() const { return _currencySymbol; }
    int kdsWarningMinutes() const { return _kdsWarningMinutes; }
    int kdsUrgentMinutes() const { return _kdsUrgentMinutes; }
    bool showPaidBadgeOnKds() const { return _showPaidBadgeOnKds; }
    const std::optional<QDateTime>& lastSnapshotAt() const { return _lastSnapshotAt; }
    const QList<RestaurantTable>& tables() const { return _room.tables(); }
    const QList<Product>& products() const { return _catalogue.products(); }
    const QStringList& categoryNames() const { return _catalogue.categoryNames(); }
    const QList<PosCategory>& categories() const { return _catalogue.categories(); }
    const QMap<QString, QList<CartItem>>& openTabItems() const { return _room.openTabItems(); }
    const QMap<QString, boost::json::object>& openTabs() const { return _room.openTabs(); }
    const QMap<QString, qint64>& openTableVersions() const { return _room.openTableVersions(); }
    const QList<BilliardSession>& billiardSessions() const { return _room.billiardSessions(); }
    const RestaurantVisualIdentity& visualIdentity() const { return _visualIdentity; }
    const TableAccessConfig& tableAccessConfig() const { return _room.tableAccessConfig(); }
    const WaiterPayConfig& waiterPayConfig() const { return _room.waiterPayConfig(); }

private:
    QDateTime now() const { return _clock(); }

    // --- the store's own snapshot steps (snapshot_steps.cpp); applySnapshot runs them among the
    // parts' steps in the snapshot's order ---
    void _applySnapshotTime();
    void _applySnapshotStoreName(const boost::json::object& snapshot);
    void _applySnapshotCurrency(const boost::json::object& snapshot);
    void _readSnapshotKioskFlags(const boost::json::object& snapshot);
    void _applySnapshotWarningMinutes(const boost::json::object& snapshot);
    void _applySnapshotUrgentMinutes(const boost::json::object& snapshot);
    void _applySnapshotPaidBadge(const boost::json::object& snapshot);
    void _readSnapshotKioskResetSeconds(const boost::json::object& snapshot);
    void _applySnapshotStandbyUrl(const boost::json::object& snapshot);
    void _applySnapshotVisualIdentity(const boost::json::object& snapshot);
    void _applySnapshotKitchenOrders(const boost::json::object& snapshot);
    void _applySnapshotMediaManifest(const boost::json::object& snapshot);
    void _mediaManifest(const boost::json::array& manifest) const;

    Clock _clock;
    Hooks _hooks;

    QString _storeName;
    QString _currencySymbol;
    int _kdsWarningMinutes;
    int _kdsUrgentMinutes;
    bool _showPaidBadgeOnKds = true;
    std::optional<QDateTime> _lastSnapshotAt;

    RestaurantVisualIdentity _visualIdentity;
    MenuCatalogue _catalogue;
    DiningRoom _room;
    KitchenTickets _tickets;
};

} // namespace velta

#pragma once

#include "core/models/cart_item.h"
#include "core/models/floor_settings.h"
#include "core/models/floor_table.h"
#include "mesh_client/store/menu_catalogue.h"
#include "mesh_client/store/open_tabs.h"

#include <boost/json.hpp>

#include <QList>
#include <QMap>
#include <QString>

namespace velta {

class RestaurantStore;

// The dining room: the tables and their states, the open tabs (the running bills of the tables) with
// their versions, the game-table sessions and the waiters' table access and payment settings, from
// their events and the snapshot's floor keys. None of its operations notifies. The list operations
// parse before they store, so a record that fails to parse leaves the list as it was; the stored lists
// are written in place, which detaches them from every copy handed out before. A tab's lines are sold
// from the menu, which the operations that read lines are given.
class DiningRoom {
public:
    const QList<RestaurantTable>& tables() const { return _tables; }
    const QMap<QString, QList<CartItem>>& openTabItems() const { return _tabs.items(); }
    const QMap<QString, boost::json::object>& openTabs() const { return _tabs.headers(); }
    const QMap<QString, qint64>& openTableVersions() const { return _tabs.versions(); }
    const QList<BilliardSession>& billiardSessions() const { return _billiardSessions; }
    const TableAccessConfig& tableAccessConfig() const { return _tableAccessConfig; }
    const WaiterPayConfig& waiterPayConfig() const { return _waiterPayConfig; }

    // "TABLE_UPDATED" for one table, bare or under "table". Returns the table's id when the table is
    // now free (nobody waits for its food any more), empty otherwise.
    QString applyTableUpdated(const boost::json::object& fields);
    void upsertOpenTab(const boost::json::object& tab, const MenuCatalogue& menu,
                       const MenuCatalogue::Index* index = nullptr);
    // Returns the key of the tab it closed, empty when the payload names none.
    QString deleteOpenTab(const boost::json::object& payload);
    void applyBilliardUpdated(const boost::json::value& payload);
    // A replayed "/items" or "/items/merge" write: the tab's version and lines from the answer.
    void applyTabWriteReplay(const boost::json::object& request, const boost::json::object& answer,
                             const MenuCatalogue& menu);
    void clearOpenTableVersions() { _tabs.clearVersions(); }

    // The snapshot's dining-room keys, one step each; the store runs them in the snapshot's order.
    void applySnapshotTableAccess(const boost::json::object& snapshot);
    void applySnapshotWaiterPay(const boost::json::object& snapshot);
    void readSnapshotFloors(const boost::json::object& snapshot) const;
    void applySnapshotTables(const boost::json::object& snapshot);
    // The products step comes before: one index of `menu` serves every tab.
    void applySnapshotOpenTabs(const boost::json::object& snapshot, const MenuCatalogue& menu);
    void applySnapshotOpenTableVersions(const boost::json::object& snapshot);
    void applySnapshotBilliardSessions(const boost::json::object& snapshot);

    // Replaces the whole room (demo mode).
    void load(TableAccessConfig tableAccess, WaiterPayConfig waiterPay, QList<RestaurantTable> tables,
              OpenTabs tabs, QList<BilliardSession> sessions);

private:
    QList<RestaurantTable> _tables;
    OpenTabs _tabs;
    QList<BilliardSession> _billiardSessions;
    TableAccessConfig _tableAccessConfig;
    WaiterPayConfig _waiterPayConfig;
};

} // namespace velta

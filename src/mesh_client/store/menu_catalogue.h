#pragma once

#include "core/models/cart_item.h"
#include "core/models/catalogue_category.h"
#include "core/models/catalogue_modifiers.h"
#include "core/models/catalogue_product.h"

#include <boost/json.hpp>

#include <QHash>
#include <QList>
#include <QStringList>

namespace velta {

class RestaurantStore;

// The register's menu as the display knows it: the products, the categories and the category names,
// from the snapshot's catalogue keys and the stock events. None of its operations notifies. Each parses
// what it needs before it stores anything, so a record that fails to parse (RecordParseError) leaves the
// lists as they were. The lists are written in place: the stored list detaches from every copy handed
// out before the first write, so a holder keeps the list it was given.
class MenuCatalogue {
public:
    // Position in products() of each product id; a later entry with the same id wins.
    using Index = QHash<qint64, qsizetype>;

    const QList<Product>& products() const { return _products; }
    const QStringList& categoryNames() const { return _categoryNames; }
    const QList<PosCategory>& categories() const { return _categories; }

    void applyProduct86Updated(const boost::json::object& payload);
    // True when the event asks for a fresh catalogue instead of carrying a change: nothing is applied
    // then, the caller fetches a snapshot.
    bool applyStockUpdated(const boost::json::object& payload);
    void applyModifiersUpdated(const boost::json::value& payload);
    // The groups of a "modifier_groups" array; any malformed element fails the whole list.
    static QList<ModifierGroup> parseModifierGroups(const boost::json::array& groups);

    // The snapshot's catalogue keys, one step each; the store runs them in the snapshot's order.
    void applySnapshotProducts(const boost::json::object& snapshot);
    void applySnapshotCategories(const boost::json::object& snapshot);
    void readSnapshotModifierGroups(const boost::json::object& snapshot) const;
    void readSnapshotComboMenus(const boost::json::object& snapshot) const;
    void readSnapshotPricingRules(const boost::json::object& snapshot) const;

    // Replaces the menu (demo mode): the names follow the categories.
    void load(QList<PosCategory> categories, QList<Product> products);

    Index index() const;
    // The lines of a tab; a line that does not parse is logged and left out. Lines whose product is not
    // in the catalogue get a stand-alone product made from the line. `index` (from index()) saves
    // rebuilding it for each tab of a snapshot.
    QList<CartItem> parseCartItemsList(const boost::json::array& lines, const Index* index = nullptr) const;

private:
    QList<Product> _products;
    QStringList _categoryNames;
    QList<PosCategory> _categories;
};

} // namespace velta

// The menu: products out of stock or back, stock and price changes, modifier groups, the snapshot's
// catalogue keys and the lines of a tab, which are sold from the menu.

#include "mesh_client/store/menu_catalogue.h"

#include "core/models/catalogue_combo.h"
#include "core/models/json_readers.h"
#include "mesh_client/client_log.h"
#include "mesh_client/store/store_members.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;
using store_members::arrayMember;
using store_members::forEachObject;
using store_members::normalizeBoolInts;

namespace {

// A product id from the first listed key that is present and not null; none when it does not parse.
std::optional<qint64> productId(const bj::object& payload, std::initializer_list<std::string_view> keys) {
    const std::optional<std::int64_t> id = jr::flexibleInteger(jr::findFirstPresent(payload, keys));
    return id.has_value() ? std::optional<qint64>(*id) : std::nullopt;
}

// A stock or price value: a number, or text holding a decimal number; anything else changes nothing.
std::optional<double> decimalValue(const bj::object& payload, std::initializer_list<std::string_view> keys) {
    return jr::flexibleReal(jr::findFirstPresent(payload, keys));
}

// Only the boolean itself asks for a catalogue refresh: 1 or "true" are ordinary stock events.
bool isTrueBoolean(const bj::object& payload, std::string_view key) {
    const bj::value* value = jr::find(payload, key);
    return value != nullptr && value->is_bool() && value->get_bool();
}

// A line whose product the catalogue does not hold is sold as a product of its own, described by the
// line. The VAT rate and service flag are strict numbers: a line that holds anything else there fails
// like any malformed line.
Product standaloneProduct(const bj::object& line, qint64 id, double unitPrice) {
    Product product;
    product.id = id;
    product.ref = jr::readText(line, "product_ref", QStringLiteral("ITEM-") + QString::number(id));
    product.label = jr::readText(line, "product_label", QStringLiteral("Article"));
    product.priceTtc = unitPrice;
    product.priceHt = unitPrice;
    product.vatRate = jr::readNumber(line, "vat_rate", 0);
    product.isService = jr::readIntegerNumber(line, "is_service", 1);
    product.category = jr::readText(line, "product_category", QStringLiteral("Général"));
    return product;
}

// Appends `name` trimmed, unless it is blank or already listed.
void addName(QStringList& names, const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && !names.contains(trimmed)) {
        names.append(trimmed);
    }
}

} // namespace

void MenuCatalogue::applyProduct86Updated(const bj::object& payload) {
    const std::optional<qint64> id = productId(payload, {"product_id", "productId"});
    if (!id.has_value() || *id <= 0) {
        return;
    }
    const bool is86 = jr::truthValue(jr::find(payload, "is_86")) || jr::truthValue(jr::find(payload, "is86"));
    ProductChanges changes;
    changes.is86 = is86;
    // Every catalogue entry with that id: the register may list one article twice.
    for (qsizetype i = 0; i < _products.size(); ++i) {
        if (_products.at(i).id == *id) {
            _products[i] = _products.at(i).copyWith(changes);
        }
    }
}

bool MenuCatalogue::applyStockUpdated(const bj::object& payload) {
    if (isTrueBoolean(payload, "refreshCatalog") || isTrueBoolean(payload, "refresh_catalog")) {
        return true;
    }

    // The camel-case key comes first here, unlike the 86 event.
    const std::optional<qint64> id = productId(payload, {"productId", "product_id"});
    const QString ref = store_members::trimmedTextForm(payload, "ref");
    if (!id.has_value() && ref.isEmpty()) {
        return false;
    }

    ProductChanges changes;
    changes.stockReel = decimalValue(payload, {"stockReel", "newStock", "stock_reel"});
    changes.priceTtc = decimalValue(payload, {"priceTtc", "price_ttc"});
    changes.priceHt = decimalValue(payload, {"priceHt", "price_ht"});
    changes.label = jr::readOptionalText(payload, "label");

    // A product is found by its id, else by its reference. A blank reference names no product: it would
    // otherwise match every article entered without one.
    for (qsizetype i = 0; i < _products.size(); ++i) {
        const Product& product = _products.at(i);
        const bool matches = (id.has_value() && product.id == *id) || (!ref.isEmpty() && product.ref == ref);
        if (matches) {
            _products[i] = product.copyWith(changes);
        }
    }
    return false;
}

// The display keeps no modifier groups; they are parsed so that a malformed list is reported.
void MenuCatalogue::applyModifiersUpdated(const bj::value& payload) {
    const bj::array* groups = payload.if_array();
    if (groups == nullptr) {
        if (const bj::object* object = payload.if_object()) {
            groups = arrayMember(*object, "modifier_groups");
        }
    }
    if (groups != nullptr) {
        static_cast<void>(parseModifierGroups(*groups));
    }
}

QList<ModifierGroup> MenuCatalogue::parseModifierGroups(const bj::array& groups) {
    QList<ModifierGroup> parsed;
    parsed.reserve(static_cast<qsizetype>(groups.size()));
    forEachObject(groups, [&parsed](const bj::object& group) {
        const bj::object normalized = normalizeBoolInts(group, {"is_required"});
        QList<ProductModifier> modifiers;
        if (const bj::array* list = arrayMember(normalized, "modifiers")) {
            modifiers.reserve(static_cast<qsizetype>(list->size()));
            forEachObject(*list, [&modifiers](const bj::object& map) {
                modifiers.append(ProductModifier::fromMap(normalizeBoolInts(map, {"is_default"})));
            });
        }
        parsed.append(ModifierGroup::fromMap(normalized, modifiers));
    });
    return parsed;
}

void MenuCatalogue::applySnapshotProducts(const bj::object& snapshot) {
    if (const bj::array* products = arrayMember(snapshot, "products")) {
        _products = store_members::parseObjects<Product>(*products);
    }
}

void MenuCatalogue::applySnapshotCategories(const bj::object& snapshot) {
    const bj::array* categories = arrayMember(snapshot, "categories");
    if (categories == nullptr) {
        // Without a category list the names come from the products, once.
        if (_categoryNames.isEmpty() && !_products.isEmpty()) {
            QStringList names;
            for (const Product& product : std::as_const(_products)) {
                addName(names, product.category);
            }
            _categoryNames = std::move(names);
        }
        return;
    }

    QStringList names;
    QList<PosCategory> parsed;
    for (const bj::value& element : *categories) {
        if (element.is_string()) {
            addName(names, jr::toQString(element.get_string()));
        } else if (const bj::object* object = element.if_object()) {
            parsed.append(PosCategory::fromMap(*object));
        }
    }
    if (!parsed.isEmpty()) {
        std::stable_sort(parsed.begin(), parsed.end(), [](const PosCategory& a, const PosCategory& b) {
            return a.displayOrder < b.displayOrder;
        });
        for (const PosCategory& category : std::as_const(parsed)) {
            addName(names, category.name);
        }
        _categories = std::move(parsed);
    }
    _categoryNames = std::move(names);
}

// Modifier groups, combo menus and pricing rules are read only so that a malformed one is noticed: the
// display keeps none of them.
void MenuCatalogue::readSnapshotModifierGroups(const bj::object& snapshot) const {
    if (const bj::array* groups = arrayMember(snapshot, "modifier_groups")) {
        static_cast<void>(parseModifierGroups(*groups));
    }
}

void MenuCatalogue::readSnapshotComboMenus(const bj::object& snapshot) const {
    if (const bj::array* combos = arrayMember(snapshot, "combo_menus")) {
        forEachObject(*combos, [](const bj::object& map) { static_cast<void>(ComboMenu::fromMap(map)); });
    }
}

void MenuCatalogue::readSnapshotPricingRules(const bj::object& snapshot) const {
    if (const bj::array* rules = arrayMember(snapshot, "pricing_rules")) {
        forEachObject(*rules, [](const bj::object& map) { static_cast<void>(PricingRule::fromMap(map)); });
    }
}

void MenuCatalogue::load(QList<PosCategory> categories, QList<Product> products) {
    _categories = std::move(categories);
    QStringList names;
    for (const PosCategory& category : std::as_const(_categories)) {
        names.append(category.name);
    }
    _categoryNames = std::move(names);
    _products = std::move(products);
}

MenuCatalogue::Index MenuCatalogue::index() const {
    Index index;
    index.reserve(_products.size());
    for (qsizetype i = 0; i < _products.size(); ++i) {
        index.insert(_products.at(i).id, i);
    }
    return index;
}

QList<CartItem> MenuCatalogue::parseCartItemsList(const bj::array& lines, const Index* index) const {
    std::optional<Index> ownIndex;
    if (index == nullptr) {
        ownIndex = this->index();
        index = &*ownIndex;
    }

    QList<CartItem> parsed;
    parsed.reserve(static_cast<qsizetype>(lines.size()));
    forEachObject(lines, [&](const bj::object& map) {
        try {
            const qint64 productId = jr::readFlexibleInteger(map, "product_id", 0);
            const double unitPrice = jr::readFlexibleReal(map, "unit_price_ttc", 0);
            const double quantity = jr::readFlexibleReal(map, "quantity", 1);
            bj::object line = map;
            line["quantity"] = quantity;
            line["unit_price_ttc"] = unitPrice;
            const auto found = index->constFind(productId);
            const Product product =
                found != index->cend() ? _products.at(*found) : standaloneProduct(line, productId, unitPrice);
            parsed.append(CartItem::fromMap(line, product));
        } catch (const std::exception& error) {
            VELTA_CLIENT_LOG(lcMeshStore)
                << (QStringLiteral("CartItem parse skipped: ") + QString::fromUtf8(error.what()));
        }
    });
    return parsed;
}

} // namespace velta

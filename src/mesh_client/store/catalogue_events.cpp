// Catalogue and stock events: a product out of stock or back, stock and price changes, modifier groups.
//
// None of these operations notifies the listeners: the dispatch does once they returned. Each parses
// what it needs before it stores anything, so a record that fails to parse leaves the lists as they
// were. Product lists are changed in place: the stored list detaches from every copy handed out before
// the first write, so a holder keeps the list it was given.

#include "mesh_client/store/restaurant_store.h"

#include "core/models/json_readers.h"

#include <optional>
#include <string_view>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

// Trimmed text form; empty when the key is missing or null.
QString trimmedText(const bj::object& payload, std::string_view key) {
    const bj::value* value = jr::find(payload, key);
    return jr::isAbsent(value) ? QString() : jr::textForm(*value).trimmed();
}

const bj::array* arrayMember(const bj::object& payload, std::string_view key) {
    const bj::value* value = jr::find(payload, key);
    return value != nullptr ? value->if_array() : nullptr;
}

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

} // namespace

void RestaurantStore::applyProduct86Updated(const bj::object& payload) {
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

void RestaurantStore::applyStockUpdated(const bj::object& payload) {
    if (isTrueBoolean(payload, "refreshCatalog") || isTrueBoolean(payload, "refresh_catalog")) {
        // The client fetches a fresh snapshot; it is applied when it arrives.
        if (_hooks.catalogueRefresh) {
            _hooks.catalogueRefresh();
        }
        return;
    }

    // The camel-case key comes first here, unlike the 86 event.
    const std::optional<qint64> id = productId(payload, {"productId", "product_id"});
    const QString ref = trimmedText(payload, "ref");
    if (!id.has_value() && ref.isEmpty()) {
        return;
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
}

// The display keeps no modifier groups; they are parsed so that a malformed list is reported.
void RestaurantStore::applyModifiersUpdated(const bj::value& payload) {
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

QList<ModifierGroup> RestaurantStore::parseModifierGroups(const bj::array& groups) {
    QList<ModifierGroup> parsed;
    parsed.reserve(static_cast<qsizetype>(groups.size()));
    for (const bj::value& element : groups) {
        const bj::object* group = element.if_object();
        if (group == nullptr) {
            continue;
        }
        const bj::object normalized = normalizeBoolInts(*group, {"is_required"});
        QList<ProductModifier> modifiers;
        if (const bj::array* list = arrayMember(normalized, "modifiers")) {
            modifiers.reserve(static_cast<qsizetype>(list->size()));
            for (const bj::value& modifier : *list) {
                if (const bj::object* map = modifier.if_object()) {
                    modifiers.append(ProductModifier::fromMap(normalizeBoolInts(*map, {"is_default"})));
                }
            }
        }
        parsed.append(ModifierGroup::fromMap(normalized, modifiers));
    }
    return parsed;
}

bj::object RestaurantStore::normalizeBoolInts(const bj::object& object,
                                              std::initializer_list<std::string_view> keys) {
    bj::object copy = object;
    for (const std::string_view key : keys) {
        if (bj::value* value = copy.if_contains(key); value != nullptr && value->is_bool()) {
            *value = value->get_bool() ? 1 : 0;
        }
    }
    return copy;
}

} // namespace velta

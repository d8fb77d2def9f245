// The dining room: table states, open tabs (the running bills of the tables) and game-table sessions,
// from their events and from the snapshot, which shares the open-tab operations.
//
// None of these operations notifies the listeners: the dispatch does once they returned. The list
// operations parse before they store, so a record that fails to parse leaves the list as it was; the
// stored lists are written in place, which detaches them from every copy handed out before.

#include "mesh_client/store/restaurant_store.h"

#include "core/models/json_readers.h"
#include "mesh_client/client_log.h"

#include <QHash>

#include <algorithm>
#include <exception>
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

const bj::object* objectMember(const bj::object& payload, std::string_view key) {
    const bj::value* value = jr::find(payload, key);
    return value != nullptr ? value->if_object() : nullptr;
}

const bj::array* arrayMember(const bj::object& payload, std::string_view key) {
    const bj::value* value = jr::find(payload, key);
    return value != nullptr ? value->if_array() : nullptr;
}

template <typename Record> QList<Record> parseObjects(const bj::array& array) {
    QList<Record> parsed;
    parsed.reserve(static_cast<qsizetype>(array.size()));
    for (const bj::value& element : array) {
        if (const bj::object* map = element.if_object()) {
            parsed.append(Record::fromMap(*map));
        }
    }
    return parsed;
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

} // namespace

void RestaurantStore::applyTableUpdated(const bj::value& payload) {
    const bj::object* fields = payload.if_object();
    if (fields == nullptr) {
        return;
    }
    // A whole floor plan comes as a snapshot of its own.
    if (arrayMember(*fields, "floors") != nullptr || arrayMember(*fields, "tables") != nullptr) {
        applySnapshot(*fields);
        return;
    }
    const bj::object* inner = objectMember(*fields, "table");
    const bj::object& map = inner != nullptr ? *inner : *fields;
    if (jr::readText(map, "id").isEmpty()) {
        return;
    }
    RestaurantTable table = RestaurantTable::fromMap(map);
    const bool isFree = table.status == TableStatus::free;
    const QString id = table.id;

    qsizetype index = -1;
    for (qsizetype i = 0; i < _tables.size(); ++i) {
        if (_tables.at(i).id == id) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        _tables.append(std::move(table));
    } else {
        _tables[index] = std::move(table);
    }
    // A freed table has nobody waiting for food any more.
    if (isFree) {
        _tickets.forgetReadyTable(id);
    }
}

void RestaurantStore::upsertOpenTab(const bj::object& tab, const QHash<qint64, qsizetype>* catalogue) {
    QString key = trimmedText(tab, "table_id");
    if (key.isEmpty()) {
        key = trimmedText(tab, "id");
    }
    if (key.isEmpty()) {
        return;
    }

    // The lines come as an array, or from older registers as the JSON text of one.
    QList<CartItem> lines;
    const bj::value* items = jr::find(tab, "items");
    std::optional<bj::value> decoded;
    if (jr::isAbsent(items)) {
        const bj::value* itemsJson = jr::find(tab, "items_json");
        if (!jr::isAbsent(itemsJson)) {
            decoded = jr::parseJson(jr::textForm(*itemsJson));
            items = decoded.has_value() ? &*decoded : nullptr;
        }
    }
    if (items != nullptr && items->is_array()) {
        lines = parseCartItemsList(items->get_array(), catalogue);
    }

    // Kept beyond the message it came in: the copy gets memory of its own, not the parser's.
    const bj::storage_ptr ownMemory;
    bj::object header(ownMemory);
    header.reserve(tab.size());
    for (const bj::key_value_pair& entry : tab) {
        if (entry.key() != "items" && entry.key() != "items_json") {
            header.emplace(entry.key(), entry.value());
        }
    }
    _tabs.store(key, std::move(lines), std::move(header));

    // The register's version wins even when it is lower than the one held: it is the authority.
    const std::optional<std::int64_t> version = jr::flexibleInteger(jr::find(tab, "tab_version"));
    if (version.has_value() && *version > 0) {
        _tabs.setVersion(key, *version);
    }
    if (const bj::object* versions = objectMember(tab, "open_table_versions")) {
        _tabs.mergeVersions(*versions);
    }
}

void RestaurantStore::deleteOpenTab(const bj::object& payload) {
    const QString key = _tabs.keyNamedBy(payload);
    if (key.isEmpty()) {
        return;
    }
    _tabs.remove(key);
    _tickets.forgetReadyTable(key);
}

QHash<qint64, qsizetype> RestaurantStore::_catalogueIndex() const {
    QHash<qint64, qsizetype> index;
    index.reserve(_products.size());
    for (qsizetype i = 0; i < _products.size(); ++i) {
        index.insert(_products.at(i).id, i);
    }
    return index;
}

QList<CartItem> RestaurantStore::parseCartItemsList(const bj::array& lines,
                                                    const QHash<qint64, qsizetype>* catalogue) const {
    std::optional<QHash<qint64, qsizetype>> ownIndex;
    if (catalogue == nullptr) {
        ownIndex = _catalogueIndex();
        catalogue = &*ownIndex;
    }

    QList<CartItem> parsed;
    parsed.reserve(static_cast<qsizetype>(lines.size()));
    for (const bj::value& element : lines) {
        const bj::object* map = element.if_object();
        if (map == nullptr) {
            continue;
        }
        try {
            const qint64 productId = jr::readFlexibleInteger(*map, "product_id", 0);
            const double unitPrice = jr::readFlexibleReal(*map, "unit_price_ttc", 0);
            const double quantity = jr::readFlexibleReal(*map, "quantity", 1);
            bj::object line = *map;
            line["quantity"] = quantity;
            line["unit_price_ttc"] = unitPrice;
            const auto found = catalogue->constFind(productId);
            const Product product = found != catalogue->cend()
                                        ? _products.at(*found)
                                        : standaloneProduct(line, productId, unitPrice);
            parsed.append(CartItem::fromMap(line, product));
        } catch (const std::exception& error) {
            VELTA_CLIENT_LOG(lcMeshStore)
                << (QStringLiteral("CartItem parse skipped: ") + QString::fromUtf8(error.what()));
        }
    }
    return parsed;
}

void RestaurantStore::applyBilliardUpdated(const bj::value& payload) {
    if (const bj::array* sessions = payload.if_array()) {
        _billiardSessions = parseObjects<BilliardSession>(*sessions);
        return;
    }
    const bj::object* fields = payload.if_object();
    if (fields == nullptr) {
        return;
    }
    if (const bj::array* sessions = arrayMember(*fields, "billiard_sessions")) {
        _billiardSessions = parseObjects<BilliardSession>(*sessions);
        return;
    }
    const bj::object* inner = objectMember(*fields, "session");
    const bj::object& map = inner != nullptr ? *inner : *fields;
    if (jr::readText(map, "id").isEmpty()) {
        return;
    }
    BilliardSession session = BilliardSession::fromMap(map);
    for (qsizetype i = 0; i < _billiardSessions.size(); ++i) {
        if (_billiardSessions.at(i).id == session.id) {
            _billiardSessions[i] = std::move(session);
            return;
        }
    }
    _billiardSessions.append(std::move(session));
}

} // namespace velta

/*
 * Turns JSON objects into modifiers and modifier groups, and modifiers back into JSON. Text and
 * number fields go through the shared readers, while the product ids of a group take their own
 * path: parseProductIds picks a branch by the kind of JSON value, and each branch ends in
 * addDistinct. That helper is the single place where unreadable and repeated ids are dropped, so
 * the branches need no checks of their own.
 */
#include "core/models/catalogue_modifiers.h"

#include "core/models/catalogue_readings.h"
#include "core/models/json_readers.h"

#include <QRegularExpression>

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
constexpr std::string_view id = "id";
constexpr std::string_view groupId = "group_id";
constexpr std::string_view name = "name";
constexpr std::string_view priceDelta = "price_delta";
constexpr std::string_view isDefault = "is_default";
constexpr std::string_view maxQty = "max_qty";
constexpr std::string_view categoryFilter = "category_filter";
constexpr std::string_view productIds = "product_ids";
constexpr std::string_view productIdsCamel = "productIds";
constexpr std::string_view isRequired = "is_required";
constexpr std::string_view minSelections = "min_selections";
constexpr std::string_view maxSelections = "max_selections";
} // namespace key

// An empty optional stands for a piece that could not be read as an integer; it is skipped and the
// rest of the list is kept. Appending only unseen ids keeps the order of first appearance.
void addDistinct(QList<qint64>& ids, std::optional<qint64> id) {
    if (id && !ids.contains(*id)) {
        ids.append(*id);
    }
}

void addProductId(QList<qint64>& ids, const bj::value& element) {
    if (element.is_null()) {
        return;
    }
    // Numbers are truncated, so [3, 3.9] gives 3 once. Any other element is parsed as one whole
    // integer; a text inside an array is not split at separators.
    if (element.is_number()) {
        addDistinct(ids, catalogue_readings::truncatedNumber(element));
    } else {
        addDistinct(ids, jr::parseDecimalInteger(jr::textForm(element).trimmed()));
    }
}

void addProductIdsFromText(QList<qint64>& ids, QString text) {
    text = text.trimmed();
    // The brackets come off only as a pair. "[3, 5;5 | 7]" becomes "3, 5;5 | 7", splits into 3, 5,
    // 5 and 7, and ends as 3, 5, 7.
    if (text.startsWith(u'[') && text.endsWith(u']')) {
        text = text.mid(1, text.size() - 2).trimmed();
    }
    if (text.isEmpty()) {
        return;
    }
    // The + makes a run such as " | " one separator. Being static, the expression is built once,
    // on the first call that gets here.
    static const QRegularExpression separators(QStringLiteral("[,;|\\s]+"));
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        addDistinct(ids, jr::parseDecimalInteger(piece));
    }
}

} // namespace

ProductModifier ProductModifier::fromMap(const bj::object& map) {
    ProductModifier m;
    m.id = jr::readText(map, key::id, QString());
    m.groupId = jr::readText(map, key::groupId, QString());
    m.name = jr::readText(map, key::name, QString());
    m.priceDelta = jr::readNumber(map, key::priceDelta, 0);
    // Throws on a JSON boolean, so the whole modifier fails instead of falling back to a default.
    m.isDefault = catalogue_readings::readIntegerFlag(map, key::isDefault);
    m.maxQty = jr::readIntegerNumber(map, key::maxQty, 1);
    return m;
}

bj::object ProductModifier::toMap() const {
    bj::object m;
    m[key::id] = jr::toJsonValue(id);
    m[key::groupId] = jr::toJsonValue(groupId);
    m[key::name] = jr::toJsonValue(name);
    m[key::priceDelta] = priceDelta;
    // Written as a JSON boolean, while fromMap takes an integer here: output of this method needs
    // that conversion before it is read again.
    m[key::isDefault] = isDefault;
    m[key::maxQty] = static_cast<std::int64_t>(maxQty);
    return m;
}

ModifierGroup ModifierGroup::fromMap(const bj::object& map, const QList<ProductModifier>& modifiers) {
    ModifierGroup g;
    g.id = jr::readText(map, key::id, QString());
    g.name = jr::readText(map, key::name, QString());
    const QString filter = jr::readText(map, key::categoryFilter, QString()).trimmed();
    // A filter of blanks only counts as no filter, so a stored filter is never empty.
    g.categoryFilter = filter.isEmpty() ? std::nullopt : std::optional<QString>(filter);
    const bj::value* ids = jr::find(map, key::productIds);
    // The second spelling is tried only when the first is absent or null. An empty "product_ids"
    // array is present, so it gives an empty list even if "productIds" has entries.
    g.productIds = parseProductIds(jr::isAbsent(ids) ? jr::find(map, key::productIdsCamel) : ids);
    g.isRequired = catalogue_readings::readIntegerFlag(map, key::isRequired);
    g.minSelections = jr::readIntegerNumber(map, key::minSelections, 0);
    g.maxSelections = jr::readIntegerNumber(map, key::maxSelections, 1);
    g.modifiers = modifiers;
    return g;
}

QList<qint64> ModifierGroup::parseProductIds(const bj::value* raw) {
    QList<qint64> ids;
    if (jr::isAbsent(raw)) {
        return ids;
    }
    if (raw->is_array()) {
        for (const bj::value& element : raw->get_array()) {
            addProductId(ids, element);
        }
    } else if (raw->is_number()) {
        addProductId(ids, *raw);
    } else {
        addProductIdsFromText(ids, jr::textForm(*raw));
    }
    return ids;
}

} // namespace velta

/*
 * Keeps the open tabs in maps of lines, headers and versions that share the table key, plus a list
 * of keys in the order they were first stored. Versions are merged apart from the tabs, so one can
 * exist for a key that has no tab. Removing a key clears it from all four containers.
 */
#include "mesh_client/store/open_tabs.h"

#include "core/models/json_readers.h"

#include <algorithm>
#include <limits>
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

// A tab version: a JSON integer as it is, anything else read from its text as a decimal integer.
std::optional<qint64> versionValue(const bj::value& value) {
    if (value.is_int64()) {
        return value.get_int64();
    }
    if (value.is_uint64()) {
        // Values beyond the signed range are capped instead of wrapping to a negative:
        // 9223372036854775808 becomes 9223372036854775807.
        return static_cast<qint64>(
            std::min<std::uint64_t>(value.get_uint64(), std::numeric_limits<qint64>::max()));
    }
    if (value.is_null()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> parsed = jr::parseDecimalInteger(jr::textForm(value));
    return parsed.has_value() ? std::optional<qint64>(*parsed) : std::nullopt;
}

} // namespace

void OpenTabs::store(const QString& key, QList<CartItem> lines, bj::object header) {
    // The headers decide whether a key is new, because setLines can create lines for a key without
    // giving it a place in the order.
    if (!_headers.contains(key)) {
        _order.append(key);
    }
    _items[key] = std::move(lines);
    _headers[key] = std::move(header);
}

void OpenTabs::mergeVersions(const bj::object& versions) {
    for (const bj::key_value_pair& entry : versions) {
        const QString key = jr::toQString(std::string_view(entry.key().data(), entry.key().size())).trimmed();
        const std::optional<qint64> version = versionValue(entry.value());
        // A blank key, or a version such as 0, -3 or unreadable text, is skipped, so the version
        // held before stays.
        if (!key.isEmpty() && version.has_value() && *version > 0) {
            _versions.insert(key, *version);
        }
    }
}

QString OpenTabs::keyNamedBy(const bj::object& payload) const {
    const QString key = trimmedText(payload, "table_id");
    if (!key.isEmpty()) {
        return key;
    }
    const QString id = trimmedText(payload, "id");
    if (id.isEmpty()) {
        return {};
    }
    for (const QString& candidate : _order) {
        const auto header = _headers.constFind(candidate);
        if (candidate == id || (header != _headers.cend() && jr::readOptionalText(*header, "id") == id)) {
            return candidate;
        }
    }
    return {};
}

void OpenTabs::remove(const QString& key) {
    _items.remove(key);
    _headers.remove(key);
    // The order entry goes with the header: store would otherwise append the key a second time
    // when the table opens again.
    _order.removeAll(key);
    _versions.remove(key);
}

void OpenTabs::clear() {
    _items.clear();
    _headers.clear();
    _order.clear();
    _versions.clear();
}

} // namespace velta

#pragma once

// Small readers the store's parts share for the members of an event or a snapshot. A key whose value
// has the wrong shape counts as absent.

#include "core/models/json_readers.h"

#include <boost/json.hpp>

#include <QString>

#include <initializer_list>
#include <string_view>

namespace velta::store_members {

inline const boost::json::array* arrayMember(const boost::json::object& fields, std::string_view key) {
    const boost::json::value* value = json_readers::find(fields, key);
    return value != nullptr ? value->if_array() : nullptr;
}

inline const boost::json::object* objectMember(const boost::json::object& fields, std::string_view key) {
    const boost::json::value* value = json_readers::find(fields, key);
    return value != nullptr ? value->if_object() : nullptr;
}

// The text form of any value, trimmed; empty when the key is missing or null.
inline QString trimmedTextForm(const boost::json::object& fields, std::string_view key) {
    const boost::json::value* value = json_readers::find(fields, key);
    return json_readers::isAbsent(value) ? QString() : json_readers::textForm(*value).trimmed();
}

// "An array of objects": its object elements in order, the others skipped.
template <typename Visit> void forEachObject(const boost::json::array& array, Visit visit) {
    for (const boost::json::value& element : array) {
        if (const boost::json::object* object = element.if_object()) {
            visit(*object);
        }
    }
}

template <typename Record> QList<Record> parseObjects(const boost::json::array& array) {
    QList<Record> parsed;
    parsed.reserve(static_cast<qsizetype>(array.size()));
    forEachObject(array, [&parsed](const boost::json::object& map) { parsed.append(Record::fromMap(map)); });
    return parsed;
}

// A copy of `object` in which each listed key holding a JSON boolean holds 1 or 0 instead: the
// records read those flags as numbers, and some registers send them as booleans.
inline boost::json::object normalizeBoolInts(const boost::json::object& object,
                                             std::initializer_list<std::string_view> keys) {
    boost::json::object copy = object;
    for (const std::string_view key : keys) {
        if (boost::json::value* value = copy.if_contains(key); value != nullptr && value->is_bool()) {
            *value = value->get_bool() ? 1 : 0;
        }
    }
    return copy;
}

} // namespace velta::store_members

#pragma once

// The texts of a list in order (one field of each record, or one key of each row a model hands to QML),
// so that a comparison shows at once which entry is missing or out of place; and the row with a given
// value.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace velta::testing {

// One text per item, in order.
template <typename T, typename Text> QStringList textsOf(const QList<T>& items, Text text) {
    QStringList result;
    for (const T& item : items) {
        result.append(text(item));
    }
    return result;
}

template <typename T> QStringList ids(const QList<T>& items) {
    return textsOf(items, [](const T& item) { return item.id; });
}

template <typename T> QStringList labels(const QList<T>& items) {
    return textsOf(items, [](const T& item) { return item.label; });
}

template <typename T> QStringList names(const QList<T>& items) {
    return textsOf(items, [](const T& item) { return item.name; });
}

inline QVariantMap rowMap(const QVariant& row) {
    return row.toMap();
}
inline QVariantMap rowMap(const QVariantMap& row) {
    return row;
}

// The `key` of each row (a QVariantList of maps, or a list of maps), as text, in order.
template <typename Row> QStringList valuesOf(const QList<Row>& rows, const QString& key) {
    return textsOf(rows, [&key](const Row& row) { return rowMap(row).value(key).toString(); });
}

// The first row whose `key` is `value`; an empty map when there is none.
template <typename Row>
QVariantMap rowWhere(const QList<Row>& rows, const QString& key, const QVariant& value) {
    for (const Row& row : rows) {
        if (rowMap(row).value(key) == value) {
            return rowMap(row);
        }
    }
    return {};
}

} // namespace velta::testing

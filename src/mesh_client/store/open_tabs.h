#pragma once

#include "core/models/cart_item.h"

#include <boost/json.hpp>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velta {

// The running bills of the tables: each tab's lines and header (the tab without its lines) under its
// table key, and the tab versions the register counts its changes by. A version is only ever positive;
// a tab looked up by its own id is the first such tab in the order the tabs were first stored.
class OpenTabs {
public:
    const QMap<QString, QList<CartItem>>& items() const { return _items; }
    const QMap<QString, boost::json::object>& headers() const { return _headers; }
    const QMap<QString, qint64>& versions() const { return _versions; }

    // Adds the tab, or overwrites it in place (it keeps its place in the order).
    void store(const QString& key, QList<CartItem> lines, boost::json::object header);
    // The lines alone, as a replayed tab write brings them.
    void setLines(const QString& key, QList<CartItem> lines) { _items[key] = std::move(lines); }
    void setVersion(const QString& key, qint64 version) { _versions.insert(key, version); }
    // Adds or overwrites the positive versions of a table id -> version object; never removes.
    void mergeVersions(const boost::json::object& versions);
    // The key of the tab a deletion names: its "table_id", else the first tab known under its "id" or
    // carrying that id in its header; empty when none matches.
    QString keyNamedBy(const boost::json::object& payload) const;
    void remove(const QString& key);
    void clear();
    void clearVersions() { _versions.clear(); }

private:
    QMap<QString, QList<CartItem>> _items;
    QMap<QString, boost::json::object> _headers;
    QMap<QString, qint64> _versions;
    QStringList _order;
};

} // namespace velta

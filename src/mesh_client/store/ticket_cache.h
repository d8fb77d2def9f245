#pragma once

#include "core/models/kitchen_order.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velta {

// The board's last known tickets on disk, so that a display restarted while its register is away can
// still show them (marked stale). Only the tickets and the time they were current are written: no
// lease, token or other secret.
class TicketCache {
public:
    struct Loaded {
        QList<KitchenOrder> orders;
        QDateTime savedAt;
    };

    explicit TicketCache(QString path);

    const QString& path() const { return _path; }
    // Replaces the file atomically (a crash leaves the previous one whole). Throws on failure.
    void save(const QList<KitchenOrder>& orders, const QDateTime& at) const;
    // None when the file is missing or unusable; `error` then says why (empty when missing).
    std::optional<Loaded> load(QString* error) const;

private:
    QString _path;
};

} // namespace velta

#pragma once

#include "core/models/discovered_master_pos.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace velta {

// The master registers the client found, as the pairing screen's cards, in the client's order. Each row
// keeps its identity by the master's key (address and port): an update inserts, removes, moves and
// changes rows by key instead of resetting, so a card that has the keyboard focus keeps it while
// announcements come and go.
class VeltaDiscoveredMastersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the pairing screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        StoreNameRole,
        AddressTextRole, // ip + ":" + port
        IpRole,
        PortRole,
        PairingCodeRequiredRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(_masters.size()); }
    const QList<DiscoveredMasterPos>& masters() const { return _masters; }
    // The master shown under `key`; none when it is no longer listed.
    std::optional<DiscoveredMasterPos> masterFor(const QString& key) const;
    static QString addressText(const DiscoveredMasterPos& master);

    void setMasters(const QList<DiscoveredMasterPos>& masters);

signals:
    void countChanged();

private:
    qsizetype _indexOf(const QString& key, qsizetype from = 0) const;

    QList<DiscoveredMasterPos> _masters;
};

} // namespace velta

/*
 * Turns each new list of masters into the smallest row changes it can find by key, so that views
 * keep their delegates. setMasters drops repeated keys, removes the rows no longer wanted, then
 * walks the wanted order, inserting, moving or refreshing one row at a time. Each structural
 * change sits between its begin and end call, as attached views require.
 */
#include "screens/pairing/velta_discovered_masters_model.h"

#include <QSet>

namespace velta {

namespace {

// What a card shows; `discoveredAt` moves with every announcement and is not drawn.
bool drawsTheSame(const DiscoveredMasterPos& a, const DiscoveredMasterPos& b) {
    return a.ip == b.ip && a.port == b.port && a.storeName == b.storeName &&
           a.pairingCodeRequired == b.pairingCodeRequired;
}

} // namespace

int VeltaDiscoveredMastersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant VeltaDiscoveredMastersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const DiscoveredMasterPos& master = _masters.at(index.row());
    switch (role) {
    case KeyRole:
        return master.key();
    case Qt::DisplayRole:
    case StoreNameRole:
        return master.storeName;
    case AddressTextRole:
        return addressText(master);
    case IpRole:
        return master.ip;
    case PortRole:
        return QVariant::fromValue(static_cast<int>(master.port));
    case PairingCodeRequiredRole:
        return master.pairingCodeRequired;
    default:
        return {};
    }
}

// Replaces the base class's names, so QML reaches the store name as storeName and has no "display"
// role.
QHash<int, QByteArray> VeltaDiscoveredMastersModel::roleNames() const {
    return {
        {KeyRole, "masterKey"},
        {StoreNameRole, "storeName"},
        {AddressTextRole, "addressText"},
        {IpRole, "ip"},
        {PortRole, "port"},
        {PairingCodeRequiredRole, "pairingCodeRequired"},
    };
}

// Hands out a copy, which stays valid when a later update removes the row.
std::optional<DiscoveredMasterPos> VeltaDiscoveredMastersModel::masterFor(const QString& key) const {
    const qsizetype at = _indexOf(key);
    if (at < 0) {
        return std::nullopt;
    }
    return _masters.at(at);
}

QString VeltaDiscoveredMastersModel::addressText(const DiscoveredMasterPos& master) {
    return master.ip + QLatin1Char(':') + QString::number(master.port);
}

qsizetype VeltaDiscoveredMastersModel::_indexOf(const QString& key, qsizetype from) const {
    for (qsizetype i = from; i < _masters.size(); ++i) {
        if (_masters.at(i).key() == key) {
            return i;
        }
    }
    return -1;
}

void VeltaDiscoveredMastersModel::setMasters(const QList<DiscoveredMasterPos>& masters) {
    const int before = count();
    // The client's map holds one record per key; a repeated key here would only be shown once.
    QList<DiscoveredMasterPos> wanted;
    // The first record of a key wins and sets its position.
    QSet<QString> wantedKeys;
    for (const DiscoveredMasterPos& master : masters) {
        if (!wantedKeys.contains(master.key())) {
            wantedKeys.insert(master.key());
            wanted.append(master);
        }
    }

    // Runs from the end so that a removal does not shift the rows still to be checked. Once it is
    // done every row left is wanted, so the next loop leaves no surplus at the tail.
    for (qsizetype i = _masters.size() - 1; i >= 0; --i) {
        if (!wantedKeys.contains(_masters.at(i).key())) {
            beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
            _masters.removeAt(i);
            endRemoveRows();
        }
    }

    // Rows before `row` already match `wanted`, so the search starts at `row`. With rows A B C and
    // C A D wanted, B is gone by now: C moves from 1 to 0, A is found in place at 1, and D is
    // inserted at 2.
    for (qsizetype row = 0; row < wanted.size(); ++row) {
        const DiscoveredMasterPos& master = wanted.at(row);
        const qsizetype at = _indexOf(master.key(), row);
        if (at < 0) {
            beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
            _masters.insert(row, master);
            endInsertRows();
            continue;
        }
        if (at != row) {
            // `at` is greater than `row` here, so the move goes up and the destination is the same
            // number for Qt and for the list; a move down would need one more in beginMoveRows.
            beginMoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at), QModelIndex(),
                          static_cast<int>(row));
            _masters.move(at, row);
            endMoveRows();
        }
        // Compared before the overwrite. The record is stored even when it draws the same, so
        // masters() and masterFor() give the latest discoveredAt without a repaint.
        const bool changed = !drawsTheSame(_masters.at(row), master);
        _masters[row] = master;
        if (changed) {
            const QModelIndex index = this->index(static_cast<int>(row));
            emit dataChanged(index, index);
        }
    }

    // One master replaced by another changes rows but not the count, and stays silent here.
    if (count() != before) {
        emit countChanged();
    }
}

} // namespace velta

/*
 * Carries a dialog from open to closed and keeps the rows its lists show. While the dialog is
 * open, a language change or a client notification calls the subclass's rebuild(), which announces
 * its result through _safeNotifyListeners(). Closing lowers one flag that silences this path, and
 * nothing raises it again. The row model takes a complete new list in setRows() and turns it into
 * single steps matched by id.
 */
#include "screens/board/dialogs/kds_dialog_model.h"

#include "mesh_client/velta_satellite_client.h"
#include "ui/velta_language.h"

#include <QSet>

namespace velta {

// ---- KdsDialogModel ----

KdsDialogModel::KdsDialogModel(VeltaSatelliteClient* client, QObject* parent)
    : QObject(parent)
    , _client(client) {
    // Another language: the open dialog writes its texts again.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this, [this] {
        if (_open) {
            rebuild();
        }
    });
    // Without a client the dialog follows only the language. The first rebuild() is left to the
    // derived constructor, since a virtual call from here would not reach the override.
    if (client != nullptr) {
        _clientSubscription = QObject::connect(client, &VeltaSatelliteClient::changed, this, [this] {
            if (_open) {
                rebuild();
            }
        });
    }
}

KdsDialogModel::~KdsDialogModel() {
    QObject::disconnect(_clientSubscription);
}

VeltaSatelliteClient* KdsDialogModel::client() const {
    return _client.data();
}

void KdsDialogModel::notifyClosed() {
    if (!_open) {
        return;
    }
    // Lowered before the signal, so a slot that calls close() or notifyClosed() again returns at
    // once and dialogClosed goes out a single time.
    _open = false;
    QObject::disconnect(_clientSubscription);
    emit dialogClosed();
}

void KdsDialogModel::close() {
    if (!_open) {
        return;
    }
    // Sent while the dialog still counts as open. If the view answers with notifyClosed() straight
    // away, the call below finds the flag down and does nothing.
    emit closeRequested();
    notifyClosed();
}

void KdsDialogModel::_safeNotifyListeners() {
    if (_open) {
        emit changed();
    }
}

// ---- KdsDialogRowModel ----

KdsDialogRowModel::KdsDialogRowModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent)
    , _roles(std::move(roles)) {
    if (!_roles.contains(QByteArrayLiteral("id"))) {
        _roles.prepend(QByteArrayLiteral("id"));
    }
}

int KdsDialogRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant KdsDialogRowModel::data(const QModelIndex& index, int role) const {
    // Role numbers follow the order of _roles, as in roleNames(): with roles id and name,
    // Qt::UserRole + 1 reads "name". Built-in roles such as Qt::DisplayRole fall below zero here
    // and give an empty value.
    const int at = role - Qt::UserRole;
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || at < 0 || at >= _roles.size()) {
        return {};
    }
    return _rows.at(index.row()).value(QString::fromLatin1(_roles.at(at)));
}

QHash<int, QByteArray> KdsDialogRowModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < _roles.size(); ++i) {
        names.insert(Qt::UserRole + i, _roles.at(i));
    }
    return names;
}

int KdsDialogRowModel::indexOf(const QString& id) const {
    for (int i = 0; i < count(); ++i) {
        if (_idOf(_rows.at(i)) == id) {
            return i;
        }
    }
    return -1;
}

QVariantMap KdsDialogRowModel::get(int row) const {
    return row >= 0 && row < count() ? _rows.at(row) : QVariantMap();
}

QString KdsDialogRowModel::_idOf(const QVariantMap& row) {
    return row.value(QStringLiteral("id")).toString();
}

void KdsDialogRowModel::setRows(const QList<QVariantMap>& rows) {
    const int before = count();
    // Ids are unique within a list; a repeated id would make the difference ambiguous, so only its
    // first row is kept.
    QList<QVariantMap> target;
    QSet<QString> wanted;
    target.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        const QString id = _idOf(row);
        if (!wanted.contains(id)) {
            wanted.insert(id);
            target.append(row);
        }
    }

    // Rows that are gone, from the end so the positions ahead stay valid.
    for (int i = count() - 1; i >= 0; --i) {
        if (!wanted.contains(_idOf(_rows.at(i)))) {
            beginRemoveRows({}, i, i);
            _rows.removeAt(i);
            endRemoveRows();
        }
    }

    // Then, position by position: the same row stays, a row further down moves up, a new row goes in.
    for (int i = 0; i < target.size(); ++i) {
        // After step i, rows 0 to i match the target. From A, B, C to C, A, D: B is already
        // removed, C moves up to 0, A stays at 1 and D goes in at 2. No tail is left to trim.
        const QVariantMap& next = target.at(i);
        const QString id = _idOf(next);
        if (i < count() && _idOf(_rows.at(i)) == id) {
            if (_rows.at(i) != next) {
                _rows[i] = next;
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < count(); ++j) {
            if (_idOf(_rows.at(j)) == id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // Qt wants the row to land before; for a move upwards that equals the final index, so
            // i serves both calls.
            beginMoveRows({}, from, from, {}, i);
            _rows.move(from, i);
            endMoveRows();
            if (_rows.at(i) != next) {
                _rows[i] = next;
                emit dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            _rows.insert(i, next);
            endInsertRows();
        }
    }

    // Compares sizes only: one row replaced by another does not emit countChanged.
    if (count() != before) {
        emit countChanged();
    }
}

} // namespace velta

#pragma once

// What the board's three dialogs share: the open/closed life of a dialog and its link to the client
// (a dialog follows the client's store while it is open and stops when it closes), and a list model
// updated by difference so that rows keep their identity (and their busy spinners) across rebuilds.

#include "ui/velta_busy_mark.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velta {

class VeltaSatelliteClient;

// Colours of the dialogs' actions that are the same in both palettes and are not palette roles.
namespace kds_dialog_colors {
inline QColor recallFill() {
    return QColor::fromRgba(0xFFD97706);
} // amber "Rappeler"
inline QColor recallInk() {
    return QColor::fromRgba(0xFF0F172A);
} // dark ink on amber
inline QColor chipTeal() {
    return QColor::fromRgba(0xFF0F766E);
} // chosen filter chip
inline QColor available() {
    return QColor::fromRgba(0xFF047857);
} // "DISPONIBLE"
inline QColor syncTeal() {
    return QColor::fromRgba(0xFF0F766E);
} // "Actualiser la synchronisation"
inline QColor danger() {
    return QColor::fromRgba(0xFFDC2626);
} // out of stock, offline, disconnect
// The link's state written on the dialog's surface: greens and reds that stay readable on it.
inline QColor linkStatusInk(bool connected, bool isLight) {
    if (connected) {
        return QColor::fromRgba(isLight ? 0xFF047857 : 0xFF34D399);
    }
    return QColor::fromRgba(isLight ? 0xFFDC2626 : 0xFFF87171);
}
inline QColor onFill() {
    return QColor::fromRgba(0xFFFFFFFF);
} // white text on the fills above
} // namespace kds_dialog_colors

// One dialog's state while it is on screen. It is open from its creation until the view reports the
// popup closed (close button, tap outside, Escape) or the model closes it itself; after that it
// rebuilds nothing and emits nothing, so late completions of its actions change nothing.
class KdsDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY dialogClosed)

public:
    ~KdsDialogModel() override;

    // None once the client is gone.
    VeltaSatelliteClient* client() const;
    bool isOpen() const { return _open; }

    // The view's popup has closed. Idempotent.
    Q_INVOKABLE void notifyClosed();
    // Closes the dialog: asks the view to close its popup and marks the dialog closed at once.
    Q_INVOKABLE void close();

    // Recomputes what the dialog shows from the client; nothing once closed.
    virtual void rebuild() = 0;

signals:
    void changed();
    void closeRequested();
    void dialogClosed();

protected:
    // Subscribes to the client's notifications: every one rebuilds the open dialog.
    explicit KdsDialogModel(VeltaSatelliteClient* client, QObject* parent = nullptr);
    void _safeNotifyListeners();

    // Runs a row's action with the row marked busy in `busy`, so that it shows its spinner and ignores
    // a second press. The mark comes off when the action ends or fails, unless the dialog was closed or
    // destroyed meanwhile. The action is taken by value: it must outlive a dialog closed while it runs.
    template <typename Key, typename Action, typename... Args>
    QCoro::Task<void> _runMarkedBusy(QSet<Key>* busy, Key key, Action action, Args... args) {
        const VeltaBusyMark mark(
            this,
            [this, busy, key](bool on) {
                if (on) {
                    busy->insert(key);
                } else {
                    busy->remove(key);
                }
                rebuild();
            },
            [this] { return isOpen(); });
        if (action) {
            QCoro::Task<void> running = action(std::move(args)...);
            co_await std::move(running);
        }
    }

private:
    QPointer<VeltaSatelliteClient> _client;
    QMetaObject::Connection _clientSubscription;
    bool _open = true;
};

// Rows of a dialog list, each a map of the given roles with a text "id" that identifies the row. New
// rows replace the old ones by difference: rows are removed, moved, inserted or changed by id, never
// reset, so a row keeps its delegate while its contents change.
class KdsDialogRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog that shows it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles` name the map keys the delegates read; "id" is added when missing.
    explicit KdsDialogRowModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(_rows.size()); }
    const QList<QVariantMap>& rows() const { return _rows; }
    // Position of the row with this id; -1 when there is none.
    int indexOf(const QString& id) const;
    Q_INVOKABLE QVariantMap get(int row) const;

    void setRows(const QList<QVariantMap>& rows);

signals:
    void countChanged();

private:
    static QString _idOf(const QVariantMap& row);

    QList<QByteArray> _roles;
    QList<QVariantMap> _rows;
};

} // namespace velta

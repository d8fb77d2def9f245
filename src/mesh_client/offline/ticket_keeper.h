#pragma once

#include "core/models/kitchen_order.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;

namespace velta {

// Keeps the board's last known tickets on disk while the register is reachable and, when a start's
// register does not answer in time, shows them again (stale) until the first connection.
//
// Saving runs off the UI thread: the tickets are copied on the caller's thread (an implicitly shared
// list), encoded and written on a worker. At most one save is in flight; changes made meanwhile are
// saved once it ends, with the tickets current then, so the newest ones always end up on disk. Once
// `stop` or `dispose` returned, nothing more is written, not even by a save that was under way.
class TicketKeeper : public QObject {
    Q_OBJECT

public:
    struct Timings {
        // A start whose register has not answered by then shows the tickets kept on disk.
        std::chrono::milliseconds restoreAfter{10000};
        // The tickets kept on disk are written at most this often.
        std::chrono::milliseconds saveInterval{1000};
    };
    struct Hooks {
        // The tickets to keep, read on the keeper's thread when a save starts.
        std::function<QList<KitchenOrder>()> tickets;
        // Whether a save may start now (the register's own data is on the board).
        std::function<bool()> mayKeep;
        // Whether the kept tickets may replace what the board shows now.
        std::function<bool()> mayRestore;
        // Puts the kept tickets on the board; may throw, which leaves them unused.
        std::function<void(QList<KitchenOrder>&& orders)> showRestored;
        std::function<void()> notify;
    };
    // Writes one set of tickets; throws on failure. Runs on the worker thread.
    using Writer = std::function<void(const QList<KitchenOrder>& orders, const QDateTime& at)>;
    using Clock = std::function<QDateTime()>;

    // Without a path nothing is kept or restored. Without a writer the tickets go to `path` through
    // the atomic ticket cache file.
    TicketKeeper(QString path, Clock clock, Hooks hooks, Writer writer = {}, QObject* parent = nullptr);
    ~TicketKeeper() override;

    bool isEnabled() const { return !_path.isEmpty(); }
    const QString& path() const { return _path; }
    void setTimings(Timings timings) { _timings = timings; }

    // The register's data changed while connected: the restored tickets are no longer shown, and a
    // save is due (at most one per interval) when `keep`.
    void registerDataChanged(bool keep);
    // A start with a known register: the kept tickets show if it has not answered in time.
    void startRestoreWatch();
    // Set while the tickets shown are the kept ones: the time they were current.
    std::optional<QDateTime> restoredDataAt() const { return _restoredDataAt; }
    // True from the start of a save on the worker until its end is seen on this thread.
    bool isSaving() const { return _inFlight; }

    // The display was let go: no save is pending, none is running and the restore watch is off when
    // this returns. A later `registerDataChanged` saves again and a later `startRestoreWatch` watches.
    void stop();
    // As `stop`, for good.
    void dispose();

private:
    struct Flight;
    void _scheduleSave();
    void _saveNow();
    void _startSave(QList<KitchenOrder> orders, QDateTime at);
    void _saveEnded();
    void _restore();
    void _waitForFlight();

    QString _path;
    Clock _clock;
    Hooks _hooks;
    Writer _writer;
    Timings _timings;
    bool _disposed = false;
    QTimer* _saveTimer = nullptr;
    QTimer* _restoreTimer = nullptr;
    // One worker: saves never overlap, and a stop waits for the one under way.
    std::unique_ptr<QThreadPool> _pool;
    // Shared with the save under way, which reads it before writing.
    std::shared_ptr<Flight> _flight;
    bool _inFlight = false;
    bool _saveAgain = false;
    std::optional<QDateTime> _lastSave;
    std::optional<QDateTime> _restoredDataAt;
};

} // namespace velta

#include "mesh_client/offline/ticket_keeper.h"

#include "mesh_client/client_log.h"
#include "mesh_client/store/ticket_cache.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

namespace velta {

// What a save on the worker shares with the keeper: a stopped keeper cancels it before it writes.
struct TicketKeeper::Flight {
    std::atomic<bool> cancelled{false};
};

TicketKeeper::TicketKeeper(QString path, Clock clock, Hooks hooks, Writer writer, QObject* parent)
    : QObject(parent)
    , _path(std::move(path))
    , _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , _hooks(std::move(hooks))
    , _writer(std::move(writer))
    , _pool(std::make_unique<QThreadPool>())
    , _flight(std::make_shared<Flight>()) {
    if (!_writer) {
        _writer = [path = _path](const QList<KitchenOrder>& orders, const QDateTime& at) {
            TicketCache(path).save(orders, at);
        };
    }
    _pool->setMaxThreadCount(1);
    _saveTimer = new QTimer(this);
    _saveTimer->setSingleShot(true);
    connect(_saveTimer, &QTimer::timeout, this, &TicketKeeper::_saveNow);
    _restoreTimer = new QTimer(this);
    _restoreTimer->setSingleShot(true);
    connect(_restoreTimer, &QTimer::timeout, this, &TicketKeeper::_restore);
}

TicketKeeper::~TicketKeeper() {
    dispose();
}

void TicketKeeper::registerDataChanged(bool keep) {
    // The register's own tickets replace the restored ones.
    _restoredDataAt.reset();
    if (keep) {
        _scheduleSave();
    }
}

void TicketKeeper::_scheduleSave() {
    if (_disposed || !isEnabled()) {
        return;
    }
    if (_inFlight) {
        _saveAgain = true;
        return;
    }
    if (_saveTimer->isActive()) {
        return;
    }
    const qint64 sinceLast = _lastSave.has_value() ? _lastSave->msecsTo(_clock()) : -1;
    const qint64 interval = _timings.saveInterval.count();
    const qint64 wait = sinceLast < 0 || sinceLast >= interval ? 0 : interval - sinceLast;
    _saveTimer->start(std::chrono::milliseconds(std::max<qint64>(0, wait)));
}

void TicketKeeper::_saveNow() {
    if (_disposed || !_hooks.mayKeep()) {
        return;
    }
    if (_inFlight) {
        _saveAgain = true;
        return;
    }
    _startSave(_hooks.tickets(), _clock());
}

void TicketKeeper::_startSave(QList<KitchenOrder> orders, QDateTime at) {
    _inFlight = true;
    _lastSave = at;
    // The worker reaches the keeper only through a queued call: the keeper waits for the worker before
    // it goes, and Qt drops the call if the keeper is gone by the time it would run.
    _pool->start([this, flight = _flight, writer = _writer, orders = std::move(orders), at = std::move(at)] {
        QString error;
        if (!flight->cancelled.load()) {
            try {
                writer(orders, at);
            } catch (const std::exception& failure) {
                error = QString::fromUtf8(failure.what());
            } catch (...) {
                error = QStringLiteral("unknown error");
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, flight, error] {
                if (!error.isEmpty()) {
                    VELTA_CLIENT_LOG(lcMeshSession)
                        << (QStringLiteral("Failed keeping the tickets on disk: ") + error);
                }
                // A save from before a stop ends nothing of what came after it.
                if (flight == _flight) {
                    _saveEnded();
                }
            },
            Qt::QueuedConnection);
    });
}

void TicketKeeper::_saveEnded() {
    _inFlight = false;
    if (std::exchange(_saveAgain, false) && !_disposed) {
        // The tickets changed while this save ran: the next one takes them as they are by then.
        _scheduleSave();
    }
}

void TicketKeeper::startRestoreWatch() {
    if (_disposed || !isEnabled() || _restoreTimer->isActive()) {
        return;
    }
    _restoreTimer->start(_timings.restoreAfter);
}

void TicketKeeper::_restore() {
    if (_disposed || !isEnabled() || !_hooks.mayRestore()) {
        return;
    }
    QString error;
    std::optional<TicketCache::Loaded> loaded = TicketCache(_path).load(&error);
    if (!loaded.has_value()) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (error.isEmpty() ? QStringLiteral("No tickets kept on disk to show while the register is away")
                                : QStringLiteral("Tickets kept on disk not used: ") + error);
        return;
    }
    try {
        _hooks.showRestored(std::move(loaded->orders));
    } catch (const std::exception& failure) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Tickets kept on disk not used: ") + QString::fromUtf8(failure.what()));
        return;
    }
    _restoredDataAt = loaded->savedAt;
    _hooks.notify();
}

void TicketKeeper::_waitForFlight() {
    _flight->cancelled.store(true);
    // One file write at most: the display stops only once nothing can write behind its back.
    _pool->waitForDone();
    _flight = std::make_shared<Flight>();
    _inFlight = false;
}

void TicketKeeper::stop() {
    // The tickets on disk belong to the register just forgotten: a watch still running would put them
    // back on a display that no longer serves it.
    _restoreTimer->stop();
    _saveTimer->stop();
    _saveAgain = false;
    _waitForFlight();
}

void TicketKeeper::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    stop();
}

} // namespace velta

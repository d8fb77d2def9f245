#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the event loop. Kiosk service managers stop a program with
// SIGTERM and a terminal with Ctrl+C (SIGINT); both must close the window as its close button would, so
// that the application module tears down in order instead of the process dying mid-write. A signal
// handler may do next to nothing, so it only writes one byte to a socket that the event loop watches.
//
// One instance at a time; it restores the previous handlers when destroyed.
class CloseRequests : public QObject {
    Q_OBJECT
public:
    explicit CloseRequests(QObject* parent = nullptr);
    ~CloseRequests() override;

    CloseRequests(const CloseRequests&) = delete;
    CloseRequests& operator=(const CloseRequests&) = delete;

    // False when the socket pair or the handlers could not be set up; the signals then keep their
    // default action (the process ends at once).
    bool isActive() const { return _notifier != nullptr; }

    // Requests are kept from construction on but reported only from here on (on the event loop), so one
    // that arrives while the window is being set up is neither lost nor handled half-way.
    void startReporting();

signals:
    void requested();

private:
    void _drain();

    int _readFd = -1;
    int _writeFd = -1;
    QSocketNotifier* _notifier = nullptr;
    bool _handlersInstalled = false;
};

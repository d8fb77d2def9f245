/*
 * Carries SIGTERM and SIGINT out of signal context through a non-blocking socket pair: the handler
 * writes to one end, and _drain empties the other on the event loop and emits requested(). The
 * handler has no object to work with, so the write descriptor and the previous actions are
 * globals. The constructor publishes the descriptor before installing the handlers, and the
 * destructor undoes this in reverse.
 */
#include "host/close_requests.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

std::atomic<int> g_writeFd{-1};
struct sigaction g_previous[2];

void onCloseSignal(int) {
    // write() may change errno, which the interrupted code may be about to check.
    const int savedErrno = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // Non-blocking: when the socket is full a close request is already pending, nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

CloseRequests::CloseRequests(QObject* parent)
    : QObject(parent) {
    static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the descriptor");
    int fds[2];
    // Close-on-exec: the updater's detached script must not inherit the pair.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        std::perror("velta_kds: close requests unavailable (socketpair)");
        return;
    }
    _readFd = fds[0];
    _writeFd = fds[1];
    g_writeFd.store(_writeFd);

    struct sigaction action = {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            std::perror("velta_kds: close requests unavailable (sigaction)");
            // If SIGINT fails after SIGTERM succeeded, SIGTERM gets its old action back; _notifier
            // stays null, and the destructor closes the pair.
            for (int j = 0; j < i; ++j) {
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            }
            g_writeFd.store(-1);
            return;
        }
    }
    _handlersInstalled = true;

    _notifier = new QSocketNotifier(_readFd, QSocketNotifier::Read, this);
    // Until startReporting, bytes wait unread in the socket; enabling the notifier then fires for
    // them.
    _notifier->setEnabled(false);
    connect(_notifier, &QSocketNotifier::activated, this, &CloseRequests::_drain);
}

void CloseRequests::startReporting() {
    if (_notifier != nullptr) {
        _notifier->setEnabled(true);
    }
}

CloseRequests::~CloseRequests() {
    if (_handlersInstalled) {
        for (int i = 0; i < 2; ++i) {
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        }
    }
    // Cleared before the close below, since a closed descriptor's number can be reused by another
    // file.
    g_writeFd.store(-1);
    delete _notifier;
    _notifier = nullptr;
    if (_readFd >= 0) {
        ::close(_readFd);
    }
    if (_writeFd >= 0) {
        ::close(_writeFd);
    }
}

void CloseRequests::_drain() {
    // Several signals in a row make one close request.
    char buffer[64];
    bool any = false;
    // Ends when the empty socket makes read() return -1; a blocking socket would stall the event
    // loop here.
    while (::read(_readFd, buffer, sizeof buffer) > 0) {
        any = true;
    }
    if (any) {
        emit requested();
    }
}

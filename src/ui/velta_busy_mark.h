#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace velta {

// Holds a "busy" mark on a screen or dialog for as long as a write runs: `mark(true)` on construction,
// `mark(false)` on `release` or when the mark goes out of scope, so a write that throws clears it too.
// Nothing is cleared once the owner has been destroyed, nor while `mayClear` says the owner no longer
// wants it (a dialog already closed). Meant to live in the coroutine that runs the write.
class VeltaBusyMark {
public:
    VeltaBusyMark(QObject* owner, std::function<void(bool)> mark, std::function<bool()> mayClear = {})
        : _owner(owner)
        , _mark(std::move(mark))
        , _mayClear(std::move(mayClear)) {
        _mark(true);
    }

    ~VeltaBusyMark() { release(); }

    VeltaBusyMark(const VeltaBusyMark&) = delete;
    VeltaBusyMark& operator=(const VeltaBusyMark&) = delete;

    // Clears the mark now (once); later calls and the destructor do nothing.
    void release() {
        if (_released) {
            return;
        }
        _released = true;
        if (_owner != nullptr && (!_mayClear || _mayClear())) {
            _mark(false);
        }
    }

private:
    QPointer<QObject> _owner;
    std::function<void(bool)> _mark;
    std::function<bool()> _mayClear;
    bool _released = false;
};

} // namespace velta

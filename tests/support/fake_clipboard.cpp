#include "support/fake_clipboard.h"

#include <QCoroTimer>

namespace velta::testing {

QCoro::Task<std::optional<QString>> FakeClipboard::readText() {
    ++readsStarted;
    // Read now: what the clipboard held when the user pressed the button.
    std::optional<QString> content = text;
    if (delay.count() > 0) {
        co_await QCoro::sleepFor(delay);
    }
    ++readsFinished;
    co_return content;
}

} // namespace velta::testing

#pragma once

#include "platform/clipboard.h"

#include <chrono>
#include <optional>

namespace velta::testing {

// A clipboard whose content the test sets. `delay` makes each read finish later (on the event loop), so
// a test can take the screen away while the read is under way; reads started and finished are counted.
class FakeClipboard : public Clipboard {
public:
    explicit FakeClipboard(std::optional<QString> text = std::nullopt)
        : text(std::move(text)) {}

    QCoro::Task<std::optional<QString>> readText() override;

    std::optional<QString> text;
    std::chrono::milliseconds delay{0};
    int readsStarted = 0;
    int readsFinished = 0;
};

} // namespace velta::testing

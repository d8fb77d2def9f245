/*
 * Reads the desktop clipboard through Qt in a coroutine that has no co_await, so the answer is
 * ready without a suspension.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velta {

namespace {

class SystemClipboard final : public Clipboard {
public:
    QCoro::Task<std::optional<QString>> readText() override {
        // A plain QCoreApplication has no clipboard, so the cast must succeed before clipboard()
        // is called.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            co_return std::nullopt;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr) {
            co_return std::nullopt;
        }
        const QString text = clipboard->text(QClipboard::Clipboard);
        // An empty but non-null string passes this test and is returned as a value.
        if (text.isNull()) {
            co_return std::nullopt;
        }
        co_return text;
    }
};

} // namespace

std::shared_ptr<Clipboard> createSystemClipboard() {
    return std::make_shared<SystemClipboard>();
}

} // namespace velta

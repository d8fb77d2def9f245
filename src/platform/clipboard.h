#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velta {

// The system clipboard, read as plain text. Reading may take a while on some platforms (another program
// owns the selection), so it is asynchronous; it never throws: an unreadable clipboard reads as none.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The clipboard's plain text; none when it holds no text.
    virtual QCoro::Task<std::optional<QString>> readText() = 0;
};

// The application's clipboard (QGuiApplication::clipboard()); reads as none without a GUI application.
std::shared_ptr<Clipboard> createSystemClipboard();

} // namespace velta

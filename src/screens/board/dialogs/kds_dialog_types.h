#pragma once

// The board's way into its dialogs from QML, and the QML registrations of the dialogs.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace velta {

class KdsBoardScreen;
class KdsLivePalette;

// A QML singleton (`KdsDialogs`): opens each dialog over the board's screen item, with the board's own
// handlers as the dialog's actions, so the outcome messages stay the board's. A dialog of a kind
// already open over that screen is not opened a second time.
class KdsDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("screens/board/kds_board_screen.h")
    Q_MOC_INCLUDE("ui/kds_live_palette.h")
    Q_MOC_INCLUDE(<QQuickItem>)

public:
    using QObject::QObject;

    // Recall through the board's `_handleRecallOrder`.
    Q_INVOKABLE void openRecall(QQuickItem* screen, velta::KdsBoardScreen* board,
                                velta::KdsLivePalette* palette);
    // Changes through the board's 86 handler.
    Q_INVOKABLE void openStock86(QQuickItem* screen, velta::KdsBoardScreen* board,
                                 velta::KdsLivePalette* palette);
    // Resync through the board's resync handler; the disconnection is the client's own.
    Q_INVOKABLE void openNetwork(QQuickItem* screen, velta::KdsBoardScreen* board,
                                 velta::KdsLivePalette* palette);

    // Whether a dialog with this control key is open over `screen`.
    static bool isOpenOver(const QQuickItem* screen, const QString& dialogKey);
};

} // namespace velta

#pragma once

// Opens the dialogs offscreen the way the application does: the Basic style, the icon font, the
// application's QML types, a root pane with the palette, locale and mirroring of the root, and the
// board's screen item inside it that the dialogs open over. Any QML warning fails the test.

#include "support/qml/qml_test_host.h"
#include "ui/kds_live_palette.h"

#include <QImage>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>

namespace velta::testing {

// Once per process: style, fonts and QML registrations.
void prepareDialogsTestEnvironment();

struct DialogHostOptions {
    bool light = false;
    int width = 1280;
    int height = 720;
    bool arabic = false; // the Arabic (Morocco) locale and the display's Arabic texts, right to left
};

class DialogQmlHost : public QmlTestHost {
public:
    explicit DialogQmlHost(DialogHostOptions options = {});
    ~DialogQmlHost();

    bool isValid() const { return _screen != nullptr; }
    KdsLivePalette* palette() { return _palette; }
    // The board's screen item ("kds_board_scaffold").
    QQuickItem* screen() const { return _screen; }

    // The open dialog with this control key over the screen; null when none is open.
    QObject* dialog(const QString& key) const;
    // The dialog's visual root (holding its background and content).
    static QQuickItem* dialogItem(QObject* dialog);
    // The item with this objectName inside the dialog (visible or not).
    static QQuickItem* find(QObject* dialog, const QString& objectName);
    // Every item under the dialog whose objectName starts with `prefix`.
    static QList<QQuickItem*> findAll(QObject* dialog, const QString& prefix);

    void resize(int width, int height);
    // Runs pending events and renders a frame, so layouts are polished and geometry is final.
    void settle();
    // The dialog with this key once it is open and laid out; null when none opens.
    QObject* openedDialog(const QString& key);

private:
    std::unique_ptr<QTranslator> _catalogue; // the Arabic texts, as the locale holder installs them
    KdsLivePalette* _palette = nullptr;      // child of the engine
    QQuickItem* _screen = nullptr;
};

// Presses and releases the mouse at the centre of `item` once the window has settled.
void clickItem(QQuickItem* item);
// Writes the image to <build folder>/screenshots/dialogs/<name>.png; returns the path.
QString saveScreenshot(const QImage& image, const QString& name);

} // namespace velta::testing

#pragma once

// Loads the board's view components offscreen, the way the application does (Basic style, the icon
// font, the application's QML types), inside one window per test; any QML warning fails the test.

#include "kds/theme/kds_live_palette.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace velta::testing {

// Collects every warning, critical or fatal message while it is installed (QML binding errors,
// "Unable to assign", missing properties, failed loads) and passes all lines on to the previous handler.
class QmlWarningGuard {
public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QmlWarningGuard(const QmlWarningGuard&) = delete;
    QmlWarningGuard& operator=(const QmlWarningGuard&) = delete;

    QStringList warnings() const;
    void clear();

private:
    QtMessageHandler _previous = nullptr;
};

// Once per process: style, fonts and QML registrations.
void prepareViewsTestEnvironment();

class ViewsHarness {
public:
    explicit ViewsHarness(bool lightPalette = false);
    ~ViewsHarness();

    QQmlEngine& engine() { return *_engine; }
    QQuickWindow& window() { return *_window; }
    KdsLivePalette* palette() { return _palette; }
    void setLight(bool light) { _palette->setLight(light, false); }

    // Creates the component at qrc:/velta/kds/views/qml/<name>.qml with the palette and the given
    // properties, places it in the window at (0, 0) with the given width (and height when > 0; the
    // implicit height otherwise) and shows the window. Null (and a test failure message) on error.
    QQuickItem* load(const QString& name, QVariantMap properties, qreal width, qreal height = 0,
                     qreal windowHeight = 0);
    // Lays the loaded item out right to left, as the Arabic locale does.
    void mirror();
    // The window sized around the loaded item, rendered.
    QImage render();

    // The item with this objectName (visible or not) under the loaded item.
    QQuickItem* find(const QString& objectName) const;
    static QQuickItem* findIn(QQuickItem* root, const QString& objectName);
    // Every item under `root` whose objectName starts with `prefix`.
    static QList<QQuickItem*> findAll(QQuickItem* root, const QString& prefix);
    static bool isShown(const QQuickItem* item); // visible, and every ancestor too

    QQuickItem* root() const { return _root; }
    QString lastError() const { return _lastError; }

private:
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    KdsLivePalette* _palette;
    QQuickItem* _root = nullptr;
    QString _lastError;
};

// The texts under `root` that would be read as markup (anything but plain text), by their text.
QStringList markupTexts(QQuickItem* root);
// Whether the control's tooltip (its own or its attached ToolTip) is on screen.
bool toolTipShown(QQuickItem* control);
// Clicks the centre of `item` in its window.
void clickItem(QQuickItem* item);
// Writes the image to <build folder>/screenshots/<name>.png; returns the path.
QString saveScreenshot(const QImage& image, const QString& name);

} // namespace velta::testing

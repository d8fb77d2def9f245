#pragma once

// Loads the board's view components offscreen, the way the application does (Basic style, the icon
// font, the application's QML types), inside one window per test; any QML warning fails the test.

#include "support/qml/qml_test_host.h"
#include "ui/kds_live_palette.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace velta::testing {

// Once per process: style, fonts and QML registrations.
void prepareViewsTestEnvironment();

class ViewsHarness : public QmlTestHost {
public:
    explicit ViewsHarness(bool lightPalette = false);
    ~ViewsHarness();

    KdsLivePalette* palette() { return _palette; }
    void setLight(bool light) { _palette->setLight(light, false); }

    // Creates the Velta.Board component <name>.qml with the palette and the given
    // properties, places it in the window at (0, 0) with the given width (and height when > 0; the
    // implicit height otherwise) and shows the window. Null (and a test failure message) on error.
    QQuickItem* load(const QString& name, QVariantMap properties, qreal width, qreal height = 0,
                     qreal windowHeight = 0);
    // Lays the loaded item out right to left, as the Arabic locale does.
    void mirror();
    // The window sized around the loaded item, rendered.
    QImage render();
    // The window rendered at the size it has, cut to `item`: bars that take their size class from the
    // window's height keep it (a window shrunk to the bar would make them short).
    QImage renderCutTo(QQuickItem* item);

    // The item with this objectName (visible or not) under the loaded item.
    QQuickItem* find(const QString& objectName) const { return findIn(root(), objectName); }

    QString lastError() const { return _lastError; }

private:
    KdsLivePalette* _palette;
    QString _lastError;
};

// The `viewModel` initial property of a view.
template <typename ViewModel> QVariantMap vmProperty(ViewModel* vm) {
    return {{QStringLiteral("viewModel"), QVariant::fromValue(vm)}};
}

// Whether `item` lies entirely inside the visible part of `scroller`.
bool fullyInView(QQuickItem* item, QQuickItem* scroller);

// The texts under `root` that would be read as markup (anything but plain text), by their text.
QStringList markupTexts(QQuickItem* root);
// Whether the control's tooltip (its own or its attached ToolTip) is on screen.
bool toolTipShown(QQuickItem* control);
// Clicks the centre of `item` in its window.
void clickItem(QQuickItem* item);
// Writes the image to <build folder>/screenshots/<name>.png; returns the path.
QString saveScreenshot(const QImage& image, const QString& name);

} // namespace velta::testing

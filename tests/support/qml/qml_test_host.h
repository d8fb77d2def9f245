#pragma once

// The common ground of the offscreen QML tests: the application's style and fonts, an engine with one
// window, finding items by objectName, waiting for a laid-out frame, taps and keystrokes, and PNGs of
// what the window shows.

#include "support/warning_guard.h"

#include <QImage>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace velta::testing {

// Once per process: the Basic style, the icon font and the application font (as the application's own
// start-up does), the Velta.Ui module, and the QML modules the caller uses (`useModules` refers to them).
void prepareQmlTestEnvironment(const std::function<void()>& useModules);

// Which trees a search walks. Items made by repeaters and loaders hang in the visual tree only, popups'
// items in the object tree only.
enum class ItemTrees { visualOnly, visualAndObject };

QQuickItem* findItem(QQuickItem* root, const QString& objectName,
                     ItemTrees trees = ItemTrees::visualAndObject);
// Every item under `root` (not `root` itself) whose objectName starts with `prefix`.
QList<QQuickItem*> findItems(QQuickItem* root, const QString& prefix,
                             ItemTrees trees = ItemTrees::visualAndObject);
// Visible and not transparent, and every ancestor too.
bool isItemShown(const QQuickItem* item);
// Item's rectangle in window coordinates.
QRectF sceneRect(const QQuickItem* item);

// Runs pending events and renders a frame of the window.
void settleWindow(QQuickWindow* window);
// Waits for the window's next frame (so that items just created are laid out).
void waitForFrame(QQuickWindow* window);
void clickAt(QQuickWindow* window, QPointF scenePoint);
// Presses and releases the mouse at the centre of `item` (which has a window), without waiting.
void clickCentre(QQuickItem* item);
// Gives the field the focus and types `text` into it as keystrokes.
void typeInto(QQuickItem* field, const QString& text);
void pressKey(QQuickWindow& window, Qt::Key key);

// Writes the image to <dir>/<name>.png; returns the path.
QString saveScreenshotTo(const QImage& image, const QString& dir, const QString& name);

// One engine and one offscreen window holding the item under test (the root). The root goes first, then
// the window, then the engine.
class QmlTestHost {
public:
    QmlTestHost();
    ~QmlTestHost();
    QmlTestHost(const QmlTestHost&) = delete;
    QmlTestHost& operator=(const QmlTestHost&) = delete;

    QQmlEngine& engine() { return *_engine; }
    QQuickWindow& window() { return *_window; }
    QQuickItem* root() const { return _root; }

    // Creates an item from inline QML with these initial properties. Null on error, with the error text in
    // `error`.
    QQuickItem* createInline(const QByteArray& qml, const QUrl& url, const QVariantMap& properties,
                             QString* error);
    // Makes `item` the root (the previous one is deleted) and hangs it in the window.
    void adopt(QQuickItem* item);
    // Shows the window and waits until it is exposed (and active, when asked); false when it is not.
    bool show(bool activate = false);
    // The window and the root to this size.
    void resize(QSize size);
    QImage render();

    // Popups and models released with deleteLater go before the engine on teardown.
    void setFlushDeferredDeletes(bool flush) { _flushDeferredDeletes = flush; }

    static QQuickItem* findIn(QQuickItem* root, const QString& objectName) {
        return findItem(root, objectName);
    }
    static QList<QQuickItem*> findAll(QQuickItem* root, const QString& prefix) {
        return findItems(root, prefix);
    }
    static bool isShown(const QQuickItem* item) { return isItemShown(item); }

protected:
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QQuickItem* _root = nullptr;

private:
    bool _flushDeferredDeletes = false;
};

} // namespace velta::testing

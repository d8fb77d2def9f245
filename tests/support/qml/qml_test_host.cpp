/*
 * Supplies the searches, input helpers and window host that QML tests build on. Both searches
 * share one recursive walk and differ only in the visitor they pass. A host creates an item in its
 * engine, adopts it as root under the window's content item, then shows, resizes and renders it.
 * `prepareQmlTestEnvironment` comes before that, since style, fonts and modules have to be in
 * place when QML is loaded.
 */
#include "support/qml/qml_test_host.h"

#include "ui/ui_qml_module.h"
#include "ui/velta_typography.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace velta::testing {

namespace {

// Walks depth first, parents before children. An item is often both a visual child and an object
// child of the same parent, so `seen` keeps it from being visited twice. A false result from
// `visit` skips what lies below that item, while its siblings are still walked.
void collect(QQuickItem* item, ItemTrees trees, const std::function<bool(QQuickItem*)>& visit,
             QSet<QQuickItem*>& seen) {
    if (item == nullptr || seen.contains(item)) {
        return;
    }
    seen.insert(item);
    if (!visit(item)) {
        return;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, trees, visit, seen);
    }
    if (trees == ItemTrees::visualAndObject) {
        for (QObject* child : item->children()) {
            collect(qobject_cast<QQuickItem*>(child), trees, visit, seen);
        }
    }
}

} // namespace

void prepareQmlTestEnvironment(const std::function<void()>& useModules) {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    // Set before the work starts, so a later call returns at once and its `useModules` is not run;
    // only the first caller's takes effect.
    prepared = true;
    // Qt Quick Controls settles its style when it is first imported, so this must precede any QML
    // that uses it.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf"));
    QGuiApplication::setFont(VeltaTypography::baseFont());
    useUiQmlModule();
    if (useModules) {
        useModules();
    }
}

QQuickItem* findItem(QQuickItem* root, const QString& objectName, ItemTrees trees) {
    QQuickItem* found = nullptr;
    QSet<QQuickItem*> seen;
    collect(
        root, trees,
        [&](QQuickItem* item) {
            if (found == nullptr && item->objectName() == objectName) {
                found = item;
            }
            // After a match the remaining siblings are still visited but not entered, and the null
            // check above keeps the first match.
            return found == nullptr;
        },
        seen);
    return found;
}

QList<QQuickItem*> findItems(QQuickItem* root, const QString& prefix, ItemTrees trees) {
    QList<QQuickItem*> found;
    QSet<QQuickItem*> seen;
    collect(
        root, trees,
        [&](QQuickItem* item) {
            if (item != root && item->objectName().startsWith(prefix)) {
                found.append(item);
            }
            return true;
        },
        seen);
    return found;
}

// An item keeps its own opacity value under a transparent parent, so the ancestors are checked one
// by one. Null counts as not shown.
bool isItemShown(const QQuickItem* item) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0) {
            return false;
        }
    }
    return item != nullptr;
}

QRectF sceneRect(const QQuickItem* item) {
    return item == nullptr ? QRectF() : item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void settleWindow(QQuickWindow* window) {
    QCoreApplication::processEvents();
    if (window != nullptr) {
        // The image is dropped; the grab is made for its side effect of laying out and rendering
        // the scene now.
        window->grabWindow();
    }
    QCoreApplication::processEvents();
}

void waitForFrame(QQuickWindow* window) {
    // A fresh frame means the layouts have placed every item that was just created or moved.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->requestUpdate();
    if (!frames.wait(2000)) {
        qWarning("no frame rendered");
    }
}

void clickAt(QQuickWindow* window, QPointF scenePoint) {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
}

void clickCentre(QQuickItem* item) {
    clickAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void typeInto(QQuickItem* field, const QString& text) {
    if (field == nullptr || field->window() == nullptr) {
        qWarning("no field to type into");
        return;
    }
    field->forceActiveFocus(Qt::MouseFocusReason);
    for (const QChar c : text) {
        QTest::keyClick(field->window(), c.toLatin1());
    }
}

void pressKey(QQuickWindow& window, Qt::Key key) {
    QTest::keyClick(&window, key);
}

QString saveScreenshotTo(const QImage& image, const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

QmlTestHost::QmlTestHost()
    : _engine(std::make_unique<QQmlEngine>())
    , _window(std::make_unique<QQuickWindow>()) {}

QmlTestHost::~QmlTestHost() {
    delete _root;
    _root = nullptr;
    _window.reset();
    if (_flushDeferredDeletes) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    _engine.reset();
}

QQuickItem* QmlTestHost::createInline(const QByteArray& qml, const QUrl& url, const QVariantMap& properties,
                                      QString* error) {
    QQmlComponent component(_engine.get());
    component.setData(qml, url);
    // The initial properties are set before creation completes, so required properties can be
    // supplied this way. The caller owns the returned item until `adopt` takes it.
    QObject* object = component.createWithInitialProperties(properties, _engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        if (error != nullptr) {
            *error = component.errorString();
        }
        delete object;
    }
    return item;
}

void QmlTestHost::adopt(QQuickItem* item) {
    delete _root;
    _root = item;
    if (item != nullptr) {
        // This sets only the visual parent. Ownership stays with `_root`, which is why `adopt` and
        // the destructor delete it explicitly.
        item->setParentItem(_window->contentItem());
    }
}

bool QmlTestHost::show(bool activate) {
    bool ready = true;
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        qWarning() << "window not exposed";
        ready = false;
    }
    if (activate) {
        _window->requestActivate();
        if (!QTest::qWaitForWindowActive(_window.get())) {
            qWarning() << "window not active";
            ready = false;
        }
    }
    return ready;
}

void QmlTestHost::resize(QSize size) {
    _window->resize(size);
    if (_root != nullptr) {
        _root->setSize(size);
    }
    QCoreApplication::processEvents();
}

QImage QmlTestHost::render() {
    QCoreApplication::processEvents();
    return _window->grabWindow();
}

} // namespace velta::testing

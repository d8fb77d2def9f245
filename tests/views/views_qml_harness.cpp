/*
 * Renders single QML view components in a real window and lets tests search, click and capture
 * them. A test builds a ViewsHarness, which runs the once-only process setup before making its
 * engine, window and palette, then calls load(); mirror(), render() and find() work on the item
 * that load() left in _root. The free helpers take items found this way. QmlWarningGuard works
 * beside the harness through process-wide state, so guards alive at the same time share one list
 * of messages.
 */
#include "views_qml_harness.h"

#include "kds/views/kds_view_types.h"
#include "ui/velta_typography.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSet>
#include <QTest>

#include <functional>

#ifndef VELTA_VIEWS_SCREENSHOT_DIR
// Used when the build defines no folder; being relative, it resolves against the working directory
// of the test process.
#define VELTA_VIEWS_SCREENSHOT_DIR "screenshots"
#endif

namespace velta::testing {

namespace {

// Qt has one message handler per process, so this state is global and not per guard; g_guards
// counts the guards now alive.
QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
int g_guards = 0;

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&g_mutex);
        g_warnings.append(message);
    }
    // Runs after the lock is released, so slow output in the previous handler does not block
    // warnings() on another thread.
    if (g_previous != nullptr) {
        g_previous(type, context, message);
    }
}

} // namespace

QmlWarningGuard::QmlWarningGuard() {
    QMutexLocker lock(&g_mutex);
    // Only the first guard installs the handler. A nested guard doing so would get guardHandler
    // back as the previous handler, and forwarding would then call itself without end.
    if (g_guards++ == 0) {
        g_previous = qInstallMessageHandler(&guardHandler);
    }
    // Runs for nested guards too, so creating an inner guard also empties what the outer one had
    // collected.
    g_warnings.clear();
}

QmlWarningGuard::~QmlWarningGuard() {
    QMutexLocker lock(&g_mutex);
    // With two guards the count goes 2, 1, 0, and the earlier handler returns only at 0, whichever
    // guard dies first.
    if (--g_guards == 0) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

QStringList QmlWarningGuard::warnings() const {
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}

void QmlWarningGuard::clear() {
    QMutexLocker lock(&g_mutex);
    g_warnings.clear();
}

void prepareViewsTestEnvironment() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, hence
    // this call ahead of the first engine.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf"));
    QGuiApplication::setFont(VeltaTypography::baseFont());
    const char* uri = "Velta";
    // QML may name this type but not create it; the instance comes from load() as the "palette"
    // property.
    qmlRegisterUncreatableType<KdsLivePalette>(uri, 1, 0, "KdsLivePalette",
                                               QStringLiteral("made by the root"));
    // The engine that asks for the singleton owns the object returned, so each harness engine gets
    // its own.
    qmlRegisterSingletonType<VeltaTypography>(
        uri, 1, 0, "VeltaTypography",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VeltaTypography(); });
    registerKdsViewTypes(uri);
}

ViewsHarness::ViewsHarness(bool lightPalette) {
    prepareViewsTestEnvironment();
    _engine = std::make_unique<QQmlEngine>();
    _window = std::make_unique<QQuickWindow>();
    // Owned by the engine, so _palette is a plain pointer that is valid only as long as _engine.
    _palette = new KdsLivePalette(lightPalette, _engine.get());
}

ViewsHarness::~ViewsHarness() {
    // The item goes first, while its window and the engine behind its bindings still exist; the
    // engine goes last and takes the palette and any mirror wrapper with it.
    delete _root;
    _root = nullptr;
    _window.reset();
    _engine.reset();
}

QQuickItem* ViewsHarness::load(const QString& name, QVariantMap properties, qreal width, qreal height,
                               qreal windowHeight) {
    QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/velta/kds/views/qml/%1.qml").arg(name)));
    if (component.isError()) {
        _lastError = component.errorString();
        qWarning().noquote() << "load failed:" << _lastError;
        return nullptr;
    }
    // Replaces any "palette" entry given by the caller. Passing it as an initial property makes it
    // available before the component's bindings are first evaluated.
    properties.insert(QStringLiteral("palette"), QVariant::fromValue(static_cast<QObject*>(_palette)));
    QObject* object = component.createWithInitialProperties(properties, _engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    // Also reached when the component's root is an object but not an item; that object is deleted
    // here, and the previous _root stays loaded.
    if (item == nullptr) {
        _lastError = component.errorString();
        qWarning().noquote() << "create failed:" << _lastError;
        delete object;
        return nullptr;
    }
    delete _root;
    _root = item;
    // The window first, so that a component reading the window height sees its final value.
    const qreal itemHeight = height > 0 ? height : item->implicitHeight();
    // With width 320, no heights given and an implicit height of 87.4, the window becomes 320 by
    // 88 while the item keeps 87.4. The minimum of 1 covers an item with no implicit height.
    _window->resize(qCeil(width), qCeil(windowHeight > 0 ? windowHeight : qMax<qreal>(itemHeight, 1)));
    item->setParentItem(_window->contentItem());
    item->setPosition(QPointF(0, 0));
    item->setWidth(width);
    if (height > 0) {
        item->setHeight(height);
    } else {
        // Keeps the item at its natural height when its content changes later; the item is also
        // the context object, so the connection ends with it.
        QObject::connect(item, &QQuickItem::implicitHeightChanged, item,
                         [item] { item->setHeight(item->implicitHeight()); });
        item->setHeight(item->implicitHeight());
    }
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        // Not treated as a failed load: the item is still returned, and only lastError() tells of
        // it.
        _lastError = QStringLiteral("window not exposed");
    }
    return item;
}

void ViewsHarness::mirror() {
    if (_root == nullptr) {
        return;
    }
    // Mirroring is inherited when an item joins its parent, as the root's locale does it.
    QQmlComponent component(_engine.get());
    component.setData(
        "import QtQuick\nItem { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }",
        QUrl(QStringLiteral("file:///mirror.qml")));
    auto* wrapper = qobject_cast<QQuickItem*>(component.create());
    if (wrapper == nullptr) {
        qWarning().noquote() << "mirror failed:" << component.errorString();
        return;
    }
    // The engine owns the wrapper until the harness ends. A later load() parents its item straight
    // to the window, so that item is not mirrored.
    wrapper->setParent(_engine.get());
    wrapper->setParentItem(_window->contentItem());
    wrapper->setSize(_root->size());
    _root->setParentItem(wrapper);
}

QImage ViewsHarness::render() {
    if (_root != nullptr) {
        const int h = qCeil(_root->height());
        // The window only grows: an item 640.2 high in a window of 600 makes it 641, while a
        // taller window and the width stay as they are.
        if (_window->height() < h) {
            _window->resize(_window->width(), h);
        }
    }
    QCoreApplication::processEvents();
    return _window->grabWindow();
}

namespace {

// Items made by repeaters and loaders hang in the visual tree only (no QObject parent), so the search
// walks both trees.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit, QSet<QQuickItem*>& seen) {
    // An item is often both a visual and a QObject child, and `seen` keeps it from being visited
    // twice. Null also arrives here for QObject children that are not items, whose own children
    // are not searched.
    if (item == nullptr || seen.contains(item)) {
        return;
    }
    seen.insert(item);
    if (!visit(item)) {
        return;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, visit, seen);
    }
    for (QObject* child : item->children()) {
        collect(qobject_cast<QQuickItem*>(child), visit, seen);
    }
}

} // namespace

QQuickItem* ViewsHarness::find(const QString& objectName) const {
    return findIn(_root, objectName);
}

QQuickItem* ViewsHarness::findIn(QQuickItem* root, const QString& objectName) {
    QQuickItem* found = nullptr;
    QSet<QQuickItem*> seen;
    collect(
        root,
        [&](QQuickItem* item) {
            if (found == nullptr && item->objectName() == objectName) {
                found = item;
            }
            // Once there is a match every further visit returns false, so no more subtrees are
            // entered and the first match in walk order wins.
            return found == nullptr;
        },
        seen);
    return found;
}

QList<QQuickItem*> ViewsHarness::findAll(QQuickItem* root, const QString& prefix) {
    QList<QQuickItem*> found;
    QSet<QQuickItem*> seen;
    collect(
        root,
        [&](QQuickItem* item) {
            // Unlike findIn(), leaves out the root itself. An empty prefix matches every item,
            // named or not, which markupTexts() relies on.
            if (item != root && item->objectName().startsWith(prefix)) {
                found.append(item);
            }
            return true;
        },
        seen);
    return found;
}

bool ViewsHarness::isShown(const QQuickItem* item) {
    // Opacity is not inherited as a value, so an item at 1 inside a parent at 0 is caught only by
    // walking up.
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0) {
            return false;
        }
    }
    return item != nullptr;
}

QStringList markupTexts(QQuickItem* root) {
    QStringList found;
    for (QQuickItem* item : ViewsHarness::findAll(root, QString())) {
        // Text defaults to a format that detects markup by itself, so an item that never sets
        // textFormat is listed too.
        if (item->inherits("QQuickText") && item->property("textFormat").toInt() != Qt::PlainText) {
            found.append(item->property("text").toString());
        }
    }
    return found;
}

bool toolTipShown(QQuickItem* control) {
    if (control == nullptr) {
        return false;
    }
    if (const QVariant shown = control->property("tipShown"); shown.isValid()) {
        return shown.toBool(); // the views' own tip buttons
    }
    for (QObject* child : control->children()) {
        // The attached object is a child of the control and its class is private to Qt, hence the
        // match by class name. A control that never used ToolTip has no such child and gives
        // false.
        if (QByteArray(child->metaObject()->className()).contains("ToolTipAttached")) {
            return child->property("visible").toBool();
        }
    }
    return false;
}

void clickItem(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        // QFAIL records the failure and returns from this function only; the calling test runs on
        // unless it checks for it.
        QFAIL("no item to click");
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // The click goes to the window at that point, so an item lying on top receives it, as with a
    // real mouse.
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QString saveScreenshot(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(VELTA_VIEWS_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

} // namespace velta::testing

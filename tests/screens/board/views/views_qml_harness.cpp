/*
 * Loads one view component at a time into the host's window and gives tests the means to measure,
 * click and photograph it. The constructor prepares the process and makes the palette that load()
 * hands to each component. load() must succeed before mirror() has anything to turn round, and
 * render() then grabs the window as it stands. The free functions below work on items taken from
 * that loaded tree.
 */
#include "views_qml_harness.h"

#include "screens/board/board_qml_module.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

#ifndef VELTA_VIEWS_SCREENSHOT_DIR
// Has to expand to a quoted literal, because saveScreenshot() puts it inside QStringLiteral.
#define VELTA_VIEWS_SCREENSHOT_DIR "screenshots"
#endif

namespace velta::testing {

void prepareViewsTestEnvironment() {
    prepareQmlTestEnvironment([] { useBoardQmlModule(); });
}

ViewsHarness::ViewsHarness(bool lightPalette) {
    prepareViewsTestEnvironment();
    // The engine is the palette's QObject parent and deletes it, so the harness holds a plain
    // pointer.
    _palette = new KdsLivePalette(lightPalette, &engine());
}

ViewsHarness::~ViewsHarness() = default;

QQuickItem* ViewsHarness::load(const QString& name, QVariantMap properties, qreal width, qreal height,
                               qreal windowHeight) {
    QQmlComponent component(
        _engine.get(), QUrl(QStringLiteral("qrc:/qt-project.org/imports/Velta/Board/qml/%1.qml").arg(name)));
    if (component.isError()) {
        _lastError = component.errorString();
        qWarning().noquote() << "load failed:" << _lastError;
        return nullptr;
    }
    // Inserted last, so it replaces a "palette" entry the caller may have passed.
    properties.insert(QStringLiteral("palette"), QVariant::fromValue(static_cast<QObject*>(_palette)));
    QObject* object = component.createWithInitialProperties(properties, _engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        _lastError = component.errorString();
        qWarning().noquote() << "create failed:" << _lastError;
        // Reached when creation failed, where deleting null does nothing, or when the root object
        // is not an Item and would leak.
        delete object;
        return nullptr;
    }
    // The old root goes only once the new one exists, so a failed load leaves the previous item in
    // place.
    delete _root;
    _root = item;
    // The window first, so that a component reading the window height sees its final value.
    const qreal itemHeight = height > 0 ? height : item->implicitHeight();
    // Sizes are rounded up and the height is at least 1: a width of 320.5 with no implicit height
    // gives 321 by 1.
    _window->resize(qCeil(width), qCeil(windowHeight > 0 ? windowHeight : qMax<qreal>(itemHeight, 1)));
    item->setParentItem(_window->contentItem());
    item->setPosition(QPointF(0, 0));
    item->setWidth(width);
    if (height > 0) {
        item->setHeight(height);
    } else {
        // The item is also the connection's context, so the lambda cannot run after the item is
        // deleted.
        QObject::connect(item, &QQuickItem::implicitHeightChanged, item,
                         [item] { item->setHeight(item->implicitHeight()); });
        item->setHeight(item->implicitHeight());
    }
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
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
    // setParentItem() sets only the visual parent; the engine as QObject parent is what deletes
    // the wrapper.
    wrapper->setParent(_engine.get());
    wrapper->setParentItem(_window->contentItem());
    wrapper->setSize(_root->size());
    _root->setParentItem(wrapper);
}

QImage ViewsHarness::render() {
    if (_root != nullptr) {
        const int h = qCeil(_root->height());
        // The window only grows: a 700 high root enlarges a 600 high window, while a smaller root
        // leaves it alone.
        if (_window->height() < h) {
            _window->resize(_window->width(), h);
        }
    }
    QCoreApplication::processEvents();
    return _window->grabWindow();
}

QImage ViewsHarness::renderCutTo(QQuickItem* item) {
    QCoreApplication::processEvents();
    const QImage whole = _window->grabWindow();
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal ratio = whole.devicePixelRatio();
    // The grab is in device pixels. At ratio 2, an item at (10, 20) of 100 by 40 is cut at (20,
    // 40) with 200 by 80.
    return whole.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect());
}

bool fullyInView(QQuickItem* item, QQuickItem* scroller) {
    const QRectF r = item->mapRectToItem(scroller, QRectF(0, 0, item->width(), item->height()));
    return r.left() >= -0.5 && r.right() <= scroller->width() + 0.5;
}

QStringList markupTexts(QQuickItem* root) {
    QStringList found;
    for (QQuickItem* item : ViewsHarness::findAll(root, QString())) {
        // A Text left at its default AutoText format counts too, since it may be read as markup.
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
        // An attached ToolTip object is a QObject child of its control and is recognised by class
        // name.
        if (QByteArray(child->metaObject()->className()).contains("ToolTipAttached")) {
            return child->property("visible").toBool();
        }
    }
    return false;
}

void clickItem(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        // QFAIL returns from this helper only; the calling test runs on with the failure recorded.
        QFAIL("no item to click");
    }
    clickCentre(item);
}

QString saveScreenshot(const QImage& image, const QString& name) {
    return saveScreenshotTo(image, QStringLiteral(VELTA_VIEWS_SCREENSHOT_DIR), name);
}

} // namespace velta::testing

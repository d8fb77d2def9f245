#pragma once

// The real application root and its QML in an offscreen window, over in-memory platform layers. Header
// only: the tests that include it link the application library.

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>

namespace velta::testing {

// By object name through the visual tree: delegates of a repeater have no object parent.
inline QQuickItem* findVisualItem(QQuickItem* from, const QString& objectName) {
    if (from == nullptr) {
        return nullptr;
    }
    if (from->objectName() == objectName) {
        return from;
    }
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = findVisualItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

struct AppShell {
    enum class Lookup {
        objectTree, // items found among the root's QObject children
        visualTree, // items found through the visual tree (repeater delegates included)
    };

    // `fixedNow`: the client's clock reads `now` (which the test moves) from the start on.
    explicit AppShell(Lookup lookup = Lookup::objectTree, std::optional<QDateTime> fixedNow = std::nullopt)
        : now(fixedNow.value_or(QDateTime()))
        , _lookup(lookup)
        , _fixedClock(fixedNow.has_value()) {}

    ~AppShell() {
        if (app != nullptr) {
            app->dispose();
        }
    }

    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    FakePlatform fake = makeFakePlatformServices();
    std::unique_ptr<QQuickView> view;
    VeltaKdsApp* app = nullptr;
    QDateTime now;

    bool start(QSize size = {1280, 720}, VeltaKdsApp::Timings timings = {}) {
        view = std::make_unique<QQuickView>();
        view->setTitle(QStringLiteral("velta_kds")); // as the host names its window
        view->resize(size);
        app = startVeltaKds(view.get(), fake.services, timings);
        if (app == nullptr) {
            return false;
        }
        if (_fixedClock) {
            app->client()->setClock([this] { return now; });
        }
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }

    QQuickItem* item(const QString& objectName) const {
        return _lookup == Lookup::visualTree ? findVisualItem(view->rootObject(), objectName)
                                             : view->rootObject()->findChild<QQuickItem*>(objectName);
    }
    QQuickItem* item(const char* objectName) const { return item(QString::fromLatin1(objectName)); }
    QString text(const char* objectName) const {
        QQuickItem* found = item(objectName);
        return found != nullptr ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shows(const char* objectName) const {
        QQuickItem* found = item(objectName);
        return found != nullptr && found->isVisible();
    }

private:
    Lookup _lookup;
    bool _fixedClock;
};

} // namespace velta::testing

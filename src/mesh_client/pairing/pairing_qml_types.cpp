/*
 * Makes the pairing controller, its list model and two singletons known to the QML type system
 * under one uri, version 1.0. A set kept for the life of the process remembers which uris are
 * done.
 */
#include "mesh_client/pairing/pairing_qml_types.h"

#include "mesh_client/pairing/velta_discovered_masters_model.h"
#include "mesh_client/pairing/velta_pairing_metrics.h"
#include "mesh_client/pairing/velta_pairing_palette.h"
#include "mesh_client/pairing/velta_pairing_screen.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QSet>

namespace velta {

void registerPairingQmlTypes(const char* uri) {
    // Both the application's start-up and a test or tool that loads the screen on its own may call this.
    static QSet<QByteArray> registered;
    // The text is compared, not the pointer, so two separate "Velta" literals count as one uri.
    if (registered.contains(uri)) {
        return;
    }
    registered.insert(uri);
    // QML may name this type but not instantiate it; the last argument is the error text it then
    // gets.
    qmlRegisterUncreatableType<VeltaPairingScreen>(uri, 1, 0, "VeltaPairingScreen",
                                                   QStringLiteral("created by the application root"));
    qmlRegisterUncreatableType<VeltaDiscoveredMastersModel>(uri, 1, 0, "VeltaDiscoveredMastersModel",
                                                            QStringLiteral("created by the pairing screen"));
    // The engine calls this factory on first use and owns the object it returns.
    qmlRegisterSingletonType<VeltaPairingPalette>(
        uri, 1, 0, "VeltaPairingPalette",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VeltaPairingPalette(); });
    qmlRegisterSingletonType<VeltaPairingMetrics>(
        uri, 1, 0, "VeltaPairingMetrics",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VeltaPairingMetrics(); });
}

} // namespace velta

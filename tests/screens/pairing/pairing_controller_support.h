#pragma once

// The common head of the pairing screen's controller tests: what they include and use, the manual form's
// messages, running a task to its end, and a subnet scan kept on loopback.

#include "pairing_fixture.h"
#include "pairing_screen_peer.h"

#include "mesh_client/velta_satellite_client.h"
#include "screens/pairing/velta_discovered_masters_model.h"
#include "screens/pairing/velta_pairing_screen.h"
#include "support/fake_motion_settings.h"
#include "support/satellite_client_peer.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

Q_DECLARE_METATYPE(velta::SatelliteConnectionState)

namespace velta::testing::pairing_support {

inline const QString kEmptyAddress =
    QStringLiteral("Saisissez l'adresse IP locale de la caisse principale (ex. 192.168.1.42).");
inline const QString kBadPort = QStringLiteral("Le port réseau doit être compris entre 1 et 65535.");
inline const QString kShortCode =
    QStringLiteral("Saisissez les 6 chiffres du code d'appairage affiché sur Velta POS.");
inline const QString kInvalidPayload = QStringLiteral(
    "Code de jumelage invalide. Collez le code JSON Velta, un lien velta://pair ou une adresse IP:Port.");
inline const QString kUnrecognised =
    QStringLiteral("Format de code de jumelage non reconnu. Collez le JSON Velta ou une adresse IP:Port.");
inline const QString kEmptyClipboard = QStringLiteral("Le presse-papiers est vide.");
inline const QString kDefaultExplanation =
    QStringLiteral("Saisissez le code d'appairage à 6 chiffres affiché dans Velta POS › Écrans Connectés.");

inline void run(QCoro::Task<void> task) {
    QCoro::waitFor(std::move(task));
}

// A scan of the given loopback prefixes through the client's own scan, in place of the machine's /24.
inline VeltaPairingScreen::SubnetScan loopbackScan(QStringList prefixes, int* calls = nullptr) {
    return [prefixes, calls](VeltaSatelliteClient& client) {
        if (calls != nullptr) {
            ++*calls;
        }
        return VeltaSatelliteClientTestPeer(client).scanSubnetPrefixes(prefixes);
    };
}

} // namespace velta::testing::pairing_support

using namespace std::chrono_literals;
using velta::DiscoveredMasterPos;
using velta::SatelliteConnectionState;
using velta::VeltaPairingScreen;
using velta::VeltaSatelliteClient;
using velta::testing::discovered;
using velta::testing::PairingRig;
using velta::testing::startSimulator;
using namespace velta::testing::pairing_support;

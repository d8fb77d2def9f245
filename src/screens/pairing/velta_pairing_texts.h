#pragma once

#include <QString>

// Every text the pairing screen shows, defined once, exactly as the display speaks to the kitchen.
namespace velta::pairing_texts {

inline const QString kTitle = QStringLiteral("Velta KDS");
inline const QString kSubtitle = QStringLiteral(
    "Écran cuisine tactile multi-stations synchronisé en temps réel avec la caisse principale.");

// Status line, by connection state.
inline const QString kStatusDisconnected = QStringLiteral("En attente de connexion");
inline const QString kStatusDiscovering = QStringLiteral("Recherche des caisses Velta POS sur le LAN…");
inline const QString kStatusAuthenticating = QStringLiteral("Vérification de la connexion à la caisse…");
inline const QString kStatusConnectedPrefix = QStringLiteral("Connecté à ");
inline const QString kStatusPairingRequired = QStringLiteral("Code d'appairage requis");
inline const QString kStatusRevoked = QStringLiteral("Terminal révoqué par la caisse");

// Stage column.
inline const QString kDetectedCaption = QStringLiteral("CAISSES PRINCIPALES DÉTECTÉES");
inline const QString kRefresh = QStringLiteral("Actualiser");
inline const QString kScan = QStringLiteral("Scan réseau LAN (/24)");
inline const QString kScanRunning = QStringLiteral("Scan LAN (/24)…");
inline const QString kEmptyDiscoveryTitle = QStringLiteral("Écoute du réseau local en cours…");
inline const QString kEmptyDiscoveryText =
    QStringLiteral("Assurez-vous que Velta POS est lancé sur la caisse principale et connecté au même réseau "
                   "Wi-Fi ou Ethernet, ou saisissez son adresse IP ci-dessous.");
inline const QString kManualCaption = QStringLiteral("CONNEXION MANUELLE (IP LOCALE)");
inline const QString kDemoButton = QStringLiteral("Mode Démo (Aperçu hors ligne)");
inline const QString kCardConnect = QStringLiteral("Connecter");

// Manual form.
inline const QString kPayloadLabel = QStringLiteral("Code de jumelage (JSON / QR ou IP:Port)");
inline const QString kPayloadHint = QStringLiteral("{\"velta_pair\":1,...} ou 192.168.1.42:8089");
inline const QString kPaste = QStringLiteral("Coller");
inline const QString kAddressLabel = QStringLiteral("Adresse IP de la caisse");
inline const QString kAddressHint = QStringLiteral("192.168.1.42");
inline const QString kPortLabel = QStringLiteral("Port");
inline const QString kPortHint = QStringLiteral("8089");
inline const QString kConnectButton = QStringLiteral("Connecter à la caisse");
inline const QString kConnectButtonBusy = QStringLiteral("Connexion en cours…");

// Pairing-code panel.
inline const QString kPinTitlePrefix = QStringLiteral("Appairage sécurisé · ");
inline const QString kPinTitleFallback = QStringLiteral("la caisse principale");
inline const QString kPinExplanation =
    QStringLiteral("Saisissez le code d'appairage à 6 chiffres affiché dans Velta POS › Écrans Connectés.");
inline const QString kPinHint = QStringLiteral("000000");
inline const QString kPinValidate = QStringLiteral("Valider le code et connecter");
inline const QString kPinCancel = QStringLiteral("Annuler");

// Revoked banner.
inline const QString kRevokedTitle = QStringLiteral("Appareil révoqué par la caisse principale");
inline const QString kRetry = QStringLiteral("Réessayer");
inline const QString kChangeMaster = QStringLiteral("Changer de caisse");

// Identity rail.
inline const QString kRailCaption = QStringLiteral("VELTA SUITE · RÉSEAU LOCAL");
inline const QString kSpecTerminal = QStringLiteral("TERMINAL");
inline const QString kSpecIdentifier = QStringLiteral("IDENTIFIANT");
inline const QString kSpecDiscovery = QStringLiteral("DÉCOUVERTE UDP");
inline const QString kPortPrefix = QStringLiteral("Port ");

// The screen's own messages.
inline const QString kInvalidPayload = QStringLiteral(
    "Code de jumelage invalide. Collez le code JSON Velta, un lien velta://pair ou une adresse IP:Port.");
inline const QString kUnrecognisedClipboard =
    QStringLiteral("Format de code de jumelage non reconnu. Collez le JSON Velta ou une adresse IP:Port.");
inline const QString kEmptyClipboard = QStringLiteral("Le presse-papiers est vide.");
inline const QString kEmptyAddress =
    QStringLiteral("Saisissez l'adresse IP locale de la caisse principale (ex. 192.168.1.42).");
inline const QString kPortOutOfRange = QStringLiteral("Le port réseau doit être compris entre 1 et 65535.");
inline const QString kPinIncomplete =
    QStringLiteral("Saisissez les 6 chiffres du code d'appairage affiché sur Velta POS.");

// Subnet scan.
inline const QString kScanProgress = QStringLiteral("Analyse du sous-réseau LAN (/24) en cours…");
inline const QString kScanNone = QStringLiteral(
    "Aucune caisse détectée sur ce sous-réseau. Saisissez son IP ou collez le code de jumelage.");

} // namespace velta::pairing_texts

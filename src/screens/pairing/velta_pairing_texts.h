/*
 * Holds the pairing screen's wording as French source strings and turns them into display text on
 * demand. Translatable entries are plain `const char*` keys that carry no translation themselves;
 * they reach the installed catalogue only when passed to `text()`, which looks them up under one
 * shared context. Entries of type `QString` bypass that lookup and are shown as they stand.
 * `embedded()` prepares a name for insertion into a translated line, and uses one of the keys to
 * tell whether the lines are currently in French.
 */
#pragma once

#include "core/utils/counted_text.h"

#include <QCoreApplication>
#include <QString>

// Every text the pairing screen shows, defined once, exactly as the display speaks to the kitchen (in
// French, the language the texts are written in). Each is a catalogue key: `text()` gives it in the
// language of the installed catalogue, so read it again when the language changes.
namespace velta::pairing_texts {

// Must stay identical to the context literal in each QT_TRANSLATE_NOOP below. The extraction tool
// reads that literal from the source, while `text()` looks up with this constant, so a mismatch
// would leave the French text on screen without any error.
inline constexpr char kContext[] = "VeltaPairingScreen";

// Looks the key up at each call and falls back to the French source, read as UTF-8, when no
// translation is found. No count is passed, so a `%n` stays in the result as written: `kScanFound`
// needs a lookup that takes a number.
inline QString text(const char* source) {
    return QCoreApplication::translate(kContext, source);
}

// The brand and the sample values read the same in every language: they are not catalogue keys.
inline const QString kTitle = QStringLiteral("Velta KDS");
// The macro only marks the literal for extraction and leaves it unchanged, so the constant still
// holds French. Rewording it, even by one accent, makes a new key that existing translations no
// longer match.
inline constexpr const char* kSubtitle = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen",
    "Écran cuisine tactile multi-stations synchronisé en temps réel avec la caisse principale.");

// Status line, by connection state.
inline constexpr const char* kStatusDisconnected =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "En attente de connexion");
inline constexpr const char* kStatusDiscovering =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Recherche des caisses Velta POS sur le LAN…");
inline constexpr const char* kStatusAuthenticating =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Vérification de la connexion à la caisse…");
// The trailing space belongs to the key and separates the prefix from what is appended.
// `embedded()` also uses this entry as its language probe, so a non-French catalogue has to
// translate it differently from the French for names to be isolated.
inline constexpr const char* kStatusConnectedPrefix = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Connecté à ");
inline constexpr const char* kStatusPairingRequired =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Code d'appairage requis");
inline constexpr const char* kStatusRevoked =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Terminal révoqué par la caisse");

// Stage column.
inline constexpr const char* kDetectedCaption =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "CAISSES PRINCIPALES DÉTECTÉES");
inline constexpr const char* kRefresh = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Actualiser");
// A /24 network fixes the first 24 bits of the address, which leaves 8 bits: 256 addresses, 254 of
// them usable by hosts.
inline constexpr const char* kScan = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Scan réseau LAN (/24)");
inline constexpr const char* kScanRunning = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Scan LAN (/24)…");
inline constexpr const char* kEmptyDiscoveryTitle =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Écoute du réseau local en cours…");
// The two adjacent literals are joined into one key. The space that ends the first piece is
// needed, or the words on either side of the break would run together.
inline constexpr const char* kEmptyDiscoveryText = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen",
    "Assurez-vous que Velta POS est lancé sur la caisse principale et connecté au même réseau "
    "Wi-Fi ou Ethernet, ou saisissez son adresse IP ci-dessous.");
inline constexpr const char* kManualCaption =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "CONNEXION MANUELLE (IP LOCALE)");
inline constexpr const char* kDemoButton =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Mode Démo (Aperçu hors ligne)");
inline constexpr const char* kCardConnect = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Connecter");

// Manual form.
inline constexpr const char* kPayloadLabel =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Code de jumelage (JSON / QR ou IP:Port)");
// The quotes are escaped for C++ only; the key and the displayed text contain plain quotes. Unlike
// the two sample values below, this hint holds a word to translate and so is a key.
inline constexpr const char* kPayloadHint =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "{\"velta_pair\":1,...} ou 192.168.1.42:8089");
inline constexpr const char* kPaste = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Coller");
inline constexpr const char* kAddressLabel =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Adresse IP de la caisse");
// Already a `QString`, so it is used directly and not through `text()`.
inline const QString kAddressHint = QStringLiteral("192.168.1.42");
inline constexpr const char* kPortLabel = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Port");
inline const QString kPortHint = QStringLiteral("8089");
inline constexpr const char* kConnectButton =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Connecter à la caisse");
inline constexpr const char* kConnectButtonBusy =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Connexion en cours…");

// Pairing-code panel.
inline constexpr const char* kPinTitlePrefix =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Appairage sécurisé · ");
// Starts in lower case because it reads as the continuation of a title, in the place where a name
// would stand.
inline constexpr const char* kPinTitleFallback =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "la caisse principale");
inline constexpr const char* kPinExplanation = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen",
    "Saisissez le code d'appairage à 6 chiffres affiché dans Velta POS › Écrans Connectés.");
// Six zeros, matching the 6 digits announced in `kPinExplanation` and `kPinIncomplete`; a change
// of code length touches all three.
inline const QString kPinHint = QStringLiteral("000000");
inline constexpr const char* kPinValidate =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Valider le code et connecter");
inline constexpr const char* kPinCancel = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Annuler");

// Revoked banner.
inline constexpr const char* kRevokedTitle =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Appareil révoqué par la caisse principale");
inline constexpr const char* kRetry = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Réessayer");
inline constexpr const char* kChangeMaster = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Changer de caisse");

// Identity rail.
inline constexpr const char* kRailCaption =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "VELTA SUITE · RÉSEAU LOCAL");
inline constexpr const char* kSpecTerminal = QT_TRANSLATE_NOOP("VeltaPairingScreen", "TERMINAL");
inline constexpr const char* kSpecIdentifier = QT_TRANSLATE_NOOP("VeltaPairingScreen", "IDENTIFIANT");
inline constexpr const char* kSpecDiscovery = QT_TRANSLATE_NOOP("VeltaPairingScreen", "DÉCOUVERTE UDP");
// The trailing space is part of the key, so a translation has to keep its own separator before the
// number.
inline constexpr const char* kPortPrefix = QT_TRANSLATE_NOOP("VeltaPairingScreen", "Port ");

// The screen's own messages.
inline constexpr const char* kInvalidPayload = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen",
    "Code de jumelage invalide. Collez le code JSON Velta, un lien velta://pair ou une adresse IP:Port.");
inline constexpr const char* kUnrecognisedClipboard =
    QT_TRANSLATE_NOOP("VeltaPairingScreen",
                      "Format de code de jumelage non reconnu. Collez le JSON Velta ou une adresse IP:Port.");
inline constexpr const char* kEmptyClipboard =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Le presse-papiers est vide.");
inline constexpr const char* kEmptyAddress = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen", "Saisissez l'adresse IP locale de la caisse principale (ex. 192.168.1.42).");
// The bounds are written into the sentence, and into each translation of it, so they do not follow
// a change in the range that is checked. 65535 is the largest 16-bit port number.
inline constexpr const char* kPortOutOfRange =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Le port réseau doit être compris entre 1 et 65535.");
inline constexpr const char* kPinIncomplete = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen", "Saisissez les 6 chiffres du code d'appairage affiché sur Velta POS.");

// Subnet scan.
inline constexpr const char* kScanFound =
    QT_TRANSLATE_N_NOOP("VeltaPairingScreen", "%n caisse(s) détectée(s) sur le réseau LAN.");
inline constexpr const char* kScanProgress =
    QT_TRANSLATE_NOOP("VeltaPairingScreen", "Analyse du sous-réseau LAN (/24) en cours…");
inline constexpr const char* kScanNone = QT_TRANSLATE_NOOP(
    "VeltaPairingScreen",
    "Aucune caisse détectée sur ce sous-réseau. Saisissez son IP ou collez le code de jumelage.");

// A name or address from the register inside a translated line keeps its own direction: in an Arabic
// line a Latin store name is isolated (U+2068 … U+2069), so its digits and punctuation stay in place.
// French lines are left exactly as they are.
inline QString embedded(const QString& name) {
    // Compares the translated prefix with its French source at each call, so the answer follows a
    // catalogue installed later. A language without a translation for this key counts as French.
    if (text(kStatusConnectedPrefix) == QString::fromUtf8(kStatusConnectedPrefix)) {
        return name;
    }
    // Adds two invisible characters: "Caisse 2" goes from 8 to 10. An empty name also comes back
    // with both marks and is no longer empty, so test for emptiness before calling.
    return QChar(0x2068) + name + QChar(0x2069);
}

} // namespace velta::pairing_texts

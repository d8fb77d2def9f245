/*
 * Turns the client's state into the texts, colours and flags that QML reads, and user actions into
 * client operations. A client notification reaches _onClientChanged, which updates the
 * pairing-code panel flag and calls _redraw; that refills the card model, then emits `changed` so
 * that QML reads the getters again. Actions that wait are coroutines, and each tests `_disposed`
 * before anything else. Code that touches the screen after a wait must first make sure that the
 * screen still exists and has not been disposed.
 */
#include "screens/pairing/velta_pairing_screen.h"

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "platform/clipboard.h"
#include "platform/motion_settings.h"
#include "screens/pairing/velta_discovered_masters_model.h"
#include "screens/pairing/velta_pairing_palette.h"
#include "ui/velta_language.h"

#include <QTimer>

#include <limits>
#include <utility>

namespace velta {

namespace texts = pairing_texts;

namespace {

// Used when no client supplies a port and when the port field does not read as a number.
constexpr int kDefaultPort = 8089;

// Folds absent, empty and whitespace-only text into one "none" case and trims the rest: "  Bar "
// gives "Bar", "   " gives none.
std::optional<QString> noneWhenBlank(const std::optional<QString>& text) {
    if (!text.has_value() || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

// A port field's text as a decimal integer; none when it does not read as one.
std::optional<std::int64_t> readPortField(const QString& text) {
    // The range is not checked here: "70000" comes back as 70000, and the caller decides what to
    // do with it.
    return json_readers::parseDecimalInteger(text.trimmed());
}

// An address field holding what can only be a pairing payload rather than a bare address.
bool looksLikePayload(const QString& address) {
    return address.startsWith(QLatin1Char('{')) || address.toLower().startsWith(QStringLiteral("velta://")) ||
           address.contains(QLatin1Char(':'));
}

// An empty field must reach the client as "no code", not as a code that happens to be empty.
std::optional<QString> codeOrNone(const QString& trimmedCode) {
    if (trimmedCode.isEmpty()) {
        return std::nullopt;
    }
    return trimmedCode;
}

} // namespace

VeltaPairingScreen::VeltaPairingScreen(VeltaSatelliteClient* client, std::shared_ptr<Clipboard> clipboard,
                                       std::shared_ptr<MotionSettings> motion, QObject* parent,
                                       Timings timings, QString title, QString subtitle)
    : QObject(parent)
    , _timings(timings)
    , _title(std::move(title))
    , _subtitle(std::move(subtitle))
    , _clipboard(std::move(clipboard))
    , _motion(std::move(motion))
    , _masters(new VeltaDiscoveredMastersModel(this)) {
    // The texts are looked up on every read, so a language change needs only a notification, not a
    // refill of the card model.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this,
            &VeltaPairingScreen::_safeNotifyListeners);
    // The fields start with the master register the client already knows, so a retry needs no
    // typing. This prefill happens only here; setClient leaves the fields alone.
    if (client != nullptr) {
        const std::optional<QString> ip = client->masterIp();
        _ipText = ip.value_or(QString());
        _portText = QString::number(client->masterPort());
        _attachClient(client);
    } else {
        _portText = QString::number(kDefaultPort);
    }
    // Without a motion source, animations count as allowed and no timer is created.
    _reducedMotion = _motion != nullptr && !_motion->animationsAllowed();
    if (_motion != nullptr) {
        _motionTimer = new QTimer(this);
        _motionTimer->setInterval(_timings.motionCheckInterval);
        connect(_motionTimer, &QTimer::timeout, this, [this] {
            if (_disposed) {
                return;
            }
            const bool before = _reducedMotion;
            _checkMotionSetting();
            // Notifies only on a real change; otherwise every tick of the timer would make QML
            // read all its bindings again.
            if (before != _reducedMotion) {
                _safeNotifyListeners();
            }
        });
        _motionTimer->start();
    }
    // The first fill of the card model: a client that has already found master registers may not
    // send another notification soon.
    _redraw();
}

VeltaPairingScreen::~VeltaPairingScreen() {
    // Covers an owner that never called dispose; after an explicit call this does nothing.
    dispose();
}

// ---- binding ----

VeltaSatelliteClient* VeltaPairingScreen::client() const {
    return _client;
}

void VeltaPairingScreen::setClient(VeltaSatelliteClient* client) {
    // Attaching the same client again would gain nothing, and a disposed screen must not start
    // listening once more.
    if (_disposed || client == _client) {
        return;
    }
    // Must come before the attach: only one connection handle is stored, so attaching first would
    // overwrite it and leave the old client still notifying this screen.
    _detachClient();
    if (client != nullptr) {
        _attachClient(client);
    }
    _redraw();
}

void VeltaPairingScreen::dispose() {
    if (_disposed) {
        return;
    }
    // Set before the teardown, so that a notification arriving during it is already ignored and a
    // second call returns at once.
    _disposed = true;
    _detachClient();
    if (_motionTimer != nullptr) {
        _motionTimer->stop();
    }
    // The typed values, the pairing code among them, are dropped without a `changed`: a disposed
    // screen no longer notifies.
    _ipText.clear();
    _portText.clear();
    _pinText.clear();
    _payloadText.clear();
}

void VeltaPairingScreen::_attachClient(VeltaSatelliteClient* client) {
    // `_client` is a QPointer: if the application destroys the client, it becomes null by itself
    // and the getters fall back to their values for "no client".
    _client = client;
    _clientSubscription =
        connect(client, &VeltaSatelliteClient::changed, this, &VeltaPairingScreen::_onClientChanged);
}

void VeltaPairingScreen::_detachClient() {
    // Also valid when nothing was attached: disconnecting an empty connection handle has no
    // effect.
    QObject::disconnect(_clientSubscription);
    _client = nullptr;
}

void VeltaPairingScreen::_checkMotionSetting() {
    _reducedMotion = _motion != nullptr && !_motion->animationsAllowed();
}

// ---- state ----

void VeltaPairingScreen::setIpText(const QString& text) {
    // The comparison stops the loop in which a notification makes QML write the same text back.
    // The other field setters do the same. The card model does not depend on these texts, so a
    // plain notification is enough.
    if (text != _ipText) {
        _ipText = text;
        _safeNotifyListeners();
    }
}

void VeltaPairingScreen::setPortText(const QString& text) {
    if (text != _portText) {
        _portText = text;
        _safeNotifyListeners();
    }
}

void VeltaPairingScreen::setPinText(const QString& text) {
    if (text != _pinText) {
        _pinText = text;
        _safeNotifyListeners();
    }
}

void VeltaPairingScreen::setPayloadText(const QString& text) {
    if (text != _payloadText) {
        _payloadText = text;
        _safeNotifyListeners();
    }
}

SatelliteConnectionState VeltaPairingScreen::connectionState() const {
    return _client != nullptr ? _client->connectionState() : SatelliteConnectionState::disconnected;
}

bool VeltaPairingScreen::busy() const {
    // Discovery does not count as busy, so a connection can be started while the search is still
    // running.
    return connectionState() == SatelliteConnectionState::authenticating;
}

bool VeltaPairingScreen::showPinPanel() const {
    // The flag alone is not enough: a client attached while already in pairingRequired has not yet
    // sent the notification that sets it.
    return _pinRequested || connectionState() == SatelliteConnectionState::pairingRequired;
}

// ---- what the screen shows ----

QColor VeltaPairingScreen::accent() {
    return VeltaPairingPalette::accent();
}

QString VeltaPairingScreen::deviceName() const {
    return _client != nullptr ? _client->deviceName() : QString();
}

QString VeltaPairingScreen::deviceIdentifier() const {
    return _client != nullptr ? _client->deviceId().left(8).toUpper() : QString();
}

QString VeltaPairingScreen::discoveryPortText() const {
    const int port =
        _client != nullptr ? _client->discoveryPort() : VeltaSatelliteClient::kDefaultDiscoveryPort;
    return texts::text(texts::kPortPrefix) + QString::number(port);
}

PairingStatusLine VeltaPairingScreen::statusLineFor(SatelliteConnectionState state,
                                                    const QString& storeName) {
    // There is no default label, so that a compiler with switch warnings can point out a state
    // added later. The return after the switch catches a value outside the enum.
    switch (state) {
    case SatelliteConnectionState::disconnected:
        return {texts::text(texts::kStatusDisconnected), PairingStatusDotRole::muted, false};
    case SatelliteConnectionState::discovering:
        return {texts::text(texts::kStatusDiscovering), PairingStatusDotRole::accent, true};
    case SatelliteConnectionState::authenticating:
        return {texts::text(texts::kStatusAuthenticating), PairingStatusDotRole::accent, true};
    case SatelliteConnectionState::connected:
        return {texts::text(texts::kStatusConnectedPrefix) + texts::embedded(storeName),
                PairingStatusDotRole::connected, false};
    case SatelliteConnectionState::pairingRequired:
        return {texts::text(texts::kStatusPairingRequired), PairingStatusDotRole::warning, false};
    case SatelliteConnectionState::revoked:
        return {texts::text(texts::kStatusRevoked), PairingStatusDotRole::error, false};
    }
    return {texts::text(texts::kStatusDisconnected), PairingStatusDotRole::muted, false};
}

QColor VeltaPairingScreen::statusDotColorFor(PairingStatusDotRole role) {
    switch (role) {
    case PairingStatusDotRole::muted:
        return VeltaPairingPalette::mutedText();
    case PairingStatusDotRole::accent:
        return VeltaPairingPalette::accent();
    case PairingStatusDotRole::connected:
        return VeltaPairingPalette::connected();
    case PairingStatusDotRole::warning:
        return VeltaPairingPalette::warning();
    case PairingStatusDotRole::error:
        return VeltaPairingPalette::error();
    }
    return VeltaPairingPalette::mutedText();
}

QString VeltaPairingScreen::statusText() const {
    return statusLineFor(connectionState(), _client != nullptr ? _client->storeName() : QString()).text;
}

QColor VeltaPairingScreen::statusDotColor() const {
    // The store name affects only the text, so an empty one is enough to get the dot's role, and
    // likewise for the pulsing flag below.
    return statusDotColorFor(statusLineFor(connectionState(), QString()).dot);
}

bool VeltaPairingScreen::statusDotActive() const {
    return statusLineFor(connectionState(), QString()).pulsing;
}

bool VeltaPairingScreen::showRevokedBanner() const {
    return connectionState() == SatelliteConnectionState::revoked;
}

QString VeltaPairingScreen::revokedDetail() const {
    return clientErrorText();
}

QString VeltaPairingScreen::clientErrorText() const {
    if (_client == nullptr) {
        return {};
    }
    return _client->lastErrorMessage().value_or(QString()).trimmed();
}

bool VeltaPairingScreen::showClientError() const {
    const SatelliteConnectionState state = connectionState();
    return state != SatelliteConnectionState::revoked && state != SatelliteConnectionState::pairingRequired &&
           !clientErrorText().isEmpty();
}

QString VeltaPairingScreen::pinPanelTitle() const {
    QString target = texts::text(texts::kPinTitleFallback);
    if (const std::optional<QString> selected = noneWhenBlank(_selectedMasterName)) {
        target = *selected;
    } else if (!_ipText.trimmed().isEmpty()) {
        target = _ipText.trimmed();
    }
    return texts::text(texts::kPinTitlePrefix) + texts::embedded(target);
}

QString VeltaPairingScreen::pinPanelExplanation() const {
    // The client's message replaces the explanation only while the client itself asks for a code.
    // A panel opened by _connectToDiscovered, before the client was called, shows the fixed
    // explanation.
    if (connectionState() == SatelliteConnectionState::pairingRequired && !clientErrorText().isEmpty()) {
        return clientErrorText();
    }
    return texts::text(texts::kPinExplanation);
}

bool VeltaPairingScreen::isScanningSubnet() const {
    return _client != nullptr && _client->isScanningSubnet();
}

QString VeltaPairingScreen::scanButtonText() const {
    return isScanningSubnet() ? texts::text(texts::kScanRunning) : texts::text(texts::kScan);
}

bool VeltaPairingScreen::showEmptyDiscovery() const {
    // Reads the card model rather than the client, so it is right only after _redraw has refilled
    // the model.
    return _masters->count() == 0;
}

QString VeltaPairingScreen::connectButtonText() const {
    return busy() ? texts::text(texts::kConnectButtonBusy) : texts::text(texts::kConnectButton);
}

QString VeltaPairingScreen::scanResultMessage(qsizetype count) {
    if (count <= 0) {
        return texts::text(texts::kScanNone);
    }
    // A catalogue gives the plural forms of its language; French, the source, is written out here.
    const QString translated = countedText(texts::kContext, texts::kScanFound, static_cast<int>(count));
    if (!translated.isEmpty()) {
        return translated;
    }
    // French uses the plural from 2 upwards, on noun and participle alike: 1 gives "1 caisse
    // détectée sur le réseau LAN.", 3 gives "3 caisses détectées sur le réseau LAN."
    const QString plural = count >= 2 ? QStringLiteral("s") : QString();
    return QString::number(count) + QStringLiteral(" caisse") + plural + QStringLiteral(" détectée") +
           plural + QStringLiteral(" sur le réseau LAN.");
}

// ---- redraw ----

void VeltaPairingScreen::_redraw() {
    if (_disposed) {
        return;
    }
    // The model is filled before the notification because showEmptyDiscovery, read again on
    // `changed`, depends on its count. Without a client the list is emptied.
    _masters->setMasters(_client != nullptr ? _client->discoveredMasters() : QList<DiscoveredMasterPos>());
    _safeNotifyListeners();
}

void VeltaPairingScreen::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

void VeltaPairingScreen::_onClientChanged() {
    if (_disposed) {
        return;
    }
    if (connectionState() == SatelliteConnectionState::pairingRequired) {
        // Stays set through later states: only "Annuler" and "Changer de caisse" close the panel.
        _pinRequested = true;
    }
    // Read before the redraw, so that the notification already carries the current value instead
    // of waiting for the next timer tick.
    _checkMotionSetting();
    _redraw();
}

void VeltaPairingScreen::_applyParsedPayload(const QString& ip, int port,
                                             const std::optional<QString>& pairingCode,
                                             const std::optional<QString>& storeName, bool takeStoreName) {
    // These are written straight to the members, without the setters, so that the caller's single
    // _redraw announces all the fields together.
    _ipText = ip;
    _portText = QString::number(port);
    // A payload without a code leaves the typed code in place: with "123456" in the field and no
    // code in the payload, "123456" stays.
    if (const std::optional<QString> code = noneWhenBlank(pairingCode)) {
        _pinText = *code;
    }
    if (takeStoreName) {
        if (const std::optional<QString> name = noneWhenBlank(storeName)) {
            _selectedMasterName = *name;
        }
    }
}

// ---- actions ----

QCoro::Task<void> VeltaPairingScreen::_connectToDiscovered(DiscoveredMasterPos master) {
    // `master` is taken by value: the coroutine keeps its own copy, while the caller's ends as
    // soon as connectToDiscovered returns.
    if (_disposed || _client == nullptr || busy()) {
        co_return;
    }
    QPointer<VeltaSatelliteClient> client = _client;
    _localError.reset();
    _ipText = master.ip;
    _portText = QString::number(master.port);
    // A card with a blank store name clears the earlier choice, so the panel title falls back to
    // this card's address instead of naming another register.
    _selectedMasterName = noneWhenBlank(master.storeName);
    const QString pin = _pinText.trimmed();
    // With "1234" typed, a register that needs a code opens the panel and nothing is sent.
    // Address, port and name are already stored, so the panel's title fits and submitting it can
    // use those fields.
    if (master.pairingCodeRequired && pin.size() < 6) {
        _pinRequested = true;
        _redraw();
        emit pinFocusRequested();
        co_return;
    }
    // Shows the new fields and the cleared error before the attempt starts, not after it ends.
    _redraw();
    if (master.port < std::numeric_limits<int>::min() || master.port > std::numeric_limits<int>::max()) {
        co_return; // never announced by a real master register; the client would refuse it anyway
    }
    QCoro::Task<bool> connecting =
        client->connectToMaster(master.ip, static_cast<int>(master.port), codeOrNone(pin));
    co_await std::move(connecting);
}

// With `requirePin` set, both payload branches are skipped: the user is confirming a code for the
// address in the fields, and a payload left over from earlier must not take over.
QCoro::Task<void> VeltaPairingScreen::_submitManualConnection(bool requirePin) {
    if (_disposed || _client == nullptr || busy()) {
        co_return;
    }
    // The operation stays with the client it started on, even if setClient switches the screen to
    // another one while it waits.
    QPointer<VeltaSatelliteClient> client = _client;
    const QString payload = _payloadText.trimmed();
    const QString address = _ipText.trimmed();

    // A pasted or typed payload wins over the address fields.
    if (!requirePin && !payload.isEmpty()) {
        const std::optional<PairingPayload> parsed = VeltaSatelliteClient::parsePairingPayload(payload);
        if (!parsed.has_value()) {
            _localError = texts::text(texts::kInvalidPayload);
            _redraw();
            co_return;
        }
        _localError.reset();
        // The parts are copied into the fields for display and for a later retry; the connection
        // itself uses the whole payload.
        _applyParsedPayload(parsed->ip, parsed->port, parsed->pairingCode, parsed->storeName, true);
        _redraw();
        QCoro::Task<bool> connecting = client->connectFromPairingPayload(payload);
        co_await std::move(connecting);
        co_return;
    }

    // "192.168.1.42:9000" typed into the address field is split into address and port.
    if (!requirePin && looksLikePayload(address)) {
        // Text that only looks like a payload and does not parse is no error here: it falls
        // through to the manual path as a plain address. On success the earlier store name is
        // kept, as the last argument is false.
        if (const std::optional<PairingPayload> parsed = VeltaSatelliteClient::parsePairingPayload(address)) {
            _localError.reset();
            _applyParsedPayload(parsed->ip, parsed->port, parsed->pairingCode, parsed->storeName, false);
            _redraw();
            QCoro::Task<bool> connecting = client->connectFromPairingPayload(address);
            co_await std::move(connecting);
            co_return;
        }
    }

    // The manual path. The checks run in this order: address, port, then the code.
    const std::int64_t port = readPortField(_portText).value_or(kDefaultPort);
    const QString pin = _pinText.trimmed();
    if (address.isEmpty()) {
        _localError = texts::text(texts::kEmptyAddress);
        _redraw();
        co_return;
    }
    // Text that is not a number has already become 8089, so this refuses only numbers outside the
    // range: "0" and "70000" fail, an empty field passes. It also makes the cast to int below
    // lossless.
    if (port < 1 || port > 65535) {
        _localError = texts::text(texts::kPortOutOfRange);
        _redraw();
        co_return;
    }
    // The code is mandatory only when the panel submits it; otherwise whatever was typed is passed
    // on, or none if the field is empty.
    if (requirePin && pin.size() != 6) {
        _localError = texts::text(texts::kPinIncomplete);
        _redraw();
        emit pinFocusRequested();
        co_return;
    }
    _localError.reset();
    _redraw();
    QCoro::Task<bool> connecting = client->connectToMaster(address, static_cast<int>(port), codeOrNone(pin));
    co_await std::move(connecting);
}

QCoro::Task<void> VeltaPairingScreen::_pastePairingPayload() {
    // No client is needed here, since parsing a payload is a static function.
    if (_disposed || busy()) {
        co_return;
    }
    // Both locals live in the coroutine's frame. `self` tells after the wait whether the screen
    // was destroyed, and the shared pointer keeps the clipboard alive until the read has finished.
    QPointer<VeltaPairingScreen> self(this);
    const std::shared_ptr<Clipboard> clipboard = _clipboard;
    std::optional<QString> content;
    if (clipboard != nullptr) {
        content = co_await clipboard->readText();
    }
    // `self` has to be tested first: `_disposed` is a member and may not be read once the screen
    // is gone.
    if (self == nullptr || _disposed) {
        co_return;
    }
    const QString text = content.value_or(QString()).trimmed();
    // A missing clipboard, an empty one and one holding only spaces all end up here, and the
    // payload field keeps its previous text.
    if (text.isEmpty()) {
        _localError = texts::text(texts::kEmptyClipboard);
        _redraw();
        co_return;
    }
    // Stored before parsing, so that unrecognised text also appears in the field and can be
    // corrected there.
    _payloadText = text;
    if (const std::optional<PairingPayload> parsed = VeltaSatelliteClient::parsePairingPayload(text)) {
        _localError.reset();
        _applyParsedPayload(parsed->ip, parsed->port, parsed->pairingCode, parsed->storeName, true);
    } else {
        _localError = texts::text(texts::kUnrecognisedClipboard);
    }
    // Pasting never connects: the user checks the fields, then presses "Connecter à la caisse".
    _redraw();
}

QCoro::Task<void> VeltaPairingScreen::_runSubnetScan() {
    // A scan already running on the client blocks a second one, whoever started it.
    if (_disposed || _client == nullptr || busy() || _client->isScanningSubnet()) {
        co_return;
    }
    QPointer<VeltaPairingScreen> self(this);
    QPointer<VeltaSatelliteClient> client = _client;
    // A copy, so that the function object and anything it captured outlive the wait even if
    // setSubnetScan replaces the member meanwhile.
    const SubnetScan scan = _subnetScan;
    _localError.reset();
    _scanMessage = texts::text(texts::kScanProgress);
    _redraw();
    // (Two awaits in one conditional expression are miscompiled by GCC 12: one statement each.)
    QList<DiscoveredMasterPos> found;
    if (scan) {
        found = co_await scan(*client);
    } else {
        found = co_await client->scanLocalSubnet();
    }
    // The same check as after the clipboard read: the display may have been paired and this screen
    // closed during the scan.
    if (self == nullptr || _disposed) {
        co_return;
    }
    // The cards come through the client's own list; the scan's result only gives the count.
    _scanMessage = scanResultMessage(found.size());
    _redraw();
}

QCoro::Task<void> VeltaPairingScreen::_retryCurrentMaster() {
    if (_disposed || _client == nullptr) {
        co_return;
    }
    QPointer<VeltaSatelliteClient> client = _client;
    QString address = _ipText.trimmed();
    // The field wins over the client's stored address; with neither there is nothing to retry, so
    // the search starts instead.
    if (address.isEmpty()) {
        address = client->masterIp().value_or(QString()).trimmed();
    }
    if (address.isEmpty()) {
        co_await client->startDiscovery();
        co_return;
    }
    int port = client->masterPort();
    // Unlike the manual path, an unreadable port falls back to the client's own port, not to 8089.
    // The bounds protect the cast: 9999999999 is above 2147483647, so the client's port stays in
    // use.
    if (const std::optional<std::int64_t> typed = readPortField(_portText);
        typed.has_value() && *typed >= std::numeric_limits<int>::min() &&
        *typed <= std::numeric_limits<int>::max()) {
        port = static_cast<int>(*typed);
    }
    QCoro::Task<bool> connecting = client->connectToMaster(address, port, codeOrNone(_pinText.trimmed()));
    co_await std::move(connecting);
}

QCoro::Task<void> VeltaPairingScreen::_resetAndSearchAgain() {
    if (_disposed || _client == nullptr) {
        co_return;
    }
    QPointer<VeltaPairingScreen> self(this);
    QPointer<VeltaSatelliteClient> client = _client;
    // Everything tied to the old choice goes before the wait, so the screen does not show it while
    // disconnecting. Address and port stay in their fields.
    _pinRequested = false;
    _localError.reset();
    _scanMessage.reset();
    _selectedMasterName.reset();
    _pinText.clear();
    _payloadText.clear();
    _redraw();
    co_await client->disconnect();
    // The client is tested as well as the screen, because it is used again below and may have been
    // destroyed during the wait.
    if (self == nullptr || _disposed || client == nullptr) {
        co_return;
    }
    // Starts only once the disconnection has completed, so the two operations do not overlap.
    co_await client->startDiscovery();
}

QCoro::Task<void> VeltaPairingScreen::_refreshDiscovery() {
    if (_disposed || _client == nullptr || busy()) {
        co_return;
    }
    QPointer<VeltaSatelliteClient> client = _client;
    co_await client->startDiscovery();
}

void VeltaPairingScreen::_enterDemoMode() {
    if (_disposed || _client == nullptr || busy()) {
        return;
    }
    _client->enterDemoMode();
}

void VeltaPairingScreen::_cancelPinEntry() {
    // Needs no client, since it changes only the screen's own state; during an attempt the code
    // must stay as submitted.
    if (_disposed || busy()) {
        return;
    }
    _pinRequested = false;
    _pinText.clear();
    _localError.reset();
    _redraw();
}

// ---- QML forms ----

void VeltaPairingScreen::connectToDiscovered(const QString& masterKey) {
    // QML passes only the card's key. A card that has left the list since it was drawn finds no
    // match, and the press does nothing.
    if (const std::optional<DiscoveredMasterPos> master = _masters->masterFor(masterKey)) {
        _connectToDiscovered(*master);
    }
}

void VeltaPairingScreen::submitManualConnection(bool requirePin) {
    // The returned task is dropped on purpose in these forms: QCoro starts a coroutine at the call
    // and lets it run to its end without a waiting caller. QML learns the outcome through
    // `changed`.
    _submitManualConnection(requirePin);
}

void VeltaPairingScreen::pastePairingPayload() {
    _pastePairingPayload();
}

void VeltaPairingScreen::runSubnetScan() {
    _runSubnetScan();
}

void VeltaPairingScreen::retryCurrentMaster() {
    _retryCurrentMaster();
}

void VeltaPairingScreen::resetAndSearchAgain() {
    _resetAndSearchAgain();
}

void VeltaPairingScreen::refreshDiscovery() {
    _refreshDiscovery();
}

void VeltaPairingScreen::enterDemoMode() {
    _enterDemoMode();
}

void VeltaPairingScreen::cancelPinEntry() {
    _cancelPinEntry();
}

} // namespace velta

#include "app/velta_kds_app.h"

#include "app/kds_preferences_controller.h"
#include "app/shell_placeholder_model.h"
#include "app/velta_locale_notifier.h"
#include "kds/theme/kds_live_palette.h"
#include "mesh_client/velta_satellite_client.h"

#include <QGuiApplication>

#include <utility>

namespace velta {

VeltaKdsApp::VeltaKdsApp(PlatformServices services, QObject* parent, Timings timings)
    : QObject(parent)
    , _services(std::move(services)) {
    _preferences = new KdsPreferencesController(_services.preferences, this);
    _preferences->load();
    // The palette starts from whatever the load has produced so far, without a transition; later
    // changes of the choice blend.
    _palette = new KdsLivePalette(_preferences->lightMode(), this,
                                  KdsLivePalette::Timings{.transitionMs = timings.themeTransitionMs});
    connect(_preferences, &KdsPreferencesController::changed, this, &VeltaKdsApp::_applyTheme);

    _localeNotifier = new VeltaLocaleNotifier(this);
    connect(_localeNotifier, &VeltaLocaleNotifier::changed, this, &VeltaKdsApp::_applyLocale);
    _applyLocale();
    _startLocaleLoad();

    // The desktop updater is created here and started after the client's init.

    _client = new VeltaSatelliteClient(_services, this);
    _ownsClient = true;
    _placeholders = new ShellPlaceholderModel(_client, _palette, pairingTitle, pairingSubtitle, this);
    // Queued: the client's event streams are queued too, so whatever it published before this
    // notification (a revocation message for the board) is delivered before the screens are swapped.
    connect(_client, &VeltaSatelliteClient::changed, this, &VeltaKdsApp::_rebuildScreenChoice,
            Qt::QueuedConnection);
    _showBoard = _client->connectionState() == SatelliteConnectionState::connected;
    // Not awaited: the first frame shows the pairing screen and follows the client as it notifies.
    _client->init();
}

VeltaKdsApp::~VeltaKdsApp() = default;

QString VeltaKdsApp::localeName() const {
    return _localeNotifier->localeName();
}

bool VeltaKdsApp::rightToLeft() const {
    return _localeNotifier->rightToLeft();
}

QObject* VeltaKdsApp::clientObject() const {
    return _client;
}

void VeltaKdsApp::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    // The updater is disposed first, once it exists.
    _localeNotifier->dispose();
    _preferences->dispose();
    if (_ownsClient) {
        _client->dispose();
    }
    _placeholders->dispose();
    _palette->dispose();
}

void VeltaKdsApp::_startLocaleLoad() {
    _localeNotifier->loadFrom(_services.preferences.get());
}

void VeltaKdsApp::_applyLocale() {
    if (_disposed) {
        return;
    }
    const QLocale locale = _localeNotifier->locale();
    QLocale::setDefault(locale);
    _translations.install(locale);
    QGuiApplication::setLayoutDirection(_localeNotifier->rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    _safeNotifyListeners();
}

void VeltaKdsApp::_applyTheme() {
    if (_disposed) {
        return;
    }
    _palette->setLight(_preferences->lightMode());
}

void VeltaKdsApp::_rebuildScreenChoice() {
    if (_disposed) {
        return;
    }
    const bool connected = _client->connectionState() == SatelliteConnectionState::connected;
    if (connected == _showBoard) {
        return;
    }
    _showBoard = connected;
    _safeNotifyListeners();
}

void VeltaKdsApp::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta

#include "app/velta_kds_app.h"

#include "app/screen_choice.h"
#include "app/velta_locale_notifier.h"
#include "mesh_client/velta_satellite_client.h"
#include "screens/pairing/velta_pairing_screen.h"
#include "screens/update/velta_desktop_update_host_model.h"
#include "ui/kds_live_palette.h"
#include "ui/kds_preferences_controller.h"
#include "ui/velta_language.h"
#include "ui/velta_sound_cue.h"
#include "updater/velta_desktop_updater.h"

#include <QGuiApplication>

#include <utility>

namespace velta {

VeltaKdsApp::VeltaKdsApp(PlatformServices services, QObject* parent, Timings timings)
    : QObject(parent)
    , _services(std::move(services))
    , _timings(timings) {
    // One cue for the whole display: the preferences switch it, the board plays it.
    _soundCue = std::make_shared<VeltaSoundCue>(_services.sound);
    _preferences = new KdsPreferencesController(_services.preferences, _soundCue, this);
    _preferences->load();
    _textScale = new VeltaTextScale(_preferences, this);
    // The palette starts from whatever the load has produced so far, without a transition; later
    // changes of the choice blend.
    _palette = new KdsLivePalette(_preferences->lightMode(), this,
                                  KdsLivePalette::Timings{.transitionMs = timings.themeTransitionMs});
    connect(_preferences, &KdsPreferencesController::changed, this, &VeltaKdsApp::_applyTheme);

    _localeNotifier = new VeltaLocaleNotifier(this);
    connect(_localeNotifier, &VeltaLocaleNotifier::changed, this, &VeltaKdsApp::_applyLocale);
    _applyLocale();
    _startLocaleLoad();

    _updater = new VeltaDesktopUpdater(_services, this);
    _updateHost = new VeltaDesktopUpdateHostModel(_updater, _palette, this);

    _client = new VeltaSatelliteClient(_services, this);
    _ownsClient = true;
    _messages = new KdsBottomMessageHost(this, _timings.messages);
    _stats = new KdsStatsHost(_client, _services, this);
    // Queued: the client's event streams are queued too, so whatever it published before this
    // notification (a revocation message for the board) is delivered before the screens are swapped.
    connect(_client, &VeltaSatelliteClient::changed, this, &VeltaKdsApp::_rebuildScreenChoice,
            Qt::QueuedConnection);
    _showBoard = _client->connectionState() == SatelliteConnectionState::connected;
    if (_showBoard) {
        _showBoardScreen();
    }
    // Not awaited: the first frame shows the pairing screen and follows the client as it notifies.
    _client->init();
    // After init has started: the screen copies the stored address and port when it is created.
    if (!_showBoard) {
        _showPairingScreen();
    }
    _updater->start();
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

QObject* VeltaKdsApp::updateHostObject() const {
    return _updateHost;
}

void VeltaKdsApp::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _stats->dispose();
    if (_board != nullptr) {
        _board->dispose();
    }
    if (_pairing != nullptr) {
        _pairing->dispose();
    }
    _updateHost->dispose();
    _updater->dispose();
    _localeNotifier->dispose();
    _preferences->dispose();
    if (_ownsClient) {
        _client->dispose();
    }
    _messages->dispose();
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
    // Every catalogue of the new locale is in place: the screens' C++ texts can be read again.
    VeltaLanguage::instance()->announceChange();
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
    const bool board = showsBoard(_showBoard, *_client);
    if (board == _showBoard) {
        return;
    }
    _showBoard = board;
    if (board) {
        if (_pairing != nullptr) {
            _pairing->dispose();
        }
        _showBoardScreen();
    } else {
        _leaveBoardScreen();
        _showPairingScreen();
    }
    _safeNotifyListeners();
}

void VeltaKdsApp::_showBoardScreen() {
    // A fresh screen state each time the board comes back: no busy marks or highlights of the last one.
    // The previous controller may still have a write in flight; its coroutines hold a guard.
    if (_board != nullptr) {
        _board->dispose();
        _board->deleteLater();
    }
    _board = new KdsBoardScreen(_client, _preferences, _messages, this, _timings.board, {}, _services.motion,
                                _soundCue);
}

void VeltaKdsApp::_showPairingScreen() {
    // A fresh form each time the pairing screen comes back; the previous controller is kept (disposed)
    // until now, so the leaving view never reads a deleted object.
    if (_pairing != nullptr) {
        _pairing->dispose();
        _pairing->deleteLater();
    }
    _pairing = new VeltaPairingScreen(_client, _services.clipboard, _services.motion, this, {}, pairingTitle,
                                      pairingSubtitle);
}

void VeltaKdsApp::_leaveBoardScreen() {
    // Kept (disposed) until the next board replaces it: the leaving view may still read it.
    if (_board != nullptr) {
        _board->dispose();
    }
}

void VeltaKdsApp::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta

#pragma once

#include "app/control_translations.h"
#include "platform/platform_services.h"
#include "screens/board/kds_board_screen.h"
#include "screens/board/kds_bottom_message_host.h"
#include "screens/pairing/velta_pairing_screen.h"
#include "screens/stats/kds_stats_host.h"
#include "ui/kds_live_palette.h"
#include "ui/kds_preferences_controller.h"
#include "ui/velta_text_scale.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velta {

class VeltaLocaleNotifier;
class VeltaSatelliteClient;
class VeltaDesktopUpdater;
class VeltaPairingScreen;
class VeltaDesktopUpdateHostModel;

struct VeltaKdsAppTimings {
    int themeTransitionMs = 200;
    KdsBoardScreenTimings board;
    KdsBottomMessageHostTimings messages;
};

// The root of the application: creates and owns the long-lived objects, and decides which screen shows
// (the board while the client is connected, the pairing screen otherwise), the theme and the locale.
// QML binds to its properties; every choice is made here.
class VeltaKdsApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool showBoard READ showBoard NOTIFY changed)
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(velta::KdsPreferencesController* preferences READ preferences CONSTANT)
    Q_PROPERTY(velta::KdsLivePalette* theme READ theme CONSTANT)
    // The board's text size; the root tells it the window's size.
    Q_PROPERTY(velta::VeltaTextScale* textScale READ textScale CONSTANT)
    Q_PROPERTY(QObject* client READ clientObject CONSTANT)
    // The board's controller while the board is shown (and the last one after it went away, until the
    // next board replaces it, so bindings of the leaving screen never see it vanish).
    Q_PROPERTY(velta::KdsBoardScreen* board READ board NOTIFY changed)
    Q_PROPERTY(velta::VeltaPairingScreen* pairing READ pairing NOTIFY changed)
    // The floating bottom message, above whichever screen is shown.
    Q_PROPERTY(velta::KdsBottomMessageHost* messages READ messages CONSTANT)
    Q_PROPERTY(QObject* updateHost READ updateHostObject CONSTANT)
    // The service history and the stats screen opened from the header.
    Q_PROPERTY(velta::KdsStatsHost* stats READ stats CONSTANT)

public:
    using Timings = VeltaKdsAppTimings;

    static inline const QString appTitle = QStringLiteral("Velta KDS · Écran Cuisine");
    static inline const QString pairingTitle = QStringLiteral("Velta KDS");
    static inline const QString pairingSubtitle = QStringLiteral(
        "Écran cuisine tactile multi-stations synchronisé en temps réel avec la caisse principale.");

    // Creates the preferences, the locale holder and the client, in that order, and starts their loads
    // without waiting for any of them.
    explicit VeltaKdsApp(PlatformServices services, QObject* parent = nullptr, Timings timings = {});
    ~VeltaKdsApp() override;

    QString title() const { return appTitle; }
    bool showBoard() const { return _showBoard; }
    QString localeName() const;
    bool rightToLeft() const;
    bool isDisposed() const { return _disposed; }

    KdsPreferencesController* preferences() const { return _preferences; }
    VeltaSoundCue* soundCue() const { return _soundCue.get(); }
    VeltaLocaleNotifier* localeNotifier() const { return _localeNotifier; }
    VeltaSatelliteClient* client() const { return _client; }
    bool ownsClient() const { return _ownsClient; }
    KdsLivePalette* theme() const { return _palette; }
    VeltaTextScale* textScale() const { return _textScale; }
    KdsBoardScreen* board() const { return _board; }
    VeltaPairingScreen* pairing() const { return _pairing; }
    KdsBottomMessageHost* messages() const { return _messages; }
    KdsStatsHost* stats() const { return _stats; }
    // Qt's control catalogues installed for the current locale.
    QStringList controlCatalogues() const { return _translations.installedCatalogues(); }

    // Disposes the board, then the owned objects (updater, locale holder, preferences, then the client) and
    // ignores everything that arrives later. The objects themselves are deleted with the root.
    void dispose();

    VeltaDesktopUpdater* updater() const { return _updater; }

signals:
    void changed();

private:
    QObject* clientObject() const;
    QObject* updateHostObject() const;
    void _startLocaleLoad();
    void _applyLocale();
    void _applyTheme();
    void _rebuildScreenChoice();
    void _showBoardScreen();
    void _leaveBoardScreen();
    void _showPairingScreen();
    void _safeNotifyListeners();

    PlatformServices _services;
    Timings _timings;
    std::shared_ptr<VeltaSoundCue> _soundCue;
    KdsPreferencesController* _preferences = nullptr;
    VeltaLocaleNotifier* _localeNotifier = nullptr;
    VeltaDesktopUpdater* _updater = nullptr;
    VeltaDesktopUpdateHostModel* _updateHost = nullptr;
    VeltaSatelliteClient* _client = nullptr;
    bool _ownsClient = false;

    KdsLivePalette* _palette = nullptr;
    VeltaTextScale* _textScale = nullptr;
    KdsBottomMessageHost* _messages = nullptr;
    KdsStatsHost* _stats = nullptr;
    KdsBoardScreen* _board = nullptr;
    VeltaPairingScreen* _pairing = nullptr;
    ControlTranslations _translations;
    bool _showBoard = false;
    bool _disposed = false;
};

} // namespace velta

#pragma once

#include "ui/kds_surface_palette.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace velta {

class VeltaDesktopUpdater;

struct VeltaDesktopUpdateDialogTimings {
    // Between "Installation & redémarrage automatique…" and the hand-over to the replacement script.
    std::chrono::milliseconds restartPause{450};
};

// The update dialog's state and texts: the offer's version lines, title and change list, the progress of
// an install started from it, and which buttons apply. The QML view only lays them out. The state lives
// while the dialog is shown: `setShown(false)` forgets it, and a download that outlives it is left to the
// updater.
class VeltaDesktopUpdateDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    Q_PROPERTY(bool closableByOutsideTap READ closableByOutsideTap NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString currentVersionLine READ currentVersionLine NOTIFY changed)
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY changed)
    Q_PROPERTY(QStringList changelog READ changelog NOTIFY changed)
    Q_PROPERTY(bool showChangelog READ showChangelog NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(bool showProgressBar READ installing NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showMessage READ showMessage NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(bool showLater READ showLater NOTIFY changed)
    Q_PROPERTY(QString installText READ installText NOTIFY changed)
    Q_PROPERTY(bool installEnabled READ installEnabled NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

    // Colours by theme.
    Q_PROPERTY(QColor surfaceColor READ surfaceColor NOTIFY changed)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY changed)
    Q_PROPERTY(QColor secondaryInkColor READ secondaryInkColor NOTIFY changed)
    Q_PROPERTY(QColor messageColor READ messageColor NOTIFY changed)
    Q_PROPERTY(QColor actionColor READ actionColor CONSTANT)
    Q_PROPERTY(QColor onActionColor READ onActionColor CONSTANT)
    Q_PROPERTY(QColor errorColor READ errorColor CONSTANT)
    Q_PROPERTY(QColor trackColor READ trackColor NOTIFY changed)
    Q_PROPERTY(QColor scrimColor READ scrimColor CONSTANT)

public:
    using Timings = VeltaDesktopUpdateDialogTimings;

    // The texts below are in French, the language they are written in, and are catalogue keys:
    // `translated` gives one in the language of the installed catalogue.
    static QString translated(const QString& french);

    static inline const QString laterText =
        QString::fromUtf8(QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel", "Plus tard"));
    static inline const QString installIdleText = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel", "Installer & Redémarrer"));
    static inline const QString installBusyText =
        QString::fromUtf8(QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel", "Installation…"));
    static inline const QString startingMessage = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel", "Téléchargement de la mise à jour…"));
    static inline const QString restartingMessage = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel", "Installation & redémarrage automatique…"));
    static inline const QString downloadFailedFallback = QString::fromUtf8(QT_TRANSLATE_NOOP(
        "velta::VeltaDesktopUpdateDialogModel", "Échec du téléchargement de la mise à jour."));
    static inline const QString restartFailedMessage = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel",
                          "Échec de l'installation de la mise à jour. Réessayez ou redémarrez l'écran."));

    VeltaDesktopUpdateDialogModel(VeltaDesktopUpdater* updater, QObject* parent = nullptr,
                                  Timings timings = {});
    ~VeltaDesktopUpdateDialogModel() override;

    // "Téléchargement : " + the fraction in percent, rounded half away from zero, + "%".
    static QString progressMessage(double fraction);

    bool hasUpdate() const;
    bool mandatory() const;
    bool closableByOutsideTap() const { return !hasUpdate() || !mandatory(); }
    QString headline() const;
    QString currentVersionLine() const;
    QString updateTitle() const;
    QStringList changelog() const;
    bool showChangelog() const { return !changelog().isEmpty(); }
    bool installing() const { return _installing; }
    bool progressIndeterminate() const { return _progress <= 0; }
    double progress() const { return _progress; }
    bool showMessage() const { return _message.has_value(); }
    QString message() const { return _message.value_or(QString()); }
    bool isError() const { return _isError; }
    bool showLater() const { return hasUpdate() && !mandatory() && !_installing; }
    QString installText() const { return translated(_installing ? installBusyText : installIdleText); }
    bool installEnabled() const { return hasUpdate() && !_installing; }
    bool shown() const { return _shown; }

    bool isLight() const { return _isLight; }
    void setLight(bool isLight);
    QColor surfaceColor() const;
    QColor inkColor() const;
    QColor secondaryInkColor() const;
    QColor messageColor() const { return _isError ? errorMessageColor(_isLight) : secondaryInkColor(); }
    // A failure is told in red, a lighter one on the dark surface so that it stays readable there.
    static QColor errorMessageColor(bool isLight);
    static QColor surfaceColorOf(bool isLight);
    static QColor actionColor();
    static QColor onActionColor();
    static QColor errorColor();
    QColor trackColor() const;
    static QColor scrimColor() { return KdsSurfacePalette::scrim(); }

    // The view reports when the dialog opens and closes. Opening starts from a fresh state.
    Q_INVOKABLE void setShown(bool shown);
    // The install action: download, verify, then hand over to the replacement and restart.
    Q_INVOKABLE void installAndRestart();
    QCoro::Task<void> _installAndRestart();

    void dispose();

signals:
    void changed();

private:
    void _resetState();
    void _safeNotify();

    QPointer<VeltaDesktopUpdater> _updater;
    Timings _timings;
    bool _isLight = false;
    bool _shown = false;
    int _session = 0;
    bool _disposed = false;

    bool _installing = false;
    double _progress = 0;
    std::optional<QString> _message;
    bool _isError = false;
};

} // namespace velta

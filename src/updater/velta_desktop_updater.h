#pragma once

#include "platform/platform_services.h"
#include "updater/velta_desktop_app_id.h"
#include "updater/velta_desktop_update_info.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;
class QTimer;

namespace velta {

// Preference keys of the updater, defined once.
namespace updater_keys {
// Boolean switch for whoever administers the machine: false turns the scheduled checks off. The program
// never writes it.
inline constexpr char kAutoCheckUpdates[] = "velta_desktop_auto_check_updates";
// Text: the address of the update manifest, when it is not the shipped one. Only https is accepted, or
// http on a loopback address (127.0.0.0/8, localhost) for development and tests.
inline constexpr char kManifestUrl[] = "velta_desktop_update_manifest_url";
} // namespace updater_keys

struct VeltaDesktopUpdaterTimings {
    std::chrono::milliseconds initialCheckDelay{4000};
    std::chrono::milliseconds checkInterval{std::chrono::hours(4)};
    std::chrono::milliseconds checkTimeout{25000};
    // A download that has not finished by then is abandoned, so a stalled server cannot leave the dialog
    // waiting for ever.
    std::chrono::milliseconds downloadTimeout{std::chrono::minutes(30)};
    std::chrono::milliseconds exitDelay{350};
};

// Keeps the installed program up to date: checks the manifest shortly after start and then periodically,
// downloads and verifies the offered build when asked, and hands it to the self-replacement script.
// A change-notifying object: every change of its state ends in `changed()`.
//
// Nothing of it is persisted. Its timers and HTTP clients (one per check or download) are its own.
class VeltaDesktopUpdater : public QObject {
    Q_OBJECT

public:
    using Timings = VeltaDesktopUpdaterTimings;
    using Clock = std::function<qint64()>; // milliseconds since the Unix epoch
    using ProgressCallback = std::function<void(double)>;

    // Present in the environment of an automated test run: the updater then schedules no checks.
    static inline const QString testRunVariable = testRunEnvironmentVariable();
    static inline const QString defaultManifestUrl =
        QStringLiteral("https://updates.veltapos.com/velta/pos/version.json");

    // The messages below are written in French and are catalogue keys: `translated` gives one in the
    // language of the installed catalogue, as it is stored into `statusMessage`.
    static QString translated(const QString& french);
    static inline const QString noLinkMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
        "velta::VeltaDesktopUpdater", "Aucun lien de téléchargement disponible pour cette plateforme."));
    static inline const QString verifyingMessage = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdater", "Vérification cryptographique SHA-256…"));
    static inline const QString integrityFailedMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
        "velta::VeltaDesktopUpdater", "Échec de vérification d'intégrité (SHA-256 invalide)."));
    static inline const QString readyMessage = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdater", "Téléchargement prêt. Redémarrage…"));
    static inline const QString downloadFailedPrefix =
        QString::fromUtf8(QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdater", "Échec du téléchargement : "));
    static inline const QString htmlRefusedDescription = QString::fromUtf8(QT_TRANSLATE_NOOP(
        "velta::VeltaDesktopUpdater", "Fichier de mise à jour introuvable sur le serveur."));
    static inline const QString developmentBuildMessage = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdater",
                          "Version de développement : elle se met à jour en la recompilant, pas depuis cette "
                          "fenêtre. Rien n'a été modifié."));
    // CMake leaves a file of this name beside the program in its build folder; `cmake --install` and the
    // packages do not carry it. Replacing a build folder's program would leave the build system believing
    // its outputs are up to date, so such a program is never updated in place.
    static inline const QString developmentBuildMarker = QStringLiteral("velta_development_build");

    // Reads the manifest address from the preferences (the shipped address when none is stored).
    explicit VeltaDesktopUpdater(PlatformServices services, QObject* parent = nullptr, Timings timings = {},
                                 Clock clock = {});
    ~VeltaDesktopUpdater() override;

    // The version this program was built as.
    static QString builtVersion();
    static qint64 builtBuildNumber();

    // -1, 0 or 1: the first three dot-separated numbers of each text (before any "+" or "-") compared in
    // order; a missing or unreadable part counts as 0.
    static int compareSemver(const QString& a, const QString& b);
    // True when the whole file's SHA-256 equals `expected` (trimmed, any case). Reads the file as a stream.
    static QCoro::Task<bool> verifyFileSha256(QString filePath, QString expected);
    // Plain file name of the download: "velta_" + id + "_update_" + ms + "_" + the link's last path segment
    // reduced to letters, digits, ".", "-" and "_" ("update.zip" when there is none).
    static QString downloadFileName(const QString& appKey, qint64 nowMs, const QUrl& url);
    // The manifest address when it may be fetched: absolute, https, or http on a loopback host.
    static std::optional<QUrl> usableManifestUrl(const QString& text);

    // Schedules the first check after `initialCheckDelay` and the periodic ones; runs once.
    void start();
    // Fetches the manifest; the offer on hand afterwards (none when nothing newer is offered).
    QCoro::Task<std::optional<VeltaDesktopUpdateInfo>> checkForUpdates();
    // Streams the offered file to the temporary folder and verifies it; true when a verified file is ready
    // in `downloadedFilePath`. A call while a download runs waits for that download's outcome.
    QCoro::Task<bool> downloadUpdate(ProgressCallback onProgress = {});
    // Hands the verified download to the self-replacement script and ends the program. Returns without
    // effect when there is no verified file or the program runs from its build folder (the status message
    // then says so); returns false when the script could not be written or started.
    QCoro::Task<bool> restartToUpdate();
    // True when the running program is a development build: the marker file lies beside it.
    bool runsFromBuildFolder() const;
    void dismissBanner();
    // Cancels the timers and requests, releases the listeners; every later call does nothing.
    void dispose();

    VeltaDesktopAppId appId() const { return _appId; }
    QString manifestUrl() const { return _manifestUrl; }
    QString currentVersion() const { return _currentVersion; }
    qint64 currentBuildNumber() const { return _currentBuildNumber; }
    bool isChecking() const { return _isChecking; }
    bool isDownloading() const { return _isDownloading; }
    double downloadProgress() const { return _downloadProgress; }
    std::optional<QString> downloadedFilePath() const { return _downloadedFilePath; }
    const std::optional<VeltaDesktopUpdateInfo>& latest() const { return _latest; }
    std::optional<QString> statusMessage() const { return _statusMessage; }
    bool hasUpdate() const;
    bool shouldShowBanner() const;
    bool isDisposed() const { return _disposed; }
    bool hasStarted() const { return _started; }
    bool isFirstCheckScheduled() const;
    bool isPeriodicCheckScheduled() const;
    const Timings& timings() const { return _timings; }

    // For tests and development builds: the running program's version.
    void setCurrentVersion(const QString& version, qint64 buildNumber);

signals:
    void changed();
    // The outcome of a download, for callers that joined it.
    void downloadFinished(bool ok);

private:
    QCoro::Task<bool> _runDownload(VeltaDesktopUpdateInfo offer);
    QCoro::Task<bool> _restartOnLinux(QString archivePath, QString tempDir);
    QCoro::Task<bool> _restartOnWindows(QString archivePath, QString tempDir);
    QCoro::Task<void> _exitAfterDelay();
    bool _acceptManifest(const VeltaDesktopUpdateInfo& info);
    void _readManifestSetting();
    bool _autoCheckAllowed() const;
    void _cancelTimers();
    void _trackReply(QNetworkReply* reply);
    void _reportProgress(double fraction);
    qint64 _nextFileStamp();
    QString _temporaryFolder() const;
    void _safeNotify();

    PlatformServices _services;
    Timings _timings;
    Clock _clock;
    VeltaDesktopAppId _appId = VeltaDesktopAppId::kds;
    QString _manifestUrl;
    QString _currentVersion;
    qint64 _currentBuildNumber = 0;

    bool _disposed = false;
    bool _started = false;
    bool _isChecking = false;
    bool _isDownloading = false;
    double _downloadProgress = 0;
    std::optional<QString> _downloadedFilePath;
    std::optional<VeltaDesktopUpdateInfo> _latest;
    std::optional<QString> _dismissedKey;
    std::optional<QString> _statusMessage;
    QTimer* _firstCheckTimer = nullptr;
    QTimer* _periodicCheckTimer = nullptr;
    QList<QPointer<QNetworkReply>> _outstandingReplies;
    QList<ProgressCallback> _progressCallbacks;
    qint64 _lastFileStamp = 0;
};

} // namespace velta

/*
 * Decides whether a newer build is on offer and holds that answer in memory for the dialog and the
 * banner. `start` arms a single-shot timer and a repeating one, and both lead to
 * `checkForUpdates`, which fetches the manifest, has it parsed and lets `_acceptManifest` compare
 * it with the running version. The offer sits in `_latest`, which `hasUpdate` and
 * `shouldShowBanner` read and the download starts from. Checks are coroutines that suspend during
 * the request, so `_isChecking` keeps them from overlapping and `_disposed` is tested again after
 * the wait. Changes reach listeners through `_safeNotify`, which falls silent after `dispose`.
 */
#include "updater/velta_desktop_updater.h"
#include "updater/updater_logging.h"

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "mesh_client/http_exchange.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <exception>
#include <utility>

#if !defined(VELTA_APP_VERSION_TEXT) || !defined(VELTA_APP_BUILD_NUMBER)
#error                                                                                                       \
    "The updater compares against the project's version: define VELTA_APP_VERSION_TEXT and VELTA_APP_BUILD_NUMBER"
#endif

namespace velta {

Q_LOGGING_CATEGORY(lcUpdater, "velta.updater")

namespace jr = json_readers;

namespace {

QString logTag() {
    return QStringLiteral("[VeltaDesktopUpdater] ");
}

// Version text as compared: before any "+", then before any "-", trimmed, up to three numbers.
std::array<qint64, 3> versionParts(const QString& text) {
    // "1.4.2-beta+7" is cut to "1.4.2" and gives {1, 4, 2}; "2.1" gives {2, 1, 0}, and "v3.1"
    // gives {0, 1, 0} because "v3" is not a number.
    QString core = text.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0).trimmed();
    const QStringList pieces = core.split(QLatin1Char('.'));
    std::array<qint64, 3> parts{0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const qint64 n = pieces[i].toLongLong(&ok, 10);
        parts[std::size_t(i)] = ok ? n : 0;
    }
    return parts;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        return false;
    }
    return (address.toIPv4Address() >> 24) == 127;
}

} // namespace

QString VeltaDesktopUpdater::translated(const QString& french) {
    // The French text itself is the catalogue key, so Qt returns it unchanged when the installed
    // catalogue has no entry for it.
    return QCoreApplication::translate("velta::VeltaDesktopUpdater", french.toUtf8().constData());
}

VeltaDesktopUpdater::VeltaDesktopUpdater(PlatformServices services, QObject* parent, Timings timings,
                                         Clock clock)
    : QObject(parent)
    , _services(std::move(services))
    , _timings(timings)
    , _clock(std::move(clock))
    , _currentVersion(builtVersion())
    , _currentBuildNumber(builtBuildNumber()) {
    if (!_clock) {
        _clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    // Runs last because it reads `_services`, which the initialiser list has filled by then.
    _readManifestSetting();
}

VeltaDesktopUpdater::~VeltaDesktopUpdater() {
    // Destroying the updater without an earlier `dispose` still stops its timers and requests;
    // after an earlier one this call returns at once.
    dispose();
}

QString VeltaDesktopUpdater::builtVersion() {
    return QStringLiteral(VELTA_APP_VERSION_TEXT).trimmed();
}

qint64 VeltaDesktopUpdater::builtBuildNumber() {
    return VELTA_APP_BUILD_NUMBER;
}

void VeltaDesktopUpdater::setCurrentVersion(const QString& version, qint64 buildNumber) {
    // Only later manifests are compared with the new version: an offer already in `_latest` is not
    // judged again, and no change is signalled.
    _currentVersion = version.trimmed();
    _currentBuildNumber = buildNumber;
}

void VeltaDesktopUpdater::_readManifestSetting() {
    // Set first, so that a missing store, a blank value or a read that throws leaves the shipped
    // address in place.
    _manifestUrl = defaultManifestUrl;
    if (!_services.preferences) {
        return;
    }
    try {
        const std::optional<QString> stored =
            _services.preferences->getString(QString::fromLatin1(updater_keys::kManifestUrl));
        if (stored && !stored->trimmed().isEmpty()) {
            // Stored without checking its form; `checkForUpdates` passes it through
            // `usableManifestUrl` before each request.
            _manifestUrl = stored->trimmed();
        }
    } catch (const std::exception& error) {
        qCDebug(lcUpdater).noquote()
            << logTag() + QStringLiteral("Manifest address setting unreadable, using the shipped one: ") +
                   QString::fromStdString(error.what());
    }
}

std::optional<QUrl> VeltaDesktopUpdater::usableManifestUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return url;
    }
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host())) {
        return url;
    }
    return std::nullopt;
}

int VeltaDesktopUpdater::compareSemver(const QString& a, const QString& b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    for (std::size_t i = 0; i < 3; ++i) {
        // The first differing part settles it, as numbers and not as text: "1.10.0" against
        // "1.9.3" gives 1, since 10 is greater than 9.
        if (left[i] != right[i]) {
            return left[i] > right[i] ? 1 : -1;
        }
    }
    return 0;
}

bool VeltaDesktopUpdater::hasUpdate() const {
    return _latest.has_value() && _latest->downloadUrl.has_value() && !_latest->downloadUrl->isEmpty();
}

bool VeltaDesktopUpdater::shouldShowBanner() const {
    if (!hasUpdate()) {
        return false;
    }
    // A mandatory offer ignores an earlier dismissal. For the others the whole key counts: after
    // "1.2.0+5" is dismissed, "1.2.0+6" brings the banner back.
    return _latest->mandatory || _dismissedKey != _latest->key();
}

void VeltaDesktopUpdater::dismissBanner() {
    if (_disposed || !_latest || _latest->mandatory) {
        return;
    }
    _dismissedKey = _latest->key();
    _safeNotify();
}

bool VeltaDesktopUpdater::_autoCheckAllowed() const {
    if (!_services.preferences) {
        return true;
    }
    try {
        return _services.preferences->getBool(QString::fromLatin1(updater_keys::kAutoCheckUpdates))
            .value_or(true);
    } catch (const std::exception&) {
        // An unreadable store does not switch the checks off.
        return true;
    }
}

void VeltaDesktopUpdater::start() {
    if (_disposed || _started) {
        return;
    }
    // Set before the two refusals below, so a start that scheduled nothing also counts as the one
    // start; a later call does not look at the switch again.
    _started = true;
    if (_services.processes && _services.processes->environmentValue(testRunVariable).has_value()) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Test run: no update checks scheduled");
        return;
    }
    if (!_autoCheckAllowed()) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Update checks switched off by ") +
                                            QString::fromLatin1(updater_keys::kAutoCheckUpdates);
        return;
    }
    _cancelTimers();
    _firstCheckTimer = new QTimer(this);
    _firstCheckTimer->setSingleShot(true);
    connect(_firstCheckTimer, &QTimer::timeout, this, [this] {
        if (!_disposed) {
            // The returned task is dropped: nobody waits here, and the outcome shows through
            // `_latest` and `changed()`.
            checkForUpdates();
        }
    });
    _firstCheckTimer->start(_timings.initialCheckDelay);

    _periodicCheckTimer = new QTimer(this);
    connect(_periodicCheckTimer, &QTimer::timeout, this, [this] {
        // A check may replace `_latest` and the status message, which would overwrite the progress
        // text of a running download. The skipped check is not made up for; the next tick tries
        // again.
        if (!_disposed && !_isDownloading) {
            checkForUpdates();
        }
    });
    _periodicCheckTimer->start(_timings.checkInterval);
}

bool VeltaDesktopUpdater::isFirstCheckScheduled() const {
    // The timer object stays after it has fired, so the pointer alone is not enough: `isActive`
    // turns false once the single shot is spent.
    return _firstCheckTimer != nullptr && _firstCheckTimer->isActive();
}

bool VeltaDesktopUpdater::isPeriodicCheckScheduled() const {
    return _periodicCheckTimer != nullptr && _periodicCheckTimer->isActive();
}

void VeltaDesktopUpdater::_cancelTimers() {
    // Goes through the addresses of the two members, so that the members themselves become null
    // and the scheduling queries answer false afterwards.
    for (QTimer** timer : {&_firstCheckTimer, &_periodicCheckTimer}) {
        if (*timer != nullptr) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
}

void VeltaDesktopUpdater::_trackReply(QNetworkReply* reply) {
    // Finished and deleted replies are dropped on each addition, so the list does not grow with
    // every periodic check. The entries are QPointers because a reply may be deleted elsewhere
    // while it is still listed.
    _outstandingReplies.removeIf(
        [](const QPointer<QNetworkReply>& r) { return r.isNull() || r->isFinished(); });
    _outstandingReplies.append(reply);
}

QCoro::Task<std::optional<VeltaDesktopUpdateInfo>> VeltaDesktopUpdater::checkForUpdates() {
    // An offer already on hand survives a failed check: an unusable address, a network error, a
    // status other than 200 or an unreadable manifest all leave `_latest` as it was. Only a
    // manifest that parses reaches `_acceptManifest`, which may replace or clear it.
    if (_disposed) {
        co_return std::nullopt;
    }
    if (_isChecking) {
        // A copy: QCoro moves from a member handed to co_return.
        co_return std::optional<VeltaDesktopUpdateInfo>(_latest);
    }
    // Set before the first suspension, so a call arriving during the request gets the current
    // offer at once and sends no second request.
    _isChecking = true;
    _safeNotify();

    const std::optional<QUrl> url = usableManifestUrl(_manifestUrl);
    if (!url) {
        qCDebug(lcUpdater).noquote() << logTag() +
                                            QStringLiteral(
                                                "Manifest address not usable (absolute https required): ") +
                                            _manifestUrl;
        _isChecking = false;
        _safeNotify();
        co_return std::nullopt;
    }

    QPointer<VeltaDesktopUpdater> self(this);
    auto* network = new QNetworkAccessManager(this);
    HttpRequestSpec spec;
    spec.url = *url;
    spec.timeout = _timings.checkTimeout;
    // Every task is named before it is awaited: GCC 12 destroys an argument made inside a co_await
    // expression twice, or never (a lambda turned into std::function is freed twice).
    auto exchange = sendHttpRequest(network, spec, [this](QNetworkReply* reply) { _trackReply(reply); });
    const HttpResponse response = co_await std::move(exchange);
    network->deleteLater();
    // The order of the two tests matters: `_disposed` is a member and may be read only once `self`
    // has shown that the object still exists.
    if (self.isNull() || _disposed) {
        co_return std::nullopt;
    }

    if (response.answered() && response.status == 200) {
        // The view points into `response.body` without copying it; `response` lives until the
        // coroutine ends, so the bytes outlast the parsing.
        const auto parsed =
            jr::parseJson(std::string_view(response.body.constData(), std::size_t(response.body.size())));
        if (parsed && parsed->is_object()) {
            try {
                const VeltaDesktopUpdateInfo info =
                    VeltaDesktopUpdateInfo::fromManifest(parsed->as_object(), _appId);
                _acceptManifest(info);
            } catch (const RecordParseError& error) {
                qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Unusable manifest: ") +
                                                    QString::fromStdString(error.what());
            }
        } else {
            qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Manifest is not a JSON object");
        }
    } else if (response.answered()) {
        qCDebug(lcUpdater).noquote() << logTag() +
                                            QStringLiteral("Manifest answered HTTP %1").arg(response.status);
    } else {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Manifest check failed: ") + response.error;
    }

    _isChecking = false;
    _safeNotify();
    co_return std::optional<VeltaDesktopUpdateInfo>(_latest);
}

bool VeltaDesktopUpdater::_acceptManifest(const VeltaDesktopUpdateInfo& info) {
    const int c = compareSemver(info.version, _currentVersion);
    // With 1.4.0 build 12 running, 1.4.0+13 is newer, 1.4.0+12 is not, and neither is 1.3.9+99:
    // the build number counts only when the versions are equal.
    const bool newer = c > 0 || (c == 0 && info.buildNumber > _currentBuildNumber);
    if (newer && info.downloadUrl.has_value()) {
        _latest = info;
        _statusMessage = tr("Mise à jour v%1 disponible.").arg(info.version);
        return true;
    }
    // A manifest with nothing newer, or with a newer version but no link, withdraws the previous
    // offer, so `hasUpdate` turns false.
    _latest.reset();
    return false;
}

void VeltaDesktopUpdater::dispose() {
    if (_disposed) {
        return;
    }
    // Must come before the aborts below, since the coroutines they wake use this flag to tell a
    // shutdown from an ordinary failure.
    _disposed = true;
    _cancelTimers();
    // Aborting resumes every waiting check or download, which then sees `_disposed`.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(_outstandingReplies, {});
    for (const QPointer<QNetworkReply>& reply : replies) {
        // The list was moved out first, so a reply tracked or pruned while an abort runs cannot
        // disturb this loop.
        if (reply && reply->isRunning()) {
            reply->abort();
        }
    }
    _progressCallbacks.clear();
    // Only `changed` is disconnected. `downloadFinished` stays connected, because callers that
    // joined a download wait on it and need it to resume.
    disconnect(this, &VeltaDesktopUpdater::changed, nullptr, nullptr);
}

void VeltaDesktopUpdater::_safeNotify() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta

// Download of the offered file, streamed to the temporary folder, and its SHA-256 verification.
#include "updater/updater_logging.h"

#include "updater/velta_desktop_updater.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace velta {

namespace {

QString logTag() {
    return QStringLiteral("[VeltaDesktopUpdater] ");
}

// What the reply's handlers learn while the body streams in.
struct DownloadState {
    // A pointer, so that `_runDownload` can swap in an unnamed file when the path turns out to
    // belong to someone else.
    std::unique_ptr<QFile> file;
    qint64 received = 0;
    // -1 means that no length was announced; progress then cannot be computed.
    qint64 expectedLength = -1;
    // Becomes true once the final status has been judged; the verdict is then kept in `failure`
    // and not worked out again.
    bool headChecked = false;
    bool timedOut = false;
    std::optional<QString> failure;
};

bool isRedirect(int status) {
    // Only the statuses that lead on to another address. Others in the 3xx range, such as 304, are
    // treated as a final answer and refused for not being 200.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QString VeltaDesktopUpdater::downloadFileName(const QString& appKey, qint64 nowMs, const QUrl& url) {
    // The link comes from the manifest: only a plain name may come out of it, never a separator or "..".
    QString segment = url.fileName(QUrl::FullyDecoded);
    QString safe;
    safe.reserve(segment.size());
    for (const QChar c : segment) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                           c == QLatin1Char('-') || c == QLatin1Char('_');
        // "Velta Setup (1).zip" becomes "Velta_Setup__1_.zip": each character outside the set is
        // replaced by one underscore, so the length stays the same.
        safe.append(plain ? c : QLatin1Char('_'));
    }
    while (safe.contains(QLatin1String(".."))) {
        // "a...b" becomes "a_.b": single dots survive, so the extension is kept.
        safe.replace(QLatin1String(".."), QLatin1String("_"));
    }
    // Keep the end, where the extension is, within what every file system accepts.
    constexpr qsizetype kMaxSegment = 96;
    if (safe.size() > kMaxSegment) {
        safe = safe.right(kMaxSegment);
    }
    // Reached when the link has no last segment, for example when its path ends in "/".
    if (safe.isEmpty()) {
        safe = QStringLiteral("update.zip");
    }
    return QStringLiteral("velta_") + appKey + QStringLiteral("_update_") + QString::number(nowMs) +
           QLatin1Char('_') + safe;
}

qint64 VeltaDesktopUpdater::_nextFileStamp() {
    // Each attempt gets a new name, even when two fall within the same millisecond.
    const qint64 now = _clock();
    // With a last stamp of 1000, a clock still at 1000 gives 1001, and a clock set back to 900
    // then gives 1002. The stamps rise strictly within one run, whatever the clock does.
    _lastFileStamp = std::max(now, _lastFileStamp + 1);
    return _lastFileStamp;
}

QString VeltaDesktopUpdater::_temporaryFolder() const {
    QString folder = _services.folders ? _services.folders->temporaryDir() : QString();
    // Both a missing folder service and an empty answer from it fall back to the system's
    // temporary folder.
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    QDir().mkpath(folder);
    folder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    // `_runDownload` adds its own separator. The size test keeps a bare "/" from being cut down to
    // nothing.
    while (folder.size() > 1 && folder.endsWith(QDir::separator())) {
        folder.chop(1);
    }
    return folder;
}

void VeltaDesktopUpdater::_reportProgress(double fraction) {
    // Callbacks may start new work; iterate over a copy.
    const QList<ProgressCallback> callbacks = _progressCallbacks;
    for (const ProgressCallback& callback : callbacks) {
        // A caller that passed no callback still has an empty entry in the list, and calling an
        // empty std::function would throw.
        if (callback) {
            callback(fraction);
        }
    }
}

QCoro::Task<bool> VeltaDesktopUpdater::downloadUpdate(ProgressCallback onProgress) {
    if (_disposed) {
        co_return false;
    }
    if (_isDownloading) {
        // One download at a time: a second caller follows the running one to its outcome.
        _progressCallbacks.append(std::move(onProgress));
        QPointer<VeltaDesktopUpdater> self(this);
        // Resumes on the signal that the first caller's `downloadUpdate` emits once `_runDownload`
        // has returned, so both callers get the same result.
        const bool ok = co_await qCoro(this, &VeltaDesktopUpdater::downloadFinished);
        if (self.isNull() || _disposed) {
            co_return false;
        }
        co_return ok;
    }
    if (!_latest || !_latest->downloadUrl || _latest->downloadUrl->isEmpty()) {
        _statusMessage = translated(noLinkMessage);
        _safeNotify();
        co_return false;
    }
    _progressCallbacks = {std::move(onProgress)};
    // A copy, because a check made during the download may replace or clear `_latest`; link,
    // version and checksum must stay those of one offer.
    const VeltaDesktopUpdateInfo offer = *_latest;
    QPointer<VeltaDesktopUpdater> self(this);
    // Named before it is awaited: GCC 12 mishandles arguments made inside a co_await expression.
    auto download = _runDownload(offer);
    const bool ok = co_await std::move(download);
    if (self.isNull()) {
        co_return false;
    }
    // Cleared before the signal: `_isDownloading` is already false here, so a listener may start a
    // new download at once, and clearing afterwards would wipe that download's callbacks.
    _progressCallbacks.clear();
    emit downloadFinished(ok);
    co_return ok;
}

QCoro::Task<bool> VeltaDesktopUpdater::_runDownload(VeltaDesktopUpdateInfo offer) {
    // Set before anything suspends, so a second `downloadUpdate` joins this run. Each exit below
    // that still finds the object alive sets it back to false; otherwise later calls would wait
    // for a signal that nobody sends.
    _isDownloading = true;
    _downloadProgress = 0;
    _statusMessage = tr("Téléchargement de %1 v%2…").arg(desktop_app::displayName(_appId), offer.version);
    _safeNotify();

    const QUrl url(*offer.downloadUrl);
    const QString folder = _temporaryFolder();
    const QString path =
        folder + QDir::separator() + downloadFileName(desktop_app::id(_appId), _nextFileStamp(), url);

    // Shared by the coroutine and the handlers connected to the reply, so it lives as long as any
    // of them holds it.
    auto state = std::make_shared<DownloadState>();
    state->file = std::make_unique<QFile>(path);

    // Failure of the streaming steps: no file is left behind and the description is shown.
    const auto fail = [this, state](const QString& description) {
        if (state->file->isOpen()) {
            state->file->close();
        }
        if (QFileInfo::exists(state->file->fileName())) {
            state->file->remove();
        }
        _downloadedFilePath.reset();
        _isDownloading = false;
        _statusMessage = translated(downloadFailedPrefix) + description;
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Download failed: ") + description;
        _safeNotify();
        return false;
    };

    // Created new, never through a file someone else placed under that name; only this user may read it.
    if (!state->file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString description =
            QStringLiteral("impossible de créer le fichier (%1)").arg(state->file->errorString());
        // Not ours: leave it where it is.
        state->file = std::make_unique<QFile>();
        // The file object now has no name, so the existence test in `fail` finds nothing and the
        // stranger's file is not deleted.
        co_return fail(description);
    }
    state->file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QPointer<VeltaDesktopUpdater> self(this);
    auto* network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects are followed unless they step down from https to http; such a step ends the reply
    // with an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    // Lets `dispose` abort the transfer, which wakes the wait below.
    _trackReply(reply);

    // Status and type are known once the headers of the final answer are in; a refusal stops the stream.
    const auto checkHead = [reply, state]() -> bool {
        if (state->headChecked) {
            return !state->failure.has_value();
        }
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) {
            return true;
        }
        const int status = statusValue.toInt();
        // While a redirect is being followed its own status may show up here, and judging it would
        // refuse a good link. Once the reply has finished on a redirect status, it falls through
        // and is refused as not 200.
        if (isRedirect(status) && !reply->isFinished()) {
            return true;
        }
        // Set before the abort below, which can bring further signals, so the verdict is reached
        // only once.
        state->headChecked = true;
        // Only 200 is accepted, so a partial answer (206) is refused as well. The HTML test that
        // follows catches servers that send an error page with status 200 in place of the file.
        if (status != 200) {
            state->failure = VeltaDesktopUpdater::tr("Code HTTP %1").arg(status);
        } else if (reply->header(QNetworkRequest::ContentTypeHeader)
                       .toString()
                       .toLower()
                       .contains(QLatin1String("text/html")) ||
                   QString::fromLatin1(reply->rawHeader("Content-Type"))
                       .toLower()
                       .contains(QLatin1String("text/html"))) {
            state->failure = translated(htmlRefusedDescription);
        } else {
            bool ok = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            // A missing or unreadable length gives -1 and is not a failure.
            state->expectedLength = ok ? length : -1;
        }
        // A reply that has already finished needs no abort; the recorded failure is enough.
        if (state->failure && reply->isRunning()) {
            reply->abort();
        }
        return !state->failure.has_value();
    };

    const auto readChunk = [this, self, reply, state, checkHead] {
        // The head is judged before any byte is read, so the body of a refused answer never
        // reaches the file.
        if (self.isNull() || _disposed || !checkHead()) {
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) {
            return;
        }
        // A short write counts as a failure too. The reason is stored before the abort, so the
        // user sees the disk error and not the cancelled request that follows from it.
        if (state->file->write(chunk) != chunk.size()) {
            state->failure = QStringLiteral("écriture impossible (%1)").arg(state->file->errorString());
            reply->abort();
            return;
        }
        state->received += chunk.size();
        if (state->expectedLength > 0) {
            // With 30 MB of 120 MB received the fraction is 0.25. The clamp holds it at 1 when
            // more bytes arrive than were announced.
            _downloadProgress = std::clamp(double(state->received) / double(state->expectedLength), 0.0, 1.0);
            _reportProgress(_downloadProgress);
        } else {
            // Without a length the value rests at one half and the progress callbacks are not
            // called; only `changed()` tells listeners that data is arriving.
            _downloadProgress = 0.5;
        }
        _safeNotify();
    };

    // The reply is the context object of these connections, so they end with it.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [checkHead] { checkHead(); });
    connect(reply, &QNetworkReply::readyRead, reply, readChunk);

    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [reply, state] {
        // Noted before the abort, so the outcome reads as a timeout and not as a cancelled
        // request. The limit covers the whole transfer: a slow but steady download is cut off as
        // well once `downloadTimeout` has passed.
        state->timedOut = true;
        reply->abort();
    });
    deadline.start(_timings.downloadTimeout);
    if (!reply->isFinished()) {
        co_await qCoro(reply).waitForFinished();
    }
    deadline.stop();

    if (self.isNull()) {
        co_return false;
    }
    if (!state->timedOut && !state->failure) {
        // Whatever arrived with the end of the answer.
        readChunk();
    }
    // The most specific reason wins: one recorded while streaming, then the timeout, then the
    // verdict on the head, then the network error.
    std::optional<QString> failure = state->failure;
    if (!failure) {
        if (state->timedOut) {
            failure = QStringLiteral("délai dépassé");
        } else if (!checkHead()) {
            failure = state->failure;
        } else if (!state->headChecked) {
            // No final status ever came, as when the connection is refused.
            failure = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                               : QStringLiteral("aucune réponse");
        } else if (reply->error() != QNetworkReply::NoError) {
            // The head was fine but the transfer broke off later, so the file is incomplete.
            failure = reply->errorString();
        }
    }
    // No handler may run from here on, since the file is about to be closed. The deletions below
    // are deferred because this code may have been resumed from within a signal of the reply.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();
    network->deleteLater();

    // After `dispose` the file is removed without passing through `fail`, which would change the
    // status message.
    if (_disposed) {
        if (state->file->isOpen()) {
            state->file->close();
        }
        state->file->remove();
        _isDownloading = false;
        co_return false;
    }
    if (failure) {
        co_return fail(*failure);
    }
    // Written data may still sit in the buffer, so a full disk may show only at the flush or the
    // close; both are checked before the file is hashed.
    if (!state->file->flush()) {
        co_return fail(QStringLiteral("écriture impossible (%1)").arg(state->file->errorString()));
    }
    state->file->close();
    if (state->file->error() != QFileDevice::NoError) {
        co_return fail(QStringLiteral("écriture impossible (%1)").arg(state->file->errorString()));
    }

    _statusMessage = translated(verifyingMessage);
    _safeNotify();
    // An offer without a checksum passes an empty text, which `verifyFileSha256` answers with
    // false, so its download is discarded.
    auto verification = verifyFileSha256(path, offer.sha256.value_or(QString()));
    const bool verified = co_await std::move(verification);
    if (self.isNull()) {
        co_return false;
    }
    // The updater may have been disposed while the hash was computed; the file is then removed
    // even if it matched, but no message is set.
    if (_disposed || !verified) {
        QFile::remove(path);
        _downloadedFilePath.reset();
        _isDownloading = false;
        if (!_disposed) {
            _statusMessage = translated(integrityFailedMessage);
            qCDebug(lcUpdater).noquote()
                << logTag() + QStringLiteral("Download rejected: SHA-256 missing or different");
            _safeNotify();
        }
        co_return false;
    }

    // The path is published only here, after the checksum has matched, so `downloadedFilePath`
    // does not name a partial or rejected file.
    _downloadedFilePath = path;
    _downloadProgress = 1;
    _statusMessage = translated(readyMessage);
    // Cleared before the notification, so listeners that query the state see a finished download.
    _isDownloading = false;
    _safeNotify();
    co_return true;
}

// The texts are taken by value because the coroutine suspends between slices, when a caller's
// reference might no longer be valid. Being static, it touches no member and does not depend on
// the updater staying alive.
QCoro::Task<bool> VeltaDesktopUpdater::verifyFileSha256(QString filePath, QString expected) {
    const QString e = expected.trimmed().toLower();
    if (e.isEmpty()) {
        co_return false;
    }
    QFile file(filePath);
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly)) {
        co_return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // 1 MiB per read, so memory use does not depend on the file's size. With a pause after every
    // 16 slices, a file of 100 MiB yields to the event loop 6 times.
    constexpr qint64 kChunk = 1 << 20;
    int chunksSinceYield = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) {
            // An empty read is either a real error, which fails the check, or the end of the file.
            if (file.error() != QFileDevice::NoError) {
                co_return false;
            }
            break;
        }
        hash.addData(chunk);
        // Large files: let the event loop run between slices so the screen stays live.
        if (++chunksSinceYield == 16) {
            chunksSinceYield = 0;
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    const QString d = QString::fromLatin1(hash.result().toHex());
    // The digest has 64 hexadecimal characters. Equal lengths are also what keeps `e[i]` in range
    // in the loop below.
    if (d.size() != e.size()) {
        co_return false;
    }
    // Every character is looked at, whatever the first difference.
    ushort differences = 0;
    for (qsizetype i = 0; i < d.size(); ++i) {
        differences |= ushort(d[i].unicode() ^ e[i].unicode());
    }
    // Equal characters give 0 under XOR, and OR never clears a bit once set, so the sum of
    // differences is 0 only when every position matches.
    co_return differences == 0;
}

} // namespace velta

/*
 * Stores secrets in the platform keyring and turns to a JSON file when the keyring cannot be used.
 * Each operation builds one QtKeychain job, awaits it through a shared helper and chooses its path
 * by the error code, with a refusal ending as a PlatformError. Reads also look in the file when
 * the keyring has no entry. A successful keyring write and a remove both clear the key from the
 * file, so that an old copy does not come back later.
 */
#include "platform/credential_store.h"

#include "platform/credential_fallback_file.h"
#include "platform/platform_error.h"

#include <QCoroSignal>
#include <QDir>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

namespace velta {

namespace {

Q_LOGGING_CATEGORY(lcCredentials, "velta.platform.credentials")

struct KeychainOutcome {
    // Copied out of the job, so the result outlives it.
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    // Filled by read jobs only; it stays empty for writes and deletes.
    QString text;
};

// The keyring did not answer at all (no Secret Service / no D-Bus session, or none on this platform),
// as opposed to answering "no such entry" or "access refused".
bool keyringUnavailable(QKeychain::Error error) {
    // OtherError is included, so a failure the library cannot classify leads to the file as well.
    // AccessDenied is not, and makes the callers throw.
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError;
}

// deleteLater() leaves the deletion to the event loop, so a job is not destroyed while it may
// still be inside its own signal.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

// Runs one job to its end. The job never uses QtKeychain's plain-text "insecure fallback".
QCoro::Task<KeychainOutcome> runJob(std::unique_ptr<QKeychain::Job, JobDeleter> job) {
    // The unique_ptr owns the job. With auto-delete on, the job would also delete itself after
    // finishing, and the result could not be read reliably below.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start(); // starts on a later loop turn, so the wait below sees the signal
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    KeychainOutcome outcome;
    outcome.error = job->error();
    outcome.errorString = job->errorString();
    // The cast gives null for write and delete jobs, which carry no text to return.
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get())) {
        outcome.text = read->textData();
    }
    co_return outcome;
}

class KeychainCredentialStore : public CredentialStore {
public:
    // _service is declared before _file and so is ready when the file name is built from it: the
    // service velta_kds gives velta_kds-credentials.json in the fallback folder.
    KeychainCredentialStore(QString serviceName, const QString& fallbackFolder)
        : _service(std::move(serviceName))
        , _file(QDir(fallbackFolder).filePath(_service + QStringLiteral("-credentials.json"))) {}

    // The key is taken by value so that it lives in the coroutine frame and can still be used
    // after the co_await.
    QCoro::Task<std::optional<QString>> readSecret(QString key) override {
        auto* job = new QKeychain::ReadPasswordJob(_service);
        job->setKey(key);
        const KeychainOutcome outcome = co_await runJob(std::unique_ptr<QKeychain::Job, JobDeleter>(job));
        if (outcome.error == QKeychain::NoError) {
            // An empty stored text is returned as a value, not as none.
            co_return outcome.text;
        }
        if (outcome.error == QKeychain::EntryNotFound) {
            // Saved while the keyring was away.
            co_return _file.read(key);
        }
        if (keyringUnavailable(outcome.error)) {
            noteFallback(outcome.errorString);
            co_return _file.read(key);
        }
        throw PlatformError("keyring refused reading " + key.toStdString() + ": " +
                            outcome.errorString.toStdString());
    }

    QCoro::Task<void> writeSecret(QString key, QString value) override {
        auto* job = new QKeychain::WritePasswordJob(_service);
        job->setKey(key);
        job->setTextData(value);
        const KeychainOutcome outcome = co_await runJob(std::unique_ptr<QKeychain::Job, JobDeleter>(job));
        if (outcome.error == QKeychain::NoError) {
            // The keyring holds it now: no copy stays in the file.
            try {
                // The secret is already in the keyring, so a failed clean-up of the file does not
                // turn the write into an error.
                _file.remove(key);
            } catch (const PlatformError&) {
            }
            co_return;
        }
        if (keyringUnavailable(outcome.error)) {
            noteFallback(outcome.errorString);
            // A file error is thrown on to the caller, since by then neither place has taken the
            // secret.
            _file.write(key, value);
            co_return;
        }
        throw PlatformError("keyring refused writing " + key.toStdString() + ": " +
                            outcome.errorString.toStdString());
    }

    QCoro::Task<void> removeSecret(QString key) override {
        auto* job = new QKeychain::DeletePasswordJob(_service);
        job->setKey(key);
        const KeychainOutcome outcome = co_await runJob(std::unique_ptr<QKeychain::Job, JobDeleter>(job));
        // Runs before the keyring's answer is examined, so the file copy goes even when the
        // keyring refuses.
        _file.remove(key);
        // Nothing to delete counts as success, so removing a key twice is harmless.
        if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound) {
            co_return;
        }
        if (keyringUnavailable(outcome.error)) {
            noteFallback(outcome.errorString);
            co_return;
        }
        throw PlatformError("keyring refused removing " + key.toStdString() + ": " +
                            outcome.errorString.toStdString());
    }

private:
    void noteFallback(const QString& reason) {
        // Logs once per store object; later fallbacks stay silent.
        if (_fallbackNoted) {
            return;
        }
        _fallbackNoted = true;
        qCDebug(lcCredentials).noquote() << "[VeltaCredentialStore] No keyring available (" + reason +
                                                "); credentials are kept in " + _file.path() +
                                                ", readable only by this user";
    }

    QString _service;
    CredentialFallbackFile _file;
    bool _fallbackNoted = false;
};

} // namespace

std::shared_ptr<CredentialStore> createKeychainCredentialStore(const QString& serviceName,
                                                               const QString& fallbackFolder) {
    return std::make_shared<KeychainCredentialStore>(serviceName, fallbackFolder);
}

} // namespace velta

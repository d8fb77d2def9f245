#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velta {

// Protected per-user storage for secrets (the lease token). The tasks throw PlatformError when the
// storage refuses the operation; a missing entry reads as none.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<std::optional<QString>> readSecret(QString key) = 0;
    virtual QCoro::Task<void> writeSecret(QString key, QString value) = 0;
    virtual QCoro::Task<void> removeSecret(QString key) = 0;
};

// The platform keyring (Windows Credential Manager, Secret Service on Linux) through QtKeychain, falling
// back to a file readable only by the user in `fallbackFolder` when no keyring answers.
std::shared_ptr<CredentialStore> createKeychainCredentialStore(const QString& serviceName,
                                                               const QString& fallbackFolder);

} // namespace velta

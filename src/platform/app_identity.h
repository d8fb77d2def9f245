#pragma once

#include <QString>

namespace velta {

// Names under which the display keeps its per-user files (preferences, credentials, caches), the same
// whatever the process's own application name says.
inline QString appOrganizationName() {
    return QStringLiteral("Velta");
}
inline QString appFolderName() {
    return QStringLiteral("velta_kds");
}
// Service name of the lease token in the platform keyring.
inline QString credentialServiceName() {
    return QStringLiteral("velta_kds");
}

} // namespace velta

/*
 * Defines the categories the header declares, once for the whole program; the quoted strings are
 * what Qt's logging filter rules match.
 */
#include "mesh_client/client_log.h"

namespace velta {

Q_LOGGING_CATEGORY(lcMeshLink, "velta.mesh.link")
Q_LOGGING_CATEGORY(lcMeshStore, "velta.mesh.store")
Q_LOGGING_CATEGORY(lcMeshWrites, "velta.mesh.writes")
Q_LOGGING_CATEGORY(lcMeshDiscovery, "velta.mesh.discovery")
Q_LOGGING_CATEGORY(lcMeshSession, "velta.mesh.session")
Q_LOGGING_CATEGORY(lcMeshMedia, "velta.mesh.media")

} // namespace velta

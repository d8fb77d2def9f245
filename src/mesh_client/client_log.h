#pragma once

// The client's log: one category per concern, and the line tags the log readers and tests look for.
// A line is the tag followed by the text, written as is (no quotes, no added spaces).

#include <QDebug>
#include <QLoggingCategory>

namespace velta {

Q_DECLARE_LOGGING_CATEGORY(lcMeshLink)      // velta.mesh.link: the live channel and failover
Q_DECLARE_LOGGING_CATEGORY(lcMeshStore)     // velta.mesh.store: snapshots and event application
Q_DECLARE_LOGGING_CATEGORY(lcMeshWrites)    // velta.mesh.writes: kitchen writes and the offline outbox
Q_DECLARE_LOGGING_CATEGORY(lcMeshDiscovery) // velta.mesh.discovery: announcements and subnet scan
Q_DECLARE_LOGGING_CATEGORY(lcMeshSession)   // velta.mesh.session: identity, settings, lease
Q_DECLARE_LOGGING_CATEGORY(lcMeshMedia)     // velta.mesh.media: the media cache

} // namespace velta

#define VELTA_CLIENT_LOG(category) qCDebug(category).noquote().nospace() << "[VeltaSatelliteClient] "
#define VELTA_MEDIA_LOG() qCDebug(::velta::lcMeshMedia).noquote().nospace() << "[VeltaMediaCache] "

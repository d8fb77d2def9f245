#pragma once

// The file in which a development simulator keeps what must survive a restart (its lease secret and the
// leases it issued). It holds a secret, so it is created readable and writable by its owner only, and
// replaced whole on every save so a crash never leaves half a file.

#include "sim_json.h"

#include <QString>

#include <optional>

namespace velta::sim {

struct SimStateFileRead {
    std::optional<bj::object> state; // none: no file yet, or the problem below
    QString problem;                 // empty unless the file exists and cannot be used
};

SimStateFileRead readStateFile(const QString& path);
bool writeStateFile(const QString& path, const bj::object& state, QString* error);

} // namespace velta::sim

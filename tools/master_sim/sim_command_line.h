#pragma once

// The options of the velta_master_sim program.

#include "velta_master_simulator.h"

#include <QStringList>

#include <optional>

namespace velta::sim {

struct SimCommandLine {
    MasterSimConfig config;
    std::optional<quint16> adminPort; // none: no admin API
};

// Parses the program's arguments. On --help or --version prints and sets exitCode 0; on a bad option
// prints the reason on stderr and sets exitCode 2. Returns none in both cases.
std::optional<SimCommandLine> parseCommandLine(const QStringList& arguments, int& exitCode);

} // namespace velta::sim

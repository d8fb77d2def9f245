#pragma once

// The restaurant the simulator opens with: a catalogue over every station, two rooms of tables and
// tickets at every stage of a service.

#include "sim_json.h"

namespace velta::sim {

struct SimStoreIdentity;

bj::object seedSnapshot(const SimStoreIdentity& identity, qint64 nowMs);
QString isoUtc(qint64 ms);

} // namespace velta::sim

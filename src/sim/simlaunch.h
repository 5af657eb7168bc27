#pragma once

#include "simoptions.h"
#include "simulator.h"

namespace sim {

// Creates and starts the links the options name, in the order UDP, pty, serial, TCP, and
// announces each through the simulator's linkStatus(). Throws AppError for a link that
// cannot start; the links started before it stay up.
void startLinks(Simulator &simulator, const SimOptions &options);

} // namespace sim

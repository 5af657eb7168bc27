#pragma once

#include <functional>

// The test sweep's timeline: `passes` ramps of level 0 .. Top, one step per level, run to the
// end inside the call (the window waits, as it always has; a command line has nothing else
// to do meanwhile). A step that throws ends the sweep there, and the error goes on to the
// caller. No pass runs for `passes` of 0 or less.
namespace SweepRunner {

constexpr int Top = 255;

// `from`: where the first pass starts (a window's master already at level 0 sends nothing
// for that step; a recording of it starts at 1).
void run(int passes, const std::function<void(int level)> &step, int from = 0);

} // namespace SweepRunner

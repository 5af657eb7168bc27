/*
 * Calls the sweep's step once per level; only the first pass starts at `from`, later passes at 0.
 */
#include "sweeprunner.h"

namespace SweepRunner {

void run(int passes, const std::function<void(int level)> &step, int from)
{
    for (int pass = 0; pass < passes; ++pass) {
        for (int level = pass == 0 ? from : 0; level <= Top; ++level)
            step(level);
    }
}

} // namespace SweepRunner

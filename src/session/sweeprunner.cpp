#include "sweeprunner.h"

namespace SweepRunner {

void run(int passes, const std::function<void(int level)> &step)
{
    for (int pass = 0; pass < passes; ++pass) {
        for (int level = 0; level <= Top; ++level)
            step(level);
    }
}

} // namespace SweepRunner

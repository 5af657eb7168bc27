#include "descriptorlimit.h"

#include <algorithm>
#include <climits>

#include <sys/resource.h>

namespace {

int asInt(rlim_t value)
{
    return value == RLIM_INFINITY ? INT_MAX : int(std::min<rlim_t>(value, INT_MAX));
}

} // namespace

int raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return descriptorLimit();
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &raised); // kept as it was should the system refuse
    }
    return descriptorLimit();
}

int descriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024; // what the system gives when nobody changed it
    return asInt(limit.rlim_cur);
}

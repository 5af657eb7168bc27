/*
 * Removes the DAC override capabilities from the calling thread's effective set with raw capget
 * and capset calls, then restores the saved effective words in the destructor. Version 3 headers
 * use two data words, and pid 0 names the calling thread.
 */
#include "permissionchecks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

// Both capability numbers are below 32, so both bits live in the first data word.
constexpr unsigned Overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

PermissionChecksEnforced::PermissionChecksEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data)) {
        // Without capability data, checks are enforced anyway for any effective user other than
        // root.
        m_active = geteuid() != 0;
        return;
    }
    // When neither bit is effective, nothing is lifted and active() stays true.
    if (!(data[0].effective & Overrides))
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    data[0].effective &= ~Overrides;
    // The effective words are saved before clearing, so that the destructor puts back exactly what
    // was there.
    m_lifted = setCapabilities(data);
    m_active = m_lifted;
}

PermissionChecksEnforced::~PermissionChecksEnforced()
{
    if (!m_lifted)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data))
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    setCapabilities(data);
}

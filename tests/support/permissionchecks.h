#pragma once

// Root passes every permission check on files, whatever their mode bits say. While one of
// these lives, the calling thread leaves that override (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) out of its effective capabilities, so a folder without write
// permission or a file without read permission refuses root too; it puts them back when it
// goes. For other users the mode bits count anyway and it does nothing.
class PermissionChecksEnforced
{
public:
    PermissionChecksEnforced();
    ~PermissionChecksEnforced();
    PermissionChecksEnforced(const PermissionChecksEnforced &) = delete;
    PermissionChecksEnforced &operator=(const PermissionChecksEnforced &) = delete;

    bool active() const { return m_active; } // false only if the override could not be left

private:
    bool m_active = true;
    bool m_lifted = false;
    unsigned m_effective[2] = {0, 0};
};

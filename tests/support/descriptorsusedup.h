#pragma once

#include <vector>

// While one of these lives, the process has no descriptor left: an open() fails with
// EMFILE. It lowers the soft limit to a few above the descriptors open now and takes the
// rest; it gives them back and restores the limit when it goes.
class DescriptorsUsedUp
{
public:
    DescriptorsUsedUp();
    ~DescriptorsUsedUp();
    DescriptorsUsedUp(const DescriptorsUsedUp &) = delete;
    DescriptorsUsedUp &operator=(const DescriptorsUsedUp &) = delete;

    bool active() const { return m_active; } // false when the limit could not be lowered

    // Gives the descriptors back before it goes.
    void release();

private:
    std::vector<int> m_taken;
    unsigned long long m_softLimit = 0;
    bool m_active = false;
    bool m_lowered = false;
};

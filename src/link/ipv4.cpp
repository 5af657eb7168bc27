/*
 * Checks strictly that text is a dotted IPv4 address by splitting on dots and parsing each part's
 * digits by hand, without the system resolver.
 */
#include "ipv4.h"

#include <QStringList>

bool isDottedIPv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // Empty parts from doubled or edge dots fail here, and three digits cap value at 999, so
        // "256" fails only at the range check.
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

/*
 * Trims by moving two indices inward past blank and control characters, then copies what lies
 * between them.
 */
#include "boxtext.h"

namespace {

bool isBlankOrControl(QChar c)
{
    // Space and every code point below it.
    return c.unicode() <= u' ';
}

} // namespace

QString stripped(const QString &text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && isBlankOrControl(text[first]))
        ++first;
    while (end > first && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(first, end - first);
}

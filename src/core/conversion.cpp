/*
 * Parses decimal and hexadecimal integers by hand, throwing AppError with a shortened quote of the
 * entry on any bad character or value out of range.
 */
#include "conversion.h"

#include <limits>

namespace {

constexpr qsizetype EntryHead = 32;
constexpr qsizetype EntryTail = 16;

[[noreturn]] void notAnInteger(const QString &text)
{
    throw AppError(
        QStringLiteral("''%1'' is not a valid integer value").arg(entryForMessage(text)));
}

} // namespace

QString entryForMessage(const QString &text)
{
    // Texts of up to 49 characters stay whole; longer ones keep their first 32 and last 16 around
    // an ellipsis.
    if (text.size() <= EntryHead + EntryTail + 1)
        return text;
    return text.left(EntryHead) + QChar(0x2026) + text.right(EntryTail);
}

int toInt(const QString &text)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign is no number.
    if (i == text.size())
        notAnInteger(text);
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            notAnInteger(text);
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Stopping at 2^31 keeps the magnitude from overflowing on long digit strings and still
        // admits -2147483648; "2147483648" passes here but fails the maximum check below.
        if (magnitude > qint64(1) << 31)
            notAnInteger(text);
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        notAnInteger(text);
    return int(value);
}

int hexToInt(const QString &text)
{
    // Eight digits fit in a uint; values from 80000000 up wrap to negative ints, so "ffffffff"
    // gives -1.
    if (text.isEmpty() || text.size() > 8)
        notAnInteger(text);
    uint value = 0;
    for (const QChar c : text) {
        // Non-ASCII characters are refused before the narrowing cast, so none can pass as a hex
        // digit.
        const int digit =
            c.unicode() < 128
                ? int(QByteArray("0123456789abcdef").indexOf(char(c.toLower().unicode())))
                : -1;
        if (digit < 0)
            notAnInteger(text);
        value = value * 16 + uint(digit);
    }
    return int(value);
}

/*
 * Renders bytes as upper-case hex text in three layouts: blank-separated, with a blank before and
 * after every byte, and with no separator.
 */
#include "hex.h"

namespace protocol {

QString hexRendering(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString receiveChunkText(const QByteArray &bytes)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    // One leading blank plus three characters per byte fills every slot exactly, so empty input
    // gives " ".
    QString text(bytes.size() * 3 + 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    *out++ = u' ';
    for (char byte : bytes) {
        // Read as unsigned, so byte 0xAB indexes digits 10 and 11 instead of a negative position.
        const auto value = static_cast<unsigned char>(byte);
        *out++ = Digits[value >> 4];
        *out++ = Digits[value & 0xF];
        *out++ = u' ';
    }
    return text;
}

QString compactHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace protocol

#include "hex.h"

namespace protocol {

QString hexRendering(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString receiveChunkText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() * 3 + 1);
    text += u' ';
    for (char byte : bytes) {
        text += QString::fromLatin1(QByteArray(1, byte).toHex().toUpper());
        text += u' ';
    }
    return text;
}

QString compactHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace protocol

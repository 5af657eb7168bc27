/*
 * Turns what arrives on the links into receive-log text. Each datagram or receive error becomes
 * one hex line with the peer's address. Serial bytes are appended as they come: as characters to
 * the text log and as chunk text to the hex log.
 */
#include "receivelines.h"

#include "hex.h"
#include "textlog.h"

namespace ReceiveLines {

QString datagramLine(const QByteArray &data, const QString &peerAddress, quint16 peerPort)
{
    return QStringLiteral("PeerIP %1, PeerPort %2 recv Message : \"%3\"")
        .arg(peerAddress, QString::number(peerPort), protocol::compactHex(data));
}

QString receiveErrorLine(const QString &peerAddress, const QString &message)
{
    return QStringLiteral("PeerIP %1 Error Message : \"%2\"").arg(peerAddress, message);
}

void appendSerialChunk(const QByteArray &bytes, TextLog &textLog, TextLog &hexLog)
{
    // Each byte is one character of code 0-255.
    textLog.appendText(QString::fromLatin1(bytes));
    hexLog.appendText(protocol::receiveChunkText(bytes));
}

} // namespace ReceiveLines

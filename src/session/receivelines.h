#pragma once

#include <QByteArray>
#include <QString>

class TextLog;

// What arrives on the links becomes text in the receive logs; nothing received is
// interpreted beyond that.
namespace ReceiveLines {

// The RX hex log line of one datagram; empty datagrams add nothing.
QString datagramLine(const QByteArray &data, const QString &peerAddress, quint16 peerPort);
// The RX hex log line of a receive error, with the last sender seen.
QString receiveErrorLine(const QString &peerAddress, const QString &message);

// Serial bytes: run-on characters in the text log, run-on chunk text in the hex log.
void appendSerialChunk(const QByteArray &bytes, TextLog &textLog, TextLog &hexLog);

} // namespace ReceiveLines

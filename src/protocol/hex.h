#pragma once

#include <QByteArray>
#include <QString>

namespace protocol {

// "01 00 02 28 E7 03 04": two upper-case digits per byte, single blanks between.
QString hexRendering(const QByteArray &bytes);

// " 01 02 03 ": a blank, then each byte's digits followed by a blank.
QString receiveChunkText(const QByteArray &bytes);

// "010001200104": digits only, no separator.
QString compactHex(const QByteArray &bytes);

} // namespace protocol

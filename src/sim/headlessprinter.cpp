/*
 * Writes frame lines to a stdio stream. printLine encodes a line in the local 8-bit encoding,
 * writes it, then flushes it. HeadlessPrinter prints receptionText() for each reception the
 * simulator emits, and after the first failed write it prints nothing more.
 */
#include "headlessprinter.h"

#include <cerrno>
#include <cstring>

namespace sim {

bool printLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) ==
                         std::size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

void printNews(std::FILE *stream, const QString &text)
{
    printLine(stream, QStringLiteral("kseries-sim: ") + text);
}

HeadlessPrinter::HeadlessPrinter(Simulator &simulator, std::FILE *stream, QObject *parent)
    : QObject(parent), m_stream(stream)
{
    connect(&simulator, &Simulator::received, this, [this](const Reception &reception) {
        if (m_failed || printLine(m_stream, receptionText(reception)))
            return;
        // The flag is set before the signal, so every later reception returns at the first test
        // and the reason is emitted only once.
        m_failed = true;
        Q_EMIT outputFailed(QString::fromLocal8Bit(std::strerror(errno)));
    });
}

} // namespace sim

#include "moc_headlessprinter.cpp"

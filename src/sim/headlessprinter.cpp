#include "headlessprinter.h"

namespace sim {

void printLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printNews(std::FILE *stream, const QString &text)
{
    printLine(stream, QStringLiteral("kseries-sim: ") + text);
}

HeadlessPrinter::HeadlessPrinter(Simulator &simulator, std::FILE *stream, QObject *parent)
    : QObject(parent), m_stream(stream)
{
    connect(&simulator, &Simulator::received, this,
            [this](const Reception &reception) { printLine(m_stream, receptionText(reception)); });
}

} // namespace sim

#include "moc_headlessprinter.cpp"

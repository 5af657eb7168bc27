#include "clioutput.h"

#include "conversion.h"
#include "stopsignals.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// How long a reader may leave a full pipe unread once a stop signal has come.
constexpr int StopGraceMs = 1000;

// Once a stop signal has come, whether `fd` takes bytes within the grace; else errno is set.
bool writableWhileStopping(int fd)
{
    pollfd ready{fd, POLLOUT, 0};
    int result;
    do
        result = ::poll(&ready, 1, StopGraceMs);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        errno = ETIMEDOUT;
    return result > 0;
}

// False with errno set when the bytes could not all be written. A reader that does not read
// would keep a blocked write, and with it the program, from hearing a stop signal: after one,
// a write waits only so long.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (StopSignals::pending() != 0 && !writableWhileStopping(fd))
            return false;
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

QString printable(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString quoted(const QString &text)
{
    return printable(entryForMessage(text));
}

void CliOutput::line(const QString &text)
{
    if (!m_json)
        writeOut((text + u'\n').toLocal8Bit());
}

void CliOutput::event(QJsonObject object)
{
    if (!m_json)
        return;
    if (!object.contains(QLatin1String("time")))
        object.insert(QStringLiteral("time"), now());
    writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void CliOutput::error(const QString &message)
{
    note(message);
    event({{QStringLiteral("event"), QStringLiteral("error")},
           {QStringLiteral("message"), message}});
}

void CliOutput::lineError(const QString &located, int line)
{
    writeErr(located);
    event({{QStringLiteral("event"), QStringLiteral("error")},
           {QStringLiteral("message"), located},
           {QStringLiteral("line"), line}});
}

void CliOutput::note(const QString &message)
{
    writeErr(QStringLiteral("kseries-cli: ") + message);
}

void CliOutput::writeErr(const QString &text)
{
    // Multi-line messages (a failure summary) keep their line ends.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = printable(line);
    writeAll(STDERR_FILENO, (lines.join(u'\n') + u'\n').toLocal8Bit());
}

QString CliOutput::now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

void CliOutput::writeOut(const QByteArray &bytes)
{
    if (!m_outputError.isEmpty())
        return;
    if (!writeAll(STDOUT_FILENO, bytes))
        m_outputError = errno == ETIMEDOUT
                            ? QStringLiteral("full, and not read within %1 ms of the stop signal")
                                  .arg(StopGraceMs)
                            : QString::fromLocal8Bit(std::strerror(errno));
}

#include "textlog.h"

TextLog::TextLog(QObject *parent) : QObject(parent) {}

void TextLog::appendLine(const QString &line)
{
    if (m_lastOpen && m_lines.last().isEmpty())
        m_lines.last() = line; // the log ended with a line break
    else
        m_lines.append(line);
    m_lastOpen = false;
    m_pendingCr = false;
    Q_EMIT lineAppended(line);
}

void TextLog::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' && m_pendingCr && i == 0) {
            // second half of a CR LF split across two chunks
            m_pendingCr = false;
            start = 1;
            continue;
        }
        if (c != u'\r' && c != u'\n')
            continue;
        if (!m_lastOpen)
            m_lines.append(QString());
        m_lines.last().append(QStringView(text).mid(start, i - start));
        m_lastOpen = false;
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    m_pendingCr = text.endsWith(u'\r');
    if (start < text.size()) {
        if (!m_lastOpen) {
            m_lines.append(QString());
            m_lastOpen = true;
        }
        m_lines.last().append(QStringView(text).mid(start));
    } else if (!m_lastOpen) {
        // text ended with a line break: the next text starts a fresh open line
        m_lines.append(QString());
        m_lastOpen = true;
    }
    Q_EMIT textAppended(text);
}

void TextLog::clear()
{
    m_lines.clear();
    m_lastOpen = false;
    m_pendingCr = false;
    Q_EMIT cleared();
}

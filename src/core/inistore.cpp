#include "inistore.h"

#include "conversion.h"
#include "filereplace.h"

#include <QByteArray>
#include <QFile>
#include <optional>

namespace {

const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The whitespace that QByteArray::trimmed() takes off, and so reading does.
bool isTrimmedSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n';
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

std::optional<QString> sectionName(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
}

bool isBlankOrComment(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The position of the '=' of a key line; -1 for any other line.
qsizetype equalsSign(const QByteArray &line)
{
    if (isBlankOrComment(line) || sectionName(line))
        return -1;
    return line.indexOf('=');
}

QString keyName(const QByteArray &line, qsizetype equals)
{
    return QString::fromUtf8(line.left(equals)).trimmed();
}

bool isQuoted(QStringView value)
{
    return value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
}

QString decodeValue(const QByteArray &line, qsizetype equals)
{
    const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

QByteArray encodeValue(const QString &value)
{
    const bool needsQuotes = !value.isEmpty() && (isTrimmedSpace(value.front()) ||
                                                  isTrimmedSpace(value.back()) || isQuoted(value));
    const QByteArray utf8 = value.toUtf8();
    return needsQuotes ? '"' + utf8 + '"' : utf8;
}

struct Line
{
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n" or "\n"; empty only for a last line that has none
};

// The file's bytes as lines, with the look-ups and edits of one read or write.
class IniText
{
public:
    explicit IniText(const QByteArray &bytes);

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QByteArray bytes() const;

private:
    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString &key) const;
    void insertLine(qsizetype index, const QByteArray &text);

    QByteArray m_byteOrderMark;
    QList<Line> m_lines;
    QByteArray m_lineEnd; // for added lines
};

IniText::IniText(const QByteArray &bytes)
{
    qsizetype start = 0;
    if (bytes.startsWith(ByteOrderMark)) {
        m_byteOrderMark = ByteOrderMark;
        start = ByteOrderMark.size();
    }
    while (start < bytes.size()) {
        const qsizetype lineFeed = bytes.indexOf('\n', start);
        if (lineFeed < 0) {
            m_lines.append({bytes.mid(start), QByteArray()});
            break;
        }
        const bool crlf = lineFeed > start && bytes.at(lineFeed - 1) == '\r';
        const qsizetype textEnd = crlf ? lineFeed - 1 : lineFeed;
        m_lines.append({bytes.mid(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = lineFeed + 1;
    }
    m_lineEnd =
        m_lines.isEmpty() || m_lines.first().end.isEmpty() ? QByteArray("\n") : m_lines.first().end;
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(section);
    const qsizetype line = header < 0 ? -1 : findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const QByteArray &text = m_lines.at(line).text;
    return decodeValue(text, equalsSign(text));
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    const QByteArray keyLine = key.toUtf8() + '=' + encodeValue(value);
    const qsizetype header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            insertLine(m_lines.size(), QByteArray());
        insertLine(m_lines.size(), '[' + section.toUtf8() + ']');
        insertLine(m_lines.size(), keyLine);
        return;
    }

    const qsizetype existing = findKey(header, key);
    if (existing >= 0) {
        // The name keeps its spelling and the '=' its spacing; only the value changes.
        QByteArray &text = m_lines[existing].text;
        qsizetype valueStart = equalsSign(text) + 1;
        while (valueStart < text.size() &&
               (text.at(valueStart) == ' ' || text.at(valueStart) == '\t'))
            ++valueStart;
        text = text.left(valueStart) + encodeValue(value);
        return;
    }

    // After the section's last key, so comments and blank lines that close it stay at its end.
    qsizetype lastKey = header;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (equalsSign(m_lines.at(i).text) >= 0)
            lastKey = i;
    }
    insertLine(lastKey + 1, keyLine);
}

QByteArray IniText::bytes() const
{
    QByteArray bytes = m_byteOrderMark;
    for (const Line &line : m_lines)
        bytes += line.text + line.end;
    return bytes;
}

qsizetype IniText::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QString> name = sectionName(m_lines.at(i).text);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype IniText::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i).text))
        ++i;
    return i;
}

qsizetype IniText::findKey(qsizetype header, const QString &key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QByteArray &text = m_lines.at(i).text;
        const qsizetype equals = equalsSign(text);
        if (equals >= 0 && sameName(keyName(text, equals), key))
            return i;
    }
    return -1;
}

void IniText::insertLine(qsizetype index, const QByteArray &text)
{
    if (index > 0 && m_lines.at(index - 1).end.isEmpty())
        m_lines[index - 1].end = m_lineEnd;
    m_lines.insert(index, {text, m_lineEnd});
}

// Names and values that would not read back as written are refused before the file is touched.
void checkStorable(const QString &fileName, const QString &section,
                   const QList<IniStore::KeyValue> &values)
{
    const auto refuse = [&fileName](const QString &what, const QString &name) {
        throw writeError(fileName, QStringLiteral("%1 \"%2\" cannot be stored").arg(what, name));
    };
    if (section.isEmpty() || section != section.trimmed() || hasLineBreak(section) ||
        section.contains(u']'))
        refuse(QStringLiteral("section name"), section);
    for (const IniStore::KeyValue &entry : values) {
        const QString &key = entry.key;
        if (key.isEmpty() || key != key.trimmed() || hasLineBreak(key) || key.contains(u'=') ||
            key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
            refuse(QStringLiteral("key name"), key);
        if (hasLineBreak(entry.value))
            throw writeError(fileName,
                             QStringLiteral("the value of key %1 holds a line break").arg(key));
    }
}

QByteArray readOrEmpty(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the write has to keep: a file that exists but cannot be read must not be replaced.
QByteArray readForWrite(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        throw writeError(fileName, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw writeError(fileName, file.errorString());
    return bytes;
}

} // namespace

IniStore::IniStore(const QString &fileName) : m_fileName(fileName) {}

QString IniStore::read(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    return readSection(section, {key}, defaultValue).constFirst();
}

QStringList IniStore::readSection(const QString &section, const QStringList &keys,
                                  const QString &defaultValue) const
{
    const IniText text(readOrEmpty(m_fileName));
    QStringList values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(text.value(section, key).value_or(defaultValue));
    return values;
}

void IniStore::write(const QString &section, const QString &key, const QString &value)
{
    writeKeys(section, {{key, value}});
}

void IniStore::writeKeys(const QString &section, const QList<KeyValue> &values)
{
    checkStorable(m_fileName, section, values);
    IniText text(readForWrite(m_fileName));
    for (const KeyValue &entry : values)
        text.setValue(section, entry.key, entry.value);
    const QByteArray bytes = text.bytes();

    replaceFile(m_fileName, bytes);
}

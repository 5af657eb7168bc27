/*
 * Maps page numbers to INI sections "PAGE1".. and channels to keys CH1..CH8, and opens a new
 * IniStore on each call. start() reads page 1 and keeps a copy of it. switchTo() saves the
 * editor's levels to the current section and reads the next page in one IniStore call, then makes
 * that page current.
 */
#include "pagestore.h"

#include "inistore.h"

#include <utility>

QString PageStore::sectionOf(int page)
{
    return QStringLiteral("PAGE%1").arg(page);
}

const QStringList &PageStore::channelKeys()
{
    static const QStringList keys{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
    return keys;
}

QString PageStore::defaultLevel()
{
    return QStringLiteral("000");
}

PageStore::PageStore(QString fileName, QObject *parent)
    : QObject(parent), m_fileName(std::move(fileName))
{
}

QStringList PageStore::read(int page) const
{
    return IniStore(m_fileName).readSection(sectionOf(page), channelKeys(), defaultLevel());
}

QStringList PageStore::start()
{
    m_currentPage = noPage();
    // The copy is cleared before the read, so a read that throws leaves no copy, and the first
    // switch will not save page 1.
    m_pageOneAtStart.reset();
    const QStringList levels = read(1);
    m_pageOneAtStart = levels;
    return levels;
}

QStringList PageStore::switchTo(int page, const QStringList &editorLevels)
{
    // Before the first switch, savedSection is PAGE1 only when start() kept a copy and the
    // editor's levels differ from it. Otherwise it stays empty and nothing is written.
    QString savedSection = m_currentPage;
    if (savedSection == noPage())
        savedSection =
            m_pageOneAtStart && editorLevels != *m_pageOneAtStart ? sectionOf(1) : QString();
    QStringList levels;
    if (savedSection.isEmpty()) {
        levels = read(page);
    } else {
        // The eight keys in one replacement of the file: a page is saved whole or not at all.
        QList<IniStore::KeyValue> values;
        // editorLevels must hold at least eight texts; all eight are written as one section.
        for (int i = 0; i < ChannelsPerPage; ++i)
            values.append({channelKeys().at(i), editorLevels.at(i)});
        levels = IniStore(m_fileName)
                     .writeKeysThenReadSection(savedSection, values, sectionOf(page), channelKeys(),
                                               defaultLevel());
    }
    m_currentPage = sectionOf(page);
    m_pageOneAtStart.reset();
    Q_EMIT changed();
    return levels;
}

#include "moc_pagestore.cpp"

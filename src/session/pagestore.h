#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The page store file and the page the "KB-PAGE" editor holds, without a window. The file
// keeps four pages of eight levels, section "PAGE1" .. "PAGE4", keys "CH1" .. "CH8", each the
// text of a level as it was typed; a missing file, section or key reads "000". Every call
// opens the file afresh, so a change made to it meanwhile is seen, and kept by the next write.
class PageStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int PageCount = 4;
    static constexpr int ChannelsPerPage = 8;

    static QString sectionOf(int page); // "PAGE1" .. "PAGE4"
    static const QStringList &channelKeys();
    static QString defaultLevel();                              // "000"
    static QString noPage() { return QStringLiteral("START"); } // no page current

    explicit PageStore(QString fileName, QObject *parent = nullptr);

    QString fileName() const { return m_fileName; }

    // The eight level texts of a page, CH1 first.
    QStringList read(int page) const;

    // The section of the page the editor holds, or noPage().
    QString currentPage() const { return m_currentPage; }

    // No page current, and page 1 read for the editor to start with. Nothing is written, so
    // page 1 of the last run stays as it was. A file that cannot be read throws; page 1 is
    // then never saved by the first switch, as what it holds was not seen.
    QStringList start();

    // The page switch: saves the editor's levels to the current page and reads `page`, which
    // becomes current, from the one reading of the file that the write makes; then changed().
    // While no page is current the levels belong to page 1, and are saved to it only if they
    // differ from what start() read. A failed write or read throws and changes nothing.
    QStringList switchTo(int page, const QStringList &editorLevels);

Q_SIGNALS:
    // After each page switch, for whoever shows the file.
    void changed();

private:
    QString m_fileName;
    QString m_currentPage = noPage();
    // Page 1 as start() read it, until the first switch.
    std::optional<QStringList> m_pageOneAtStart;
};

#pragma once

#include "positionqueue.h"
#include "rowbreaker.h"
#include "textbox.h"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStaticText>
#include <array>
#include <memory>
#include <vector>

class LogFileWriter;
class LogHold;
class LogSearch;
class MessageSink;
class QAction;
class TextLog;

// A read-only box that shows a TextLog. The text of a line flows as one paragraph, wrapped
// only where a row is full and only between characters; with Wrap::AtBlanks a row ends
// after a blank where it has one, so words (the bytes of a hex log) stay whole, and a
// quoted run of hex digits (a datagram's bytes) wider than a row breaks between two bytes.
//
// The box keeps where each row of the whole log starts, worked out as text arrives at a few
// nanoseconds a character, and lays out only the rows on screen, keeping them while they
// stay there. It takes in appends at most once a frame, and while hidden only when it is
// shown again: the rows, the scroll bar and the repaint cost the same however often text
// arrives. A frame that brings new text brings the end of the log into view while the box
// follows; scrolled back by the user it holds still (LogHold). The user's selection is the
// box's own and is never where text is added.
//
// Characters that fonts draw alike or not at all (the control characters, DEL, the C1
// controls, no-break space and soft hyphen) show as their code in a box, "<1B>"; a line break
// inside a line given whole shows as nothing, the line's own end being the break.
//
// With times shown, each line's arrival time stands in a gutter left of its first row.
//
// Every entry of the context menu is also a key while the box (or its find bar) has focus,
// shown in the menu, since screen readers cannot reach the menu: copy, select all, find
// (FindBar) with next and previous, save the log's whole text to a file (with the times when
// they are shown), log what arrives to a file (LogFileWriter), show times, follow.
class LogView : public TextBox
{
    Q_OBJECT
public:
    enum class Wrap
    {
        AtBlanks,
        BetweenCharacters
    };
    Q_ENUM(Wrap)

    explicit LogView(QWidget *parent = nullptr);
    ~LogView() override;

    void showLog(TextLog &log);
    TextLog *log() const { return m_log; }
    void setWrap(Wrap wrap);
    Wrap wrap() const { return m_wrap; }
    // Whether new text brings the end into view (a log) or the view stays where it is (a
    // file's text, read from the top). On by default.
    void setFollowsEnd(bool follows) { m_followsEnd = follows; }
    bool followsEnd() const { return m_followsEnd; }
    void setTimesShown(bool shown);
    bool timesShown() const { return m_timesShown; }
    // Where "Save As..." and "Log to File..." report a failed write; the menu offers them
    // only once it is set.
    void setMessageSink(MessageSink &messages);
    // An entry of the window's own at the end of this box's menu, also one of its actions
    // (so a screen reader can run it).
    void addMenuAction(QAction *action);
    // The log holds received bytes, one a character: its files hold them as received, byte
    // for byte, rather than as UTF-8.
    void setReceivedBytes(bool bytes) { m_receivedBytes = bytes; }

    // The log's whole text as the box shows its lines, each ended as it came, with the
    // times when they are shown. Throws AppError naming the file when it cannot be written,
    // and leaves it as it was.
    void saveTo(const QString &fileName) const;
    // From now on, what the log gains is appended to the file, with its times; a failed
    // write stops it and is reported to the message sink.
    void logToFile(const QString &fileName);
    void stopLogging();
    // The file being logged to; empty when none.
    QString loggingTo() const;

    // Whether new text brings the end into view; see LogHold.
    bool following() const;
    void follow();
    // What a screen reader hears of the box besides its text, and hears again whenever it
    // changes: "Following new lines", or "Holding" with what waits below ("Holding, 3 new
    // lines below"), then ", times shown" while they are.
    QString stateDescription() const;
    // The find bar, made when first opened.
    void openFind();
    FindBar *findBar() const { return m_findBar; }
    // Selects a stretch of the log and brings it into view, as a find does.
    void showHit(qint64 from, qint64 to) override;
    // The first position on screen.
    qint64 firstVisiblePosition() const;
    // The hits on screen that the box marks, as in visibleRows(): (row, first column, end column).
    QList<QList<int>> visibleHits() const;

    // As of the last frame taken in.
    qsizetype rowCount() const { return m_rows.size(); }
    // Text has arrived that the next frame takes in.
    bool framePending() const;
    // The rows on screen, top to bottom, as shown; with times shown each begins with the
    // gutter, a time where a line begins and blanks elsewhere.
    QStringList visibleRows() const;

    // Selected text as shown; the rows of one line join, lines end with a line feed.
    QString selectedText() const override;
    void selectAll();

    // Between log positions and the viewport.
    qint64 positionAt(const QPoint &point) const override;
    QRect positionRect(qint64 position) const; // null when not on screen
    void scrollToPosition(qint64 position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class FrameClock;
    class ScrollBar;
    // Characters of one kind side by side, placed by the box's own widths: Latin-1 as
    // glyphs of the font straight away, anything else laid out by the font system.
    struct Run
    {
        qreal x;
        qreal width; // of a character shown by its code
        bool marked;
        QGlyphRun glyphs;
        QStaticText text; // when the glyphs are not enough
    };
    struct LaidOutRow
    {
        qint64 start = 0;
        qint64 end = 0;
        bool endsLine = false;
        std::vector<qreal> x; // left edge of each character, and the row's right edge
        std::vector<Run> runs;
    };

    void logAppended();
    void logDropped();
    void logCleared();
    void takeIn();
    void rewrap();
    void wrapNewText();
    void updateScrollBar(bool toEnd);
    void announceNewText();
    void announceState();
    void buildActions();
    void updateActions();
    void saveAs();
    void chooseLogFile();
    void placeFindBar();
    const LogSearch *highlighted() const;
    // Finding, for the find bar: through a LogSearch.
    void setFindQuery(const QString &text, Qt::CaseSensitivity sensitivity) override;
    Hit findNextHit(qint64 from) override;
    Hit findPreviousHit(qint64 before) override;
    qint64 findOrigin() const override { return firstVisiblePosition(); }
    qint64 firstPosition() const override;
    qint64 endPosition() const override;
    qint64 hitCount() override;
    bool hitsCounted() const override;
    qint64 hitsBefore(qint64 position) override;
    void updateHitMarks() override;
    void reserveTop(int height) override;
    std::vector<qint64> hitsOnScreen() const;

    qreal advance(char16_t c) const;
    qint64 rowEnd(qsizetype row) const;
    qsizetype rowAt(qint64 position) const;
    int rowsPerPage() const;
    int rowTop(qsizetype row) const;
    int textLeft() const { return Margin + m_gutterWidth; }
    bool startsLine(qsizetype row) const;
    LaidOutRow layOutRow(qsizetype row) const;
    Run makeRun(qreal x, qreal width, bool marked, const QString &text) const;
    void drawRow(QPainter &painter, const LaidOutRow &row, int top) const;
    void drawHits(QPainter &painter, const LaidOutRow &row, int top,
                  const std::vector<qint64> &hits, qsizetype length) const;
    void drawTime(QPainter &painter, qsizetype row, int top) const;

    static constexpr int Margin = 4;

    ScrollBar *m_bar;
    TextLog *m_log = nullptr;
    Wrap m_wrap = Wrap::AtBlanks;
    bool m_followsEnd = true;
    bool m_timesShown = false;
    bool m_receivedBytes = false;
    int m_gutterWidth = 0; // left of the text, while times are shown
    MessageSink *m_messages = nullptr;
    LogHold *m_hold;
    FindBar *m_findBar = nullptr;
    LogSearch *m_search = nullptr; // of the find bar, made with it
    std::unique_ptr<LogFileWriter> m_fileWriter;
    struct Actions
    {
        QAction *copy, *selectAll, *find, *findNext, *findPrevious, *saveAs, *logToFile,
            *stopLogging, *showTimes, *follow;
    } m_actions{};
    QList<QAction *> m_windowActions;

    // Where each row starts; the text before m_wrapped is wrapped, the last row is open.
    PositionQueue m_rows;
    qint64 m_wrapped = 0;
    RowBreaker m_breaker;
    qreal m_wrapWidth = 0;
    std::array<qreal, 256> m_advances{}; // each Latin-1 character as shown
    std::array<quint32, 256> m_glyphs{}; // its glyph, 0 where the font has none
    QRawFont m_rawFont;
    qreal m_ascent = 0;
    int m_rowHeight = 1;

    bool m_textArrived = false;
    bool m_textDropped = false;
    bool m_shiftingRows = false; // the scroll bar follows rows dropped above the screen
    qint64 m_announced = 0;      // text up to here was announced to assistive tools
    QString m_announcedState;    // the stateDescription() they heard last

    mutable QHash<qint64, LaidOutRow> m_laidOut; // rows on screen, by where they start
};

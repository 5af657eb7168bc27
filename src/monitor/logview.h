#pragma once

#include <QAbstractScrollArea>
#include <memory>
#include <vector>

class QTextLayout;
class TextLog;

// A read-only box that shows a TextLog. It keeps no copy of the text: it lays out only the
// pieces of the log that are on screen, when it paints, so an append costs the same however
// much the log holds. Each piece starts a row of its own; long pieces wrap at the box's
// width. Every append brings the end of the log into view. The user's selection is the
// box's own and is never where text is added.
//
// Control characters show as their control pictures (a zero byte as U+2400); a line break
// inside a line given whole shows as nothing, the line's own end being the break.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);
    ~LogView() override;

    void showLog(TextLog &log);

    static QString shownText(const QString &text);

    // The pieces on screen, top to bottom, as shown.
    QStringList visiblePieces() const;
    // Selected text as shown; pieces of one line join, lines end with a line feed.
    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A place in the log: pieces are counted from the first one since the last clear, so a
    // selection stays put when the oldest pieces are dropped.
    struct Position
    {
        qsizetype number = 0;
        int offset = 0;
        bool operator<(const Position &other) const
        {
            return number < other.number || (number == other.number && offset < other.offset);
        }
    };
    struct Placed
    {
        qsizetype index;
        qreal top;
        std::unique_ptr<QTextLayout> layout;
    };

    std::vector<Placed> placePieces() const;
    std::unique_ptr<QTextLayout> layOut(qsizetype index, qreal &height) const;
    Position positionAt(const QPoint &point) const;
    void logAppended();
    void logDropped(qsizetype pieces);
    void logCleared();
    void updatePageStep();

    TextLog *m_log = nullptr;
    qsizetype m_firstNumber = 0; // number of the log's first piece
    Position m_anchor;
    Position m_cursor;
    bool m_selecting = false;
};

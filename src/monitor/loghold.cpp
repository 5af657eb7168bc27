/*
 * Decides whether a log box follows its log's end or holds still, and runs the mark at the foot of
 * the box. Every change of the box's scroll bar value reaches scrolled(). Unless the box has made
 * itself quiet, that change sets following to whether the bar is at its maximum. When holding
 * begins, the log's end is noted; textTakenIn() then counts the lines begun since that point to
 * label the mark. Following again hides the mark.
 */
#include "loghold.h"

#include "textlog.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Lines that began at or after a position.
qsizetype linesFrom(const TextLog &log, qint64 position)
{
    if (position <= log.beginPosition())
        return log.lineCount();
    return log.lineCount() - (log.lineAt(position - 1) + 1);
}

} // namespace

LogHold::LogHold(QAbstractScrollArea &box)
    : QObject(&box), m_box(box), m_mark(new QToolButton(&box))
{
    m_mark->setObjectName(QStringLiteral("followMark"));
    m_mark->setAccessibleName(QStringLiteral("Follow new lines"));
    m_mark->setToolTip(QStringLiteral("Follow new lines (End)"));
    m_mark->setFocusPolicy(Qt::NoFocus); // End does it from the box
    m_mark->setCursor(Qt::ArrowCursor);
    m_mark->hide();
    connect(m_mark, &QToolButton::clicked, this, &LogHold::follow);
    connect(box.verticalScrollBar(), &QScrollBar::valueChanged, this, &LogHold::scrolled);
}

void LogHold::setLog(const TextLog *log)
{
    m_log = log;
    // A log that is newly set is followed from its end, which also hides any mark.
    setFollowing(true);
}

void LogHold::follow()
{
    QScrollBar *bar = m_box.verticalScrollBar();
    bar->setValue(bar->maximum());
    setFollowing(true);
}

void LogHold::scrolled(int value)
{
    // A value at the maximum means the end is on screen, so scrolling back there follows again.
    if (!m_quiet)
        setFollowing(value >= m_box.verticalScrollBar()->maximum());
}

void LogHold::setFollowing(bool following)
{
    // The end is taken only at the switch from following to holding. A repeated hold keeps the
    // first end, and new lines are counted from it.
    if (!following && m_following && m_log)
        m_heldAt = m_log->endPosition();
    // The mark hides on every call that follows, even when the box was already following.
    if (following)
        m_mark->hide();
    if (following == m_following)
        return;
    m_following = following;
    Q_EMIT followingChanged(following);
}

void LogHold::textTakenIn()
{
    // Nothing waits while following, with no log, or when nothing arrived past the end noted at
    // the hold.
    if (m_following || !m_log || m_log->endPosition() <= m_heldAt)
        return;
    const qsizetype lines = linesFrom(*m_log, m_heldAt);
    // A count of 0 means the new text only lengthened the line that was still open when the hold
    // began.
    const QString text = lines == 0   ? QStringLiteral("new text below")
                         : lines == 1 ? QStringLiteral("1 new line below")
                                      : QStringLiteral("%1 new lines below").arg(lines);
    m_mark->setText(QStringLiteral("\u25BC ") + text);
    m_mark->setAccessibleDescription(text);
    // Resized to its new text first, because placeMark() uses the size hint to keep it 2 px inside
    // the viewport's bottom-right corner.
    m_mark->adjustSize();
    placeMark();
    m_mark->show();
    m_mark->raise();
}

QString LogHold::waiting() const
{
    return m_mark->isHidden() ? QString() : m_mark->accessibleDescription();
}

void LogHold::placeMark()
{
    const QRect area = m_box.viewport()->geometry();
    const QSize size = m_mark->sizeHint();
    m_mark->setGeometry(area.right() - size.width() - 2, area.bottom() - size.height() - 2,
                        size.width(), size.height());
}

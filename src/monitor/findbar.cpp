/*
 * Builds the find bar that sits over the top of a scroll-area box and runs every search through
 * the box's FindTarget interface. Typing or toggling match case goes through queryChanged(): it
 * hands the query to the box and finds forward from where the box is. The buttons and Enter step
 * from the hit that is selected. Each find stores the hit in m_hit, asks the box to select and
 * show it and to repaint its marks, then rewrites the status label. place() has to run whenever
 * the bar is shown or hidden, so that the box reserves or frees the strip at its top.
 */
#include "findbar.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Makes a flat, auto-raised tool button. Its text is a glyph, so it also gets an accessible name
// and a tool tip that say what it does.
QToolButton *barButton(QWidget *parent, const QString &name, const QString &text,
                       const QString &accessibleName, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(accessibleName);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The bar is a child of the box, so it draws over the box and is deleted with it. Its buttons are
// made in the initializer list by barButton().
FindBar::FindBar(QAbstractScrollArea &box, FindTarget &target)
    : QWidget(&box), m_box(box), m_target(target), m_text(new QLineEdit(this)),
      m_previous(barButton(this, QStringLiteral("findPrevious"), QStringLiteral("\u25B2"),
                           QStringLiteral("Previous hit"),
                           QStringLiteral("Previous hit (Shift+F3, Shift+Enter)"))),
      m_next(barButton(this, QStringLiteral("findNext"), QStringLiteral("\u25BC"),
                       QStringLiteral("Next hit"), QStringLiteral("Next hit (F3, Enter)"))),
      m_matchCase(barButton(this, QStringLiteral("matchCase"), QStringLiteral("Aa"),
                            QStringLiteral("Match case"), QStringLiteral("Match case"))),
      m_status(new QLabel(this)),
      m_close(barButton(this, QStringLiteral("closeFind"), QStringLiteral("\u2715"),
                        QStringLiteral("Close find bar"), QStringLiteral("Close (Escape)")))
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral("Find in ") + box.accessibleName());
    setAutoFillBackground(true);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setAccessibleName(QStringLiteral("Find in ") + box.accessibleName());
    m_text->setPlaceholderText(QStringLiteral("Find"));
    m_text->setClearButtonEnabled(false);
    m_matchCase->setCheckable(true);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setAccessibleDescription(QStringLiteral("Find result"));
    // The label is kept wide enough for a status such as "99 of 99+", so the stretching text field
    // does not shrink and grow as the count changes.
    m_status->setMinimumWidth(
        m_status->fontMetrics().horizontalAdvance(QStringLiteral("99 of 99+")));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_status);
    layout->addWidget(m_close);
    // Giving the bar focus passes it on to the text field.
    setFocusProxy(m_text);
    // Kept so that showStatus() can put the field's own colour back after tinting it red for "Not
    // found".
    m_base = m_text->palette().color(QPalette::Base);

    // textEdited fires only on the user's edits, not on setText(). That is why open() calls
    // queryChanged() itself after taking the selection.
    connect(m_text, &QLineEdit::textEdited, this, &FindBar::queryChanged);
    connect(m_matchCase, &QToolButton::toggled, this, &FindBar::queryChanged);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    // Stays hidden until open(); until then place() reserves no height.
    hide();
}

FindBar::~FindBar() = default;

void FindBar::open()
{
    const QString selected = m_target.selectedText();
    // A selection that contains a line feed is not taken as the query, because the single-line
    // field could not hold it.
    if (!selected.isEmpty() && !selected.contains(u'\n')) {
        m_text->setText(selected);
        queryChanged();
    }
    show();
    raise();
    // place() runs after show(), since it reserves height only while the bar is visible to the
    // box.
    place();
    m_text->selectAll();
    m_text->setFocus(Qt::ShortcutFocusReason);
}

void FindBar::close()
{
    // Checked before hide(), because hiding moves focus away and the bar could then no longer
    // tell. Focus goes back to the box only if it was in the bar, so closing never takes focus
    // from elsewhere.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    place();
    // The box marks hits only while the bar is shown, so its marks have to be repainted away.
    m_target.updateHitMarks();
    if (hadFocus)
        m_box.setFocus(Qt::OtherFocusReason);
}

void FindBar::place()
{
    // Uses isVisibleTo(&m_box) rather than isVisible(), so the height is still reserved while the
    // box itself is not on screen yet.
    const int height = isVisibleTo(&m_box) ? sizeHint().height() : 0;
    m_target.reserveTop(height);
    if (height > 0) {
        // Above the text, beside the scroll bar.
        const QRect area = m_box.contentsRect();
        // Spans only the viewport's width, so the vertical scroll bar beside it stays uncovered.
        setGeometry(area.left(), area.top(), m_box.viewport()->width(), height);
    }
}

Qt::CaseSensitivity FindBar::caseSensitivity() const
{
    return m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void FindBar::findNext()
{
    find(true, true);
}

void FindBar::findPrevious()
{
    find(false, true);
}

void FindBar::queryChanged()
{
    m_query = m_text->text();
    m_target.setFindQuery(m_query, caseSensitivity());
    // The old hit belongs to the old query, so the status must not show it as "n of N".
    m_hit = {};
    // fromHit is false: if a hit is selected at 40 and the new query also matches at 40, the
    // search starts at 40 itself and keeps that hit instead of skipping it.
    find(true, false);
}

// From the hit shown (the selection), or where the box finds from when there is none.
void FindBar::find(bool forward, bool fromHit)
{
    // An empty query clears "Not found" and the status text, and lets the box drop its marks.
    if (m_query.isEmpty()) {
        m_notFound = false;
        m_target.updateHitMarks();
        showStatus();
        return;
    }
    // Any non-empty selection counts as the current hit. Going forward from a selection at
    // 100..105 searches from 101, so the same hit is not found again. Going backward searches
    // before 100.
    const bool onHit = m_target.selectionEnd() > m_target.selectionStart();
    const qint64 from = onHit ? m_target.selectionStart() : m_target.findOrigin();
    const FindTarget::Hit hit = forward ? m_target.findNextHit(fromHit && onHit ? from + 1 : from)
                                        : m_target.findPreviousHit(from);
    // A start of -1 is FindTarget::Hit's "none".
    m_notFound = hit.start < 0;
    m_hit = hit;
    if (!m_notFound)
        m_target.showHit(hit.start, hit.end);
    m_target.updateHitMarks();
    showStatus();
}

QString FindBar::status() const
{
    return m_status->text();
}

void FindBar::showStatus()
{
    QString text;
    if (m_notFound) {
        text = QStringLiteral("Not found");
    } else if (!m_query.isEmpty()) {
        const qint64 count = m_target.hitCount();
        const bool counted = m_target.hitsCounted();
        // A trailing "+" shows that the box is still counting, as in "12+".
        const QString all = QString::number(count) + (counted ? "" : "+");
        // "n of N" while the hit found is still there and still selected.
        const bool onHit = m_hit.start >= 0 && m_hit.start >= m_target.firstPosition() &&
                           m_target.selectionStart() == m_hit.start &&
                           m_target.selectionEnd() == m_hit.end;
        // The ordinal needs every hit counted. With 4 hits before this one and 12 in all, the
        // status reads "5 of 12"; while counting is still going, it reads "12+ hits".
        if (onHit && counted)
            text = QStringLiteral("%1 of %2").arg(m_target.hitsBefore(m_hit.start) + 1).arg(all);
        else
            text = count == 1 && counted ? QStringLiteral("1 hit") : all + QStringLiteral(" hits");
    }
    m_status->setText(text);
    QPalette palette = m_text->palette();
    // The field turns light red while nothing is found and returns to its own base colour
    // otherwise.
    palette.setColor(QPalette::Base, m_notFound ? QColor(0xFF, 0xD0, 0xD0) : m_base);
    m_text->setPalette(palette);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the button that has the focus, as Space does; Qt's buttons leave it
        // to the bar.
        if (auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            button && isAncestorOf(button) && !(event->modifiers() & ~Qt::KeypadModifier)) {
            button->click();
            return;
        }
        if (event->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

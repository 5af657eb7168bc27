#pragma once

#include "actionsaccessible.h"

class LogView;
class TextLog;

// What a screen reader gets of a log box: its name, and its text through the text
// interface, read from the log itself rather than from a copy. Offsets count from the
// oldest text kept; every line but an open last one ends as it came (LF, CR or CR LF). Control
// characters come as their Unicode control pictures, which a screen reader names, and a
// line break inside a line given whole as a blank.
//
// Its actions are the entries of the box's context menu (ActionsAccessible), whose checked
// ones ("Show Times", "Follow New Lines") its description tells.
class LogViewAccessible : public ActionsAccessible, public QAccessibleTextInterface
{
public:
    explicit LogViewAccessible(LogView *view);

    static QString spokenText(const TextLog &log, qint64 from, qint64 to);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    // The description says how the box follows and shows (LogView::stateDescription()).
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;

    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    LogView *view() const;
    qint64 begin() const;
    // The stretch of the given kind that holds the offset, as offsets; false if none does.
    bool boundsAt(int offset, QAccessible::TextBoundaryType boundaryType, int *start,
                  int *end) const;
    QString textOf(int start, int end, int *startOffset, int *endOffset) const;
};

#pragma once

#include <QAccessibleWidget>

class QAction;

// What a screen reader gets of a widget whose entries sit in a context menu, which screen
// readers cannot reach: the widget's own actions (set focus), then each enabled action of the
// widget by its text without the '&' and the dots ("Save As..." is "Save As"), with its keys.
class ActionsAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    static QString actionName(const QAction *action);

private:
    QAction *actionNamed(const QString &name) const;
};

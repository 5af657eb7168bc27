/*
 * A MessageSink that shows each text in a modal QMessageBox, with the stored caption, over the
 * stored parent.
 */
#pragma once

#include "messagesink.h"

#include <QMessageBox>

// Real modal message boxes, captioned with the program's title.
class QtMessageSink : public MessageSink
{
public:
    explicit QtMessageSink(const QString &caption, QWidget *parent = nullptr)
        : m_caption(caption), m_parent(parent)
    {
    }
    // A null parent leaves the box without an owner window.
    void setParent(QWidget *parent) { m_parent = parent; }

    void showMessage(const QString &text) override;
    void showError(const QString &text) override;

private:
    void show(QMessageBox::Icon icon, const QString &text);

    QString m_caption;
    QWidget *m_parent;
};

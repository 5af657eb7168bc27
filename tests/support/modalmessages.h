#pragma once

#include "qtmessagesink.h"

#include <QStringList>

// The program's real modal boxes, each running its nested event loop until a timer closes
// it, and counted. Past a limit it stops opening boxes, so that a runaway ends.
class ModalMessages : public MessageSink
{
public:
    explicit ModalMessages(int holdMs = 1000, int maxBoxes = 4);

    void showMessage(const QString &text) override;
    void showError(const QString &text) override;

    QStringList shown; // every box asked for, in order

private:
    bool admit(const QString &text);

    int m_holdMs;
    int m_maxBoxes;
    QtMessageSink m_boxes;
};

#pragma once

#include "messagesink.h"

#include <QStringList>
#include <QVector>

// Message boxes recorded instead of shown.
class RecordingMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override { messages.append(text); }
    void showError(const QString &text) override { errors.append(text); }
    void clear()
    {
        messages.clear();
        errors.clear();
    }

    QStringList messages; // plain boxes
    QStringList errors;   // error boxes
};

// Pauses recorded instead of slept.
class RecordingPauses
{
public:
    auto function()
    {
        return [this](int milliseconds) { pauses.append(milliseconds); };
    }
    QVector<int> pauses;
};

#pragma once

#include "messagesink.h"

#include <QSize>
#include <QStringList>
#include <QVector>
#include <functional>

class QMessageBox;

// Message boxes recorded instead of shown. With `modal` on, each box is recorded and also
// shown for real by the program's own sink: it runs its own modal event loop until
// `whileOpen` has run and "OK" is clicked through the box's window.
class RecordingMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    void clear()
    {
        messages.clear();
        errors.clear();
        boxSizes.clear();
    }

    QStringList messages; // plain boxes
    QStringList errors;   // error boxes

    bool modal = false;
    std::function<void(QMessageBox *)> whileOpen; // runs inside the box's own event loop
    QVector<QSize> boxSizes;                      // of the boxes shown for real, in order

private:
    void showForReal(bool error, const QString &text);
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

#pragma once

#include <QString>
#include <functional>

// Where the program's message boxes go. The application shows real boxes; tests record them.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString &text) = 0; // plain box, no icon, OK
    virtual void showError(const QString &text) = 0;   // error box
};

// Runs one event handler: an error it raises ends it and is shown in the error box,
// and the program carries on. Nothing is rolled back.
void runGuarded(MessageSink &messages, const std::function<void()> &handler);

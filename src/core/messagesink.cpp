/*
 * Runs a handler and turns an AppError or a std::exception it throws into an error box.
 */
#include "messagesink.h"

#include "conversion.h"

void runGuarded(MessageSink &messages, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const AppError &error) {
        messages.showError(error.message());
    } catch (const std::exception &error) {
        messages.showError(QString::fromLocal8Bit(error.what()));
    }
}

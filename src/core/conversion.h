#pragma once

#include <QString>
#include <stdexcept>

// An error raised by a handler; its message is what the user sees in the error box.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A user's entry as quoted in a message. A long one is cut in the middle ("127.0.0.1…0.0.1")
// so that the message box stays narrow enough to read.
QString entryForMessage(const QString &text);

// The one text-to-integer conversion: optional sign, decimal digits, 32-bit range.
// Anything else throws AppError("''text'' is not a valid integer value").
int toInt(const QString &text);

// Hexadecimal digits (either case), no prefix, 32-bit range; same error as toInt.
int hexToInt(const QString &text);

#pragma once

#include <QJsonObject>
#include <QString>

// What kseries-cli prints. Standard output carries the results: TX log lines and replies as
// text, or with --json one JSON object a line. Standard error carries errors and notes, with
// control characters shown as \xNN so a stray byte in an argument cannot reach the terminal.
//
// Each line goes out whole with write(2). Once a write to standard output fails (a closed
// pipe, a full disk) printing there stops; the sends go on, and the failure is reported once
// at the end (outputError()), so the exit status can say the output is incomplete.
class CliOutput
{
public:
    explicit CliOutput(bool json = false) : m_json(json) {}

    bool json() const { return m_json; }

    // A line of the text output; nothing in JSON mode.
    void line(const QString &text);
    // One JSON object a line; nothing in text mode. "time" is added when missing.
    void event(QJsonObject object);
    // "kseries-cli: message" on standard error; in JSON mode an "error" event too.
    void error(const QString &message);
    // An error of a script's line: "FILE:LINE: message" on standard error, as compilers
    // name a place; in JSON mode an "error" event with the line.
    void lineError(const QString &located, int line);
    // "kseries-cli: message" on standard error only.
    void note(const QString &message);

    // Why standard output stopped taking lines; empty while it takes them.
    QString outputError() const { return m_outputError; }

    // The time of an event: ISO 8601, UTC, milliseconds.
    static QString now();

private:
    void writeOut(const QByteArray &bytes);
    static void writeErr(const QString &text);

    bool m_json;
    QString m_outputError;
};

// A value from the command line as a message quotes it: long ones cut in the middle,
// control characters as \xNN.
QString quoted(const QString &text);

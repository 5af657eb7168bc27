#pragma once

#include "simulator.h"

#include <QObject>
#include <cstdio>

namespace sim {

// The face for scripts and tests: one line per frame and per decode error, in
// receptionText() wording (the window's log without the link column), each flushed at once
// so that a reader sees it as it happens. Link news goes elsewhere (printNews to standard
// error), so that this stream holds frames only. A line that cannot be written (a full disk)
// ends the printing: outputFailed() says why, once.
class HeadlessPrinter : public QObject
{
    Q_OBJECT
public:
    HeadlessPrinter(Simulator &simulator, std::FILE *stream, QObject *parent = nullptr);

Q_SIGNALS:
    void outputFailed(const QString &reason);

private:
    std::FILE *m_stream;
    bool m_failed = false;
};

// One line, flushed; false with errno set when it did not all go out.
bool printLine(std::FILE *stream, const QString &line);
// "kseries-sim: <text>" on the stream.
void printNews(std::FILE *stream, const QString &text);

} // namespace sim

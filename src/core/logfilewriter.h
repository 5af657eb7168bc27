#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <thread>

class TextLog;

// Appends what a TextLog gains to a file as it arrives, each line with its time: the file
// grows as a save with times would read, from the line that was arriving when the logging
// began. An existing file is added to, never emptied.
//
// A thread of its own opens and writes the file, so a slow or stalled disk never holds up
// the log, the window or the input: the text is taken as each append ends and handed to
// that thread every 250 ms, or sooner once a megabyte waits, so a kill loses at most the
// last quarter of a second. A failed open or write (a full disk, a file removed, a disk that
// has fallen 64 MiB behind) ends the logging: failed() names the file and the reason.
class LogFileWriter : public QObject
{
    Q_OBJECT
public:
    enum class Encoding
    {
        Utf8,
        Bytes // one byte a character: a log of received bytes, written as received
    };
    static constexpr int HandOverMs = 250;
    static constexpr qsizetype MaxBehind = qsizetype(64) * 1024 * 1024;

    LogFileWriter(const TextLog &log, const QString &fileName, Encoding encoding,
                  QObject *parent = nullptr);
    // Hands over what is left and waits, at most `FinishWaitMs`, until it is written; a
    // stalled disk gets the rest when it wakes, if the program still runs.
    ~LogFileWriter() override;
    static constexpr int FinishWaitMs = 2000;

    QString fileName() const { return m_fileName; }
    bool hasFailed() const { return m_failed; }

Q_SIGNALS:
    // The logging has stopped; the message names the file and the reason.
    void failed(const QString &message);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    void take();
    void handOver();
    void fail(const QString &message);

    const TextLog &m_log;
    QString m_fileName;
    Encoding m_encoding;
    qint64 m_written = 0; // the log's text before this position has been taken
    bool m_begun = false; // some of the log's text has been taken
    QByteArray m_pending;
    QTimer m_handOver;
    bool m_failed = false;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

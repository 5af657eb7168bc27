#pragma once

#include "framesender.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <functional>

// Writes what the window sends as a kseries-cli script: each send becomes the command line
// that sends the same bytes (level, master, send, onoff, comform, ip, text-level), a blink or
// chase that ran as a kseries-cli command runs becomes that command, so does the test sweep,
// a page download becomes
// `pages` with the values it sent in a page file beside the script, and anything else `raw`.
// A line is written whole and flushed as soon as its send is known; a pause of 200 ms or more
// between two sends becomes a `wait`. A write that fails stops the recording, and what was
// written stays a script up to its last whole line.
class ScriptRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int ShortestWaitMs = 200;

    // Milliseconds on a steady clock; the real one unless set (tests).
    using Clock = std::function<qint64()>;

    explicit ScriptRecorder(QObject *parent = nullptr);
    ~ScriptRecorder() override;

    // Replaces the file with the header, `header` lines as comments, and opens it for the
    // sends. Throws AppError naming the file when it cannot be written; the file is then as
    // it was.
    void start(const QString &fileName, const QStringList &header);
    // Writes what is held back (a sequence under way) and closes the file.
    void stop();
    bool isRecording() const { return m_file.isOpen(); }
    QString fileName() const { return m_fileName; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // A send the sender made.
    void recordSend(const FrameGroup &group, SendKind kind);
    // The test sequences say when they start and stop, and with what.
    void blinkStarted(int hold1, int hold2, int repeat);
    void chaseStarted(int interval);
    void sweepStarted();
    void sequenceStopped();

Q_SIGNALS:
    void recordingChanged(bool recording);
    // A write failed: the recording has stopped; the message names the file and the reason.
    void failed(const QString &message);

private:
    struct Sent
    {
        FrameGroup group;
        SendKind kind;
        qint64 at;
    };
    enum class Held
    {
        Nothing,
        Blink,
        Chase,
        Sweep,
        Pages,
    };

    void hold(Held what, qint64 startedAt);
    void release(); // writes what is held, as one command if it is one, or send by send
    bool releaseBlink();
    bool releaseChase();
    bool releaseSweep();
    bool releasePages();
    void writeSend(const Sent &sent);
    void writeCommand(const QString &command, qint64 at);
    void writeLine(const QString &line);
    qint64 now() const;

    QFile m_file;
    QString m_fileName;
    Clock m_clock;
    QElapsedTimer m_steady;
    qint64 m_lastAt = -1; // the time of the last command written
    int m_pageFiles = 0;

    Held m_held = Held::Nothing;
    qint64 m_heldSince = 0;
    QVector<Sent> m_heldSends;
    int m_hold1 = 0;
    int m_hold2 = 0;
    int m_repeat = 0;
    int m_interval = 0;
};

class Session;

// The header of a recording made on the session's link: when and by which version, the link
// (serial port and settings, or the UDP targets), and the kseries-cli command line that
// replays `fileName` on that same link.
QStringList recordingHeader(Session &session, const QString &fileName);

// The kseries-cli words of one send, or empty when no command but `raw` sends exactly its
// bytes. Each command is checked by building its frames again.
QStringList commandOfSend(const FrameGroup &group, SendKind kind);

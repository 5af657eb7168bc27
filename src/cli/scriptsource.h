#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// An input file of kseries-cli: a regular file, a pipe, or "-" for standard input. Anything
// else (a device such as /dev/zero, a directory) is refused when it is opened, and every line
// is held to MaxLine, so an endless input costs no memory.
class InputFile
{
public:
    static constexpr qsizetype MaxLine = qsizetype(1) << 20;

    // Throws AppError naming the file ("--targets: /dev/zero: not a regular file or a pipe").
    InputFile(const QString &option, const QString &fileName);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    int fd() const { return m_fd; }
    bool isRegular() const { return m_regular; }
    QString fileName() const { return m_fileName; }

    // The whole file, at most maxTotal bytes; reads until its end, waiting on a pipe.
    // Throws AppError when the file is longer or cannot be read.
    QByteArray readAll(qsizetype maxTotal);

private:
    QString m_option;
    QString m_fileName;
    int m_fd = -1;
    bool m_owned = false;
    bool m_regular = false;
};

// The lines of a script as they arrive: each is handed on as soon as it is whole, so a
// harness can drive one process through a pipe, one command at a time. Reads only when a
// line is asked for; a pipe is read from the event loop, never blocking it.
class ScriptSource : public QObject
{
    Q_OBJECT
public:
    // Throws AppError as InputFile does.
    explicit ScriptSource(const QString &fileName, QObject *parent = nullptr);
    ~ScriptSource() override;

    QString fileName() const { return m_input.fileName(); }
    int lineNumber() const { return m_lineNumber; }

    // Asks for the next line. One of the signals follows, from the event loop.
    void requestLine();

Q_SIGNALS:
    void lineReady(int number, const QString &line);
    void finished();
    void failed(const QString &message);

private:
    void readSome();
    // Emits what the buffer holds for the request; false while the line is not whole yet.
    bool answer();

    InputFile m_input;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
    int m_lineNumber = 0;
    bool m_ended = false;
    bool m_wanted = false;
    QString m_readError;
};

/*
 * Copies a TextLog into a file, from the line arriving at construction onwards, with times,
 * encoded as Latin-1 (Encoding::Bytes) or UTF-8. On the object's thread, take() gathers new text
 * into a pending buffer, and handOver() moves it, on a timer or once a MiB has gathered, into a
 * queue. That queue is shared under a mutex with a thread that appends it to the file. The shared
 * state is held by a shared_ptr, so it outlives the writer if the thread is detached. The first
 * error from either side stops logging, reported once through failed().
 */
#include "logfilewriter.h"

#include "textlog.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pending text of this size or more is handed over at once, without waiting for the timer.
constexpr qsizetype HandOverBytes = 1024 * 1024;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

struct LogFileWriter::Shared
{
    QByteArray path;
    std::mutex mutex;
    std::condition_variable wake;     // work to do, or the end
    std::condition_variable finished; // the thread is done
    std::deque<QByteArray> queue;
    // Bytes handed over but not yet written; handOver() keeps this plus the new bytes from passing
    // MaxBehind.
    qint64 queued = 0;
    // Set by the destructor, or when the queue overflows; the thread then ends once the queue is
    // empty.
    bool finish = false;
    // Set by the thread as its last step, under the mutex; the destructor waits for it.
    bool done = false;
    QString error; // why the writing stopped
};

LogFileWriter::LogFileWriter(const TextLog &log, const QString &fileName, Encoding encoding,
                             QObject *parent)
    : QObject(parent), m_log(log), m_fileName(fileName), m_encoding(encoding),
      m_shared(std::make_shared<Shared>())
{
    // From the start of the line arriving now, so that it too has its time.
    m_written = log.lastLineOpen() ? log.lineStart(log.lineCount() - 1) : log.endPosition();
    m_shared->path = QFile::encodeName(fileName);
    m_thread = std::thread(&LogFileWriter::run, m_shared);

    connect(&log, &TextLog::appended, this, &LogFileWriter::take);
    connect(&log, &TextLog::cleared, this, [this] {
        // After a clear the log starts again at 0 with a whole line, so take() must not skip a
        // partial one.
        m_written = 0;
        m_begun = true;
    });
    connect(&m_handOver, &QTimer::timeout, this, &LogFileWriter::handOver);
    m_handOver.start(HandOverMs);
}

LogFileWriter::~LogFileWriter()
{
    if (!m_failed) {
        take();
        handOver();
    }
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->finish = true;
    m_shared->wake.notify_one();
    // Waits at most FinishWaitMs for the thread to finish, so a stalled disk cannot hang
    // destruction.
    const bool done = m_shared->finished.wait_for(lock, std::chrono::milliseconds(FinishWaitMs),
                                                  [this] { return m_shared->done; });
    lock.unlock();
    if (done)
        m_thread.join();
    else
        m_thread.detach(); // the shared state lives on with it
}

void LogFileWriter::take()
{
    if (m_failed)
        return;
    if (!m_begun && m_written < m_log.endPosition()) {
        // The LF of a CR LF whose CR had ended the last line belongs to that line: the file
        // begins with the next one, as the box shows it.
        const qsizetype line = m_log.lineAt(std::max(m_written, m_log.beginPosition()));
        if (m_log.lineStart(line) < m_written)
            m_written = m_log.lineNext(line);
        m_begun = true;
    }
    // Everything from m_written to the end is taken; moving m_written to the end keeps any text
    // from being taken twice.
    const QString text = m_log.fileText(m_written, TextLog::Times::With);
    m_written = m_log.endPosition();
    m_pending += m_encoding == Encoding::Bytes ? text.toLatin1() : text.toUtf8();
    if (m_pending.size() >= HandOverBytes)
        handOver();
}

void LogFileWriter::handOver()
{
    QString error;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        error = m_shared->error;
        if (error.isEmpty() && !m_pending.isEmpty()) {
            // If the disk has fallen so far behind that this would pass MaxBehind, the queue is
            // dropped and the thread told to finish, rather than letting memory grow.
            if (m_shared->queued + m_pending.size() > MaxBehind) {
                error = QStringLiteral("the disk has fallen %1 MiB behind")
                            .arg(MaxBehind / (1024 * 1024));
                m_shared->finish = true;
                m_shared->queue.clear();
            } else {
                m_shared->queued += m_pending.size();
                m_shared->queue.push_back(std::exchange(m_pending, QByteArray()));
            }
            m_shared->wake.notify_one();
        }
    }
    // fail() runs outside the lock, since the slots connected to failed() may run anything.
    if (!error.isEmpty())
        fail(QStringLiteral("Cannot write \"%1\": %2. Logging to it has stopped.")
                 .arg(m_fileName, error));
}

void LogFileWriter::fail(const QString &message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_pending.clear();
    m_handOver.stop();
    Q_EMIT failed(message);
}

// The writing thread: opens the file, writes what it is handed in order, and checks after
// each write that the file is still there.
void LogFileWriter::run(std::shared_ptr<Shared> shared)
{
    const auto stop = [&shared](const QString &error) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->error = error;
        shared->queue.clear();
        shared->done = true;
        shared->finished.notify_all();
    };
    // With O_APPEND each write goes to the current end of the file, even if another process
    // appends too.
    const int fd = ::open(shared->path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return stop(reason(errno));
    for (;;) {
        std::deque<QByteArray> batch;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->finish || !shared->queue.empty(); });
            if (shared->queue.empty())
                break; // finished, all written
            // The whole queue is taken at once, so the disk is written without the lock and
            // handOver() never waits on it.
            batch.swap(shared->queue);
        }
        for (const QByteArray &bytes : batch) {
            for (qsizetype at = 0; at < bytes.size();) {
                const ssize_t written = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0) {
                    // A write of 0 bytes is taken as a full disk, so the loop cannot spin.
                    const int error = written < 0 ? errno : ENOSPC;
                    ::close(fd);
                    return stop(reason(error));
                }
                at += written;
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->queued -= bytes.size();
        }
        struct stat status = {};
        // No links left means the file was removed while open; further writes would reach no
        // visible file.
        if (::fstat(fd, &status) == 0 && status.st_nlink == 0) {
            ::close(fd);
            return stop(QStringLiteral("the file was removed"));
        }
    }
    const bool closed = ::close(fd) == 0;
    // errno is saved before the lock is taken, which could change it.
    const int closeError = errno;
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!closed)
        shared->error = reason(closeError);
    shared->done = true;
    shared->finished.notify_all();
}

#include "moc_logfilewriter.cpp"

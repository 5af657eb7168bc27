#include "filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#include <io.h>
#endif

namespace {

QString displayPath(const QString &fileName)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
}

#ifdef Q_OS_UNIX

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The text of the link `path`, or a null text when it is no link.
QString linkText(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return {};
    QByteArray text(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    const ssize_t size = ::readlink(encoded.constData(), text.data(), size_t(text.size()));
    if (size < 0)
        return {};
    text.truncate(size);
    return QFile::decodeName(text);
}

// The file a write replaces: for a link, the file it leads to, so the link stays. A link
// whose file is missing leads to the file to create, if its folder is there; one whose folder
// is missing, or that leads round in a circle, is refused.
QString replacedFile(const QString &fileName)
{
    QString path = fileName;
    QString firstLink;
    for (int depth = 0; depth < 40; ++depth) {
        const QString text = linkText(path);
        if (text.isNull()) {
            if (!firstLink.isNull() && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
                throw writeError(fileName,
                                 QStringLiteral("it is a link to \"%1\", which leads nowhere: no "
                                                "folder \"%2\"")
                                     .arg(firstLink, displayPath(QFileInfo(path).absolutePath())));
            return path;
        }
        if (firstLink.isNull())
            firstLink = text;
        path = QDir::cleanPath(QFileInfo(path).dir().filePath(text));
    }
    throw writeError(fileName, systemReason(ELOOP));
}

// A name beside `path` that `create` takes, trying random ones while they are taken. `create`
// returns false and leaves errno set when it fails.
template <typename Create> QByteArray takeFreeName(const QByteArray &path, Create create)
{
    for (int attempt = 0;; ++attempt) {
        const QByteArray name =
            path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (create(name))
            return name;
        if (errno != EEXIST || attempt == 100)
            return QByteArray();
    }
}

// The new contents of a file, in a file beside it until they replace it. Where the file system
// has unnamed temporary files it gets a name only once it is complete and synced, so a kill
// before leaves nothing behind. Any failure throws, and the temporary file goes.
class ReplacementFile final : public FileOutput
{
public:
    explicit ReplacementFile(const QString &fileName);
    ~ReplacementFile();
    Q_DISABLE_COPY_MOVE(ReplacementFile)

    // Every byte goes to the file system: a write that stops short is a failure.
    void write(const char *data, qsizetype size) override;
    void copyFrom(int fd, qint64 offset, qint64 size) override;
    void takeOwnerAndModeOf(const struct stat &original);
    // Synced, then renamed over the file.
    void replace();

private:
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(const QString &reason) const;
    void copyThroughBuffer(int fd, qint64 offset, qint64 size);
    void wrote(qint64 size);

    QString m_fileName;
    QByteArray m_path;
    QByteArray m_temporaryPath; // empty while the file has no name
    int m_fd = -1;
    bool m_copyRange = true; // the system copies between these files
    qint64 m_written = 0;
    qint64 m_flushStarted = 0; // the disk is writing the bytes before this
};

// Bytes handed to the disk while more follow, so the sync at the end finds little left.
constexpr qint64 FlushStep = 8 << 20;

ReplacementFile::ReplacementFile(const QString &fileName)
    : m_fileName(fileName), m_path(QFile::encodeName(fileName))
{
#ifdef O_TMPFILE
    const QByteArray directory = QFile::encodeName(QFileInfo(fileName).absolutePath());
    m_fd = ::open(directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        fail(errno);
#endif
    m_temporaryPath = takeFreeName(m_path, [this](const QByteArray &name) {
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return m_fd >= 0;
    });
    if (m_fd < 0)
        fail(errno);
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporaryPath.isEmpty())
        ::unlink(m_temporaryPath.constData());
}

void ReplacementFile::write(const char *data, qsizetype size)
{
    qsizetype left = size;
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
    wrote(size);
}

void ReplacementFile::copyFrom(int fd, qint64 offset, qint64 size)
{
    while (size > 0 && m_copyRange) {
        loff_t from = offset;
        const ssize_t copied =
            ::copy_file_range(fd, &from, m_fd, nullptr, size_t(std::min(size, FlushStep)), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            m_copyRange = false; // file systems that cannot: the bytes come through here
            break;
        }
        if (copied < 0)
            fail(errno);
        if (copied == 0)
            fail(QStringLiteral("it was cut short while it was written"));
        offset += copied;
        size -= copied;
        wrote(copied);
    }
    if (size > 0)
        copyThroughBuffer(fd, offset, size);
}

void ReplacementFile::copyThroughBuffer(int fd, qint64 offset, qint64 size)
{
    static thread_local std::vector<char> buffer(1 << 20);
    while (size > 0) {
        const ssize_t got =
            ::pread(fd, buffer.data(), size_t(std::min<qint64>(size, qint64(buffer.size()))),
                    off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno);
        if (got == 0)
            fail(QStringLiteral("it was cut short while it was written"));
        write(buffer.data(), got);
        offset += got;
        size -= got;
    }
}

void ReplacementFile::wrote(qint64 size)
{
    m_written += size;
    if (m_written - m_flushStarted < FlushStep)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    // Errors show again at the sync, which is checked.
    ::sync_file_range(m_fd, m_flushStarted, m_written - m_flushStarted, SYNC_FILE_RANGE_WRITE);
#endif
    m_flushStarted = m_written;
}

void ReplacementFile::takeOwnerAndModeOf(const struct stat &original)
{
    // Written by root, the file stays its owner's. Anyone else cannot give a file away, and
    // the file becomes theirs.
    if (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(m_fd, original.st_uid, original.st_gid);
    }
    if (::fchmod(m_fd, original.st_mode & 07777) != 0)
        fail(errno);
}

void ReplacementFile::replace()
{
    if (::fsync(m_fd) != 0)
        fail(errno);
    if (m_temporaryPath.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        m_temporaryPath = takeFreeName(m_path, [&self](const QByteArray &name) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                            AT_SYMLINK_FOLLOW) == 0;
        });
        if (m_temporaryPath.isEmpty())
            fail(errno);
    }
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(m_temporaryPath.constData(), m_path.constData()) != 0)
        fail(errno);
    m_temporaryPath.clear();

    // The renamed file survives a power loss only once its directory entry is on disk too.
    // The file is in place by then, so a failure here is not reported.
    const QByteArray directory = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
    const int directoryFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
}

void ReplacementFile::fail(int error) const
{
    throw writeError(m_fileName, systemReason(error));
}

void ReplacementFile::fail(const QString &reason) const
{
    throw writeError(m_fileName, reason);
}

#else

// The file a write replaces: for a link, the file it leads to, so the link stays.
QString replacedFile(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

#endif

} // namespace

namespace {

// Closes still going on: a write waits for them, so the blocks they free are free for it.
struct BackgroundCloses
{
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
};

// Never destroyed: a close may still be going on while the program ends.
BackgroundCloses &backgroundCloses()
{
    static auto *closes = new BackgroundCloses;
    return *closes;
}

void waitForBackgroundCloses()
{
    BackgroundCloses &closes = backgroundCloses();
    std::unique_lock<std::mutex> lock(closes.mutex);
    closes.done.wait(lock, [&closes] { return closes.pending == 0; });
}

} // namespace

AppError writeError(const QString &fileName, const QString &reason)
{
    return AppError(QStringLiteral("Cannot write \"%1\": %2").arg(displayPath(fileName), reason));
}

AppError readError(const QString &fileName, const QString &reason)
{
    return AppError(QStringLiteral("Cannot read \"%1\": %2").arg(displayPath(fileName), reason));
}

#ifdef Q_OS_UNIX

void replaceFileFrom(const QString &fileName, const std::function<void(FileOutput &)> &contents)
{
    waitForBackgroundCloses();
    const QString target = replacedFile(fileName);
    const QByteArray path = QFile::encodeName(target);
    struct stat original;
    const bool exists = ::stat(path.constData(), &original) == 0;
    if (!exists && errno != ENOENT)
        throw writeError(fileName, systemReason(errno));
    // A device, a pipe or a folder is not a file to replace: renamed over, a link to /dev/null
    // would have left a plain file in its place.
    if (exists && !S_ISREG(original.st_mode))
        throw writeError(fileName, QStringLiteral("\"%1\" is not a regular file")
                                       .arg(displayPath(target)));
    // A read-only file is not replaced, though its directory would allow it; root writes any,
    // and a file keeps its mode.
    if (exists && ::access(path.constData(), W_OK) != 0)
        throw writeError(fileName, systemReason(errno));

    ReplacementFile file(target);
    contents(file);
    if (exists)
        file.takeOwnerAndModeOf(original);
    file.replace();
}

#else

void replaceFileFrom(const QString &fileName, const std::function<void(FileOutput &)> &contents)
{
    class Output final : public FileOutput
    {
    public:
        explicit Output(const QString &fileName)
            : m_fileName(fileName), m_file(replacedFile(fileName))
        {
            // Unbuffered, so a write that stops short shows in its count.
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                throw writeError(fileName, m_file.errorString());
        }
        void write(const char *data, qsizetype size) override
        {
            if (m_file.write(data, size) != size)
                throw writeError(m_fileName, m_file.errorString());
        }
        void copyFrom(int fd, qint64 offset, qint64 size) override
        {
            QFile source;
            if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
                !source.seek(offset))
                throw writeError(m_fileName, source.errorString());
            while (size > 0) {
                const QByteArray piece = source.read(std::min<qint64>(size, 1 << 20));
                if (piece.isEmpty())
                    throw writeError(m_fileName,
                                     QStringLiteral("it was cut short while it was written"));
                write(piece.constData(), piece.size());
                size -= piece.size();
            }
        }
        void commit()
        {
            if (!m_file.commit())
                throw writeError(m_fileName, m_file.errorString());
        }

    private:
        QString m_fileName;
        QSaveFile m_file;
    };
    waitForBackgroundCloses();
    Output file(fileName);
    contents(file);
    file.commit();
}

#endif

void replaceFile(const QString &fileName, const std::function<void(const FileWrite &)> &contents)
{
    replaceFileFrom(fileName, [&contents](FileOutput &file) {
        contents([&file](const char *data, qsizetype size) { file.write(data, size); });
    });
}

void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    replaceFile(fileName,
                [&bytes](const FileWrite &write) { write(bytes.constData(), bytes.size()); });
}

void closeInBackground(int fd)
{
    if (fd < 0)
        return;
    BackgroundCloses &closes = backgroundCloses();
    {
        const std::lock_guard<std::mutex> lock(closes.mutex);
        ++closes.pending;
    }
    std::thread([fd, &closes] {
#ifdef Q_OS_UNIX
        ::close(fd);
#else
        ::_close(fd);
#endif
        const std::lock_guard<std::mutex> lock(closes.mutex);
        --closes.pending;
        closes.done.notify_all();
    }).detach();
}

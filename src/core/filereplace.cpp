#include "filereplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString displayPath(const QString &fileName)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
}

// The renamed file survives a power loss only once its directory entry is on disk too.
// The write itself has happened by then, so a failure here is not reported.
void syncDirectoryOf(const QString &fileName)
{
#ifdef Q_OS_UNIX
    const QByteArray directory = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(fileName);
#endif
}

} // namespace

AppError writeError(const QString &fileName, const QString &reason)
{
    return AppError(QStringLiteral("Cannot write \"%1\": %2").arg(displayPath(fileName), reason));
}

void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile writes a temporary file in the same directory, syncs it on commit and renames
    // it over the file; on any failure it removes the temporary file and the file stays.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw writeError(fileName, file.errorString());
    syncDirectoryOf(fileName);
}

#pragma once

#include "conversion.h"

#include <QByteArray>
#include <QString>
#include <functional>

// "Cannot write "<absolute path>": <reason>", the error of every failed file write.
AppError writeError(const QString &fileName, const QString &reason);
// "Cannot read "<absolute path>": <reason>", the error of a file there that cannot be read.
AppError readError(const QString &fileName, const QString &reason);

// Replaces the file's whole contents at once: the bytes go to a temporary file beside it,
// which is synced and then renamed over it, so a crash, a kill or a full disk leaves either
// the old file or the new one, never part of one. Every write is checked before the rename.
// The file keeps its mode (and, written by root, its owner); a link is written through to
// its target. On failure throws writeError() and leaves the file as it was.
void replaceFile(const QString &fileName, const QByteArray &bytes);

// The same, with the contents handed over piece by piece: `contents` calls the write it is
// given once a piece, so a large file need not be joined in memory first.
using FileWrite = std::function<void(const char *data, qsizetype size)>;
void replaceFile(const QString &fileName, const std::function<void(const FileWrite &)> &contents);

// Where the new contents go: pieces of the program's own, and runs of bytes copied from an
// open file, which the system copies without bringing them through the program where it can.
class FileOutput
{
public:
    virtual void write(const char *data, qsizetype size) = 0;
    // `size` bytes of `fd` from `offset`; a file that ends before them fails the write.
    virtual void copyFrom(int fd, qint64 offset, qint64 size) = 0;

protected:
    ~FileOutput() = default;
};
void replaceFileFrom(const QString &fileName, const std::function<void(FileOutput &)> &contents);

// Closes a descriptor on a thread of its own: the last descriptor of a file that was replaced
// frees the file's blocks as it closes, a tenth of a second or more for a large one.
void closeInBackground(int fd);

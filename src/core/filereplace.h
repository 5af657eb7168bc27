#pragma once

#include "conversion.h"

#include <QByteArray>
#include <QString>
#include <functional>

// "Cannot write "<absolute path>": <reason>", the error of every failed file write.
AppError writeError(const QString &fileName, const QString &reason);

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

#pragma once

#include <QString>
#include <QStringList>

// The file of a target list, as kseries-cli's --targets reads it and the window saves and
// loads it: one dotted IPv4 address a line, '#' starts a comment, blank lines are skipped.
namespace TargetFile {

// The most a target file may hold: about a million addresses.
constexpr qsizetype MaxSize = qsizetype(16) << 20;

// Every line checked before any is taken: AppError names the file and the line of the first
// entry that is not an address.
QStringList parse(const QString &text, const QString &fileName);

// The file's text for these addresses, with a comment saying what it is.
QByteArray format(const QStringList &targets);

// Reads and parses a file (a regular file, at most MaxSize); AppError says what is wrong.
QStringList load(const QString &fileName);
// Writes the file whole, through a temporary file, so a failed save leaves the old one; a
// list with an entry that is not an address is refused, and nothing is written.
void save(const QString &fileName, const QStringList &targets);

} // namespace TargetFile

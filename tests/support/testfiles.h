#pragma once

#include <QByteArray>
#include <QString>

// A file's whole contents, or nothing when it cannot be read.
QByteArray readFile(const QString &path);

// Replaces a file's contents; false when it cannot be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);

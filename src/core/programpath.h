#pragma once

#include <QString>

// The running program's own file, as an absolute path a shell takes as one word: for hints
// that the user pastes (the program need not be on PATH). Falls back to `fallback` when the
// system does not say.
QString pasteableProgramPath(const QString &fallback);

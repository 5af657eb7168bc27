#pragma once

#include <QString>

// Sets the application's name, its organisation ("Taleno", the maker named in the main
// window's caption) and the version of this build. QSettings keeps the program's settings
// under the organisation and the name; --version prints the name and the version.
void setProgramNames(const QString &applicationName);

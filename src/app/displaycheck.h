#pragma once

#include <QString>

// Empty when a window can be shown; otherwise what to tell the user instead of letting
// the toolkit fail. Looks at the environment only.
QString missingDisplayMessage(const QString &program);

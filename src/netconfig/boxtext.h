#pragma once

#include <QString>

// A box's text without the blanks and control characters at either end; those inside stay.
QString stripped(const QString &text);

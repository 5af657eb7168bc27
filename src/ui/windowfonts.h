#pragma once

#include <QFont>

// A face the windows were designed with ("Tahoma", "Arial"), or where this system lacks it,
// the face fontconfig's own rules stand in for it (fc-match), asked for by name. Asked for
// a face it lacks, Qt has fontconfig sort every font against it, at each new size and
// weight, only to take the one these rules give: the same glyphs and metrics, dearer.
QFont windowFont(const QString &family, int pointSize);

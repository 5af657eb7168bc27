#include "windowfonts.h"

#include <QFontDatabase>

namespace {

struct StandIns
{
    const char *family;
    std::initializer_list<const char *> standIns; // in fontconfig's order of preference
};

// Arial has faces made to its metrics; Tahoma is a sans-serif face to fontconfig, whose
// first choice of those is DejaVu Sans.
const StandIns Table[] = {
    {"Arial", {"Liberation Sans", "Arimo", "Albany", "Albany AMT", "DejaVu Sans"}},
    {"Tahoma", {"DejaVu Sans"}},
};

QString installedFace(const QString &family)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family, Qt::CaseInsensitive))
        return family;
    for (const StandIns &entry : Table) {
        if (family.compare(QLatin1String(entry.family), Qt::CaseInsensitive) != 0)
            continue;
        for (const char *standIn : entry.standIns) {
            if (installed.contains(QLatin1String(standIn), Qt::CaseInsensitive))
                return QLatin1String(standIn);
        }
    }
    return family; // left to fontconfig
}

} // namespace

QFont windowFont(const QString &family, int pointSize)
{
    return QFont(installedFace(family), pointSize);
}

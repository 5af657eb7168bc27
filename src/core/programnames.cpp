/*
 * Registers the application name, a fixed organisation name and the build's version with
 * QCoreApplication.
 */
#include "programnames.h"

#include <QCoreApplication>

void setProgramNames(const QString &applicationName)
{
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setOrganizationName(QStringLiteral("Taleno"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KSERIES_VERSION));
}

#include "appenvironment.h"
#include "displaycheck.h"
#include "qtmessagesink.h"
#include "tform1.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    const QString message =
        missingDisplayMessage(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    if (!message.isEmpty()) {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kseries"));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    QtMessageSink messages(TForm1::caption());
    AppEnvironment environment;
    environment.messages = &messages;

    TForm1 mainWindow(environment);
    messages.setParent(&mainWindow);
    mainWindow.show();
    return app.exec();
}

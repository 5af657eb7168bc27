#include "descriptorlimit.h"
#include "displaycheck.h"
#include "qtmessagesink.h"
#include "session.h"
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

    // Before any thread or window takes descriptors: every TCP connection needs one.
    raiseDescriptorLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kseries"));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Made before any window and outliving them all.
    QtMessageSink messages(TForm1::caption());
    Session session(messages);

    TForm1 mainWindow(session);
    messages.setParent(&mainWindow);
    mainWindow.show();
    return app.exec();
}

// Draws the main window with the area beyond its client area, where the engineering test
// controls sit, into a PNG: a look at their places and at their Korean labels.
// Usage: testseq_screenshot out.png   (under a display, e.g. xvfb-run -a)

#include "qtmessagesink.h"
#include "session.h"
#include "tform1.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: testseq_screenshot out.png\n", stderr);
        return 2;
    }
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    QtMessageSink messages(TForm1::caption());
    Session session(messages);
    TForm1 form(session);
    form.testSequences(); // made now, as the first Tab would
    // The window is fixed at its client size; make room for the controls beyond it.
    form.setFixedSize(1100, 650);
    form.show();
    QApplication::processEvents();
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!form.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Draws MONITOR with some traffic in its logs, times shown in the TX log and the find bar
// open on the RX hex log, into a PNG: a look at the window as the README describes it.
// Usage: QT_QPA_PLATFORM=offscreen monitor_screenshot out.png   (or under a display)

#include "findbar.h"
#include "logview.h"
#include "qtmessagesink.h"
#include "session.h"
#include "textlog.h"
#include "tform2.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: monitor_screenshot out.png\n", stderr);
        return 2;
    }
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    QtMessageSink messages(QStringLiteral("MONITOR"));
    Session session(messages);
    qint64 now = QDateTime(QDate(2024, 3, 1), QTime(14, 5, 7, 120)).toMSecsSinceEpoch();
    for (TextLog *log : {&session.txLog(), &session.rxHexLog(), &session.rxTextLog()})
        log->setClock([&now] { return now += 137; });

    for (int level = 180; level <= 200; level += 4) {
        session.txLog().appendLine(QStringLiteral("CH Select    : 01 00 01 20 04 04"));
        session.txLog().appendLine(
            QStringLiteral("Bright Value : 01 00 01 28 %1 04").arg(QString::number(level, 16).toUpper()));
        session.txLog().appendLine(QStringLiteral("\n"));
    }
    for (int i = 0; i < 4; ++i) {
        session.rxHexLog().appendLine(
            QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"0100012001%1\"")
                .arg(i + 4, 2, 10, QLatin1Char('0')));
        session.rxHexLog().appendText(QStringLiteral(" 4B 2D 53 65 72 69 65 73 20 6F 6B 0D 0A "));
    }
    session.rxHexLog().appendLine(QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"") +
                                  QStringLiteral("000102030405060708090A0B0C0D0E0F").repeated(4) +
                                  QStringLiteral("\""));
    for (int i = 0; i < 12; ++i)
        session.rxTextLog().appendText(QStringLiteral("K-Series ch%1=%2 ok\r\n").arg(i % 8 + 1).arg(180 + i));
    session.rxTextLog().appendText(QString::fromLatin1("ESC \x1B[0m, NUL \0 end", 19));

    TForm2 monitor(session);
    monitor.show();
    if (!QTest::qWaitForWindowExposed(&monitor)) {
        std::fputs("MONITOR was not shown\n", stderr);
        return 1;
    }
    auto *tx = monitor.findChild<LogView *>(QStringLiteral("Memo1"));
    auto *hex = monitor.findChild<LogView *>(QStringLiteral("Memo2"));
    tx->setTimesShown(true);
    hex->openFind();
    QTest::keyClicks(hex->findBar()->findChild<QLineEdit *>(QStringLiteral("findText")),
                     QStringLiteral("0d 0a"));
    QTest::qWait(200); // the boxes take in their text, the count runs
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!monitor.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

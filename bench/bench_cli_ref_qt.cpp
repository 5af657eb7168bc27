// The least a Qt program does to send kseries-cli's `comform` frame: an application object,
// one QUdpSocket, one writeDatagram. Built a second time with a QSerialPort beside it, as
// the session holds one, to show what linking serial support costs at start-up.
//
//   bench_cli_ref_qt ADDRESS PORT

#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>
#ifdef KSERIES_REF_WITH_SERIAL
#include <QSerialPort>
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
#ifdef KSERIES_REF_WITH_SERIAL
    QSerialPort serial;
#endif
    QUdpSocket socket;
    static const char frame[] = {0x01, 0x00, 0x01, 0x2C, 0x04, 0x04};
    const qint64 sent = socket.writeDatagram(frame, sizeof frame, QHostAddress(QString::fromLatin1(argv[1])),
                                             quint16(QByteArray(argv[2]).toUInt()));
    return sent == qint64(sizeof frame) ? 0 : 1;
}

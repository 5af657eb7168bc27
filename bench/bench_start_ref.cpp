// The yardstick of bench_start: a Qt Widgets hello-world, a main window with ten common
// widgets, shown at once. Nothing else: what every Qt program of this size pays to start.
// Built a second time with KSERIES_REF_WITH_LINK_LIBRARIES: the same window with QtNetwork and
// QtSerialPort loaded, as the program must have them, so that what loading them costs is told
// apart from what the program's own window costs.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#ifdef KSERIES_REF_WITH_LINK_LIBRARIES
#include <QSerialPort>
#include <QUdpSocket>

// Their meta-objects are taken, so the linker keeps both libraries and the loader relocates
// them; nothing of them runs.
const QMetaObject *volatile linkedLibraries[2];
#endif

int main(int argc, char *argv[])
{
#ifdef KSERIES_REF_WITH_LINK_LIBRARIES
    linkedLibraries[0] = &QUdpSocket::staticMetaObject;
    linkedLibraries[1] = &QSerialPort::staticMetaObject;
#endif
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Hello"));
    auto *central = new QWidget;
    auto *form = new QFormLayout(central);
    form->addRow(new QLabel(QStringLiteral("Hello, world")));
    form->addRow(QStringLiteral("Name"), new QLineEdit(QStringLiteral("text")));
    form->addRow(new QPushButton(QStringLiteral("OK")), new QPushButton(QStringLiteral("Cancel")));
    form->addRow(new QCheckBox(QStringLiteral("Check")));
    form->addRow(new QRadioButton(QStringLiteral("Radio")));
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    form->addRow(QStringLiteral("Choice"), combo);
    form->addRow(QStringLiteral("Number"), new QSpinBox);
    form->addRow(QStringLiteral("Level"), new QSlider(Qt::Horizontal));
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    form->addRow(list);
    window.setCentralWidget(central);
    window.show();
    return app.exec();
}

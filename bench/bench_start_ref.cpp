// The yardstick of bench_start: a Qt Widgets hello-world, a main window with ten common
// widgets, shown at once. Nothing else: what every Qt program of this size pays to start.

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

int main(int argc, char *argv[])
{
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

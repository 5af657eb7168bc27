#include "tform3.h"

#include "fixedwindow.h"

TForm3::TForm3(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form3"));
    makeFixedWindow(this, QStringLiteral("Ethenet_Setup"), 377, 150);
}

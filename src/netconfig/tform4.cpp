#include "tform4.h"

#include "fixedwindow.h"

TForm4::TForm4(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form4"));
    makeFixedWindow(this, QStringLiteral("IP_Setup"), 516, 210);
}

#include "tform4.h"

#include "fixedwindow.h"

TForm4::TForm4(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Form4"));
    makeFixedWindow(this, QStringLiteral("IP_Setup"), 516, 210);
}

#include "tform3.h"

#include "fixedwindow.h"

TForm3::TForm3(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Form3"));
    makeFixedWindow(this, QStringLiteral("Ethenet_Setup"), 377, 150);
}

#pragma once

#include <QWidget>

// The program's windows: fixed client size, system menu and minimize box only.
inline void makeFixedWindow(QWidget *window, const QString &caption, int width, int height)
{
    window->setWindowTitle(caption);
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(width, height);
}

// Show a modeless window, or bring it to the front if it is already up.
inline void showModeless(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

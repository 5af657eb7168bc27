#pragma once

#include <QWidget>

// The Ethenet_Setup window.
class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
};

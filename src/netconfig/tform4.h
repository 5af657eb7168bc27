#pragma once

#include <QWidget>

// The IP_Setup window: read and write a controller's network parameters.
class TForm4 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
};

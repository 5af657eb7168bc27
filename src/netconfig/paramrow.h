#pragma once

#include "frames.h"

#include <QVector>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// How a row's boxes hold its value: decimal address bytes, one decimal port, or
// hexadecimal MAC bytes.
enum class ParamBoxKind
{
    Address,
    Port,
    Mac
};

// One row of IP_Setup: what differs from row to row.
struct ParamRowConfig
{
    protocol::NetParam param; // also gives the caption, log name and value width
    const char *label;        // caption label
    ParamBoxKind kind;
    int firstBox;                         // the boxes are Edit<firstBox> onwards
    int boxCount;                         // 4 for an address, 1 for a port, 6 for the MAC
    std::array<const char *, 6> defaults; // one per box
    int readButton;                       // Button<n>
    int writeButton;
};

// The eight rows in the order they stand, top to bottom; the last, the MAC row, lies below
// the window's client area.
const std::array<ParamRowConfig, protocol::NetParamCount> &paramRowConfigs();

// One parameter's row: caption, boxes, "Read" and "Write". The row only shows and converts;
// the window runs the clicks.
class ParamRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Height = 24;

    ParamRow(const ParamRowConfig &config, int width, QWidget *parent = nullptr);

    protocol::NetParam param() const { return m_config.param; }
    QString caption() const;
    QPushButton *readButton() const { return m_read; }
    QPushButton *writeButton() const { return m_write; }

    // The value a write sends, in box order. Every box is stripped and converted before
    // any byte is made; the first box that does not convert throws AppError.
    QByteArray value() const;

private:
    ParamRowConfig m_config;
    QLabel *m_label;
    QVector<QLineEdit *> m_boxes;
    QPushButton *m_read;
    QPushButton *m_write;
};

#pragma once

#include <QLabel>

// A flat panel with a caption and a background colour; clicking it emits clicked().
// Serves as the mode switch, the connection lamp and the channel lamps.
class ColorPanel : public QLabel
{
    Q_OBJECT
public:
    explicit ColorPanel(const QString &caption, const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_color;
    bool m_pressed = false;
};

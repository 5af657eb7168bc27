#pragma once

#include <QLabel>

// A flat panel with a caption and a background colour. Serves as the mode switch (a panel
// pressed like a button), the connection lamp and the channel lamps, and as plain framing.
class ColorPanel : public QLabel
{
    Q_OBJECT
public:
    enum class Kind
    {
        Plain,
        Button, // takes the focus; a click, Space or Enter presses it; read out by its caption
        Lamp    // read out as "on" while lime, "off" in any other colour
    };

    explicit ColorPanel(const QString &caption, const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    void click(); // presses a Button panel

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateLampDescription();

    QColor m_color;
    Kind m_kind = Kind::Plain;
    bool m_pressed = false;
};

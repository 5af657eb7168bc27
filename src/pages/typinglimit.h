#pragma once

#include <QObject>

class QLineEdit;

// Holds a box to `limit` characters from the keyboard while text that the program writes
// shows whole. QLineEdit::maxLength cuts both, so the limit widens for a longer text and
// narrows again as soon as the box holds no more than `limit` characters.
class TypingLimit : public QObject
{
    Q_OBJECT
public:
    TypingLimit(QLineEdit *box, int limit); // owned by the box

    QString text() const;
    void setText(const QString &text);

private:
    QLineEdit *m_box;
    int m_limit;
};

/*
 * Wraps a QLineEdit so that setText can show text longer than keyboard input may reach.
 */
#include "typinglimit.h"

#include <QLineEdit>
#include <algorithm>

TypingLimit::TypingLimit(QLineEdit *box, int limit) : QObject(box), m_box(box), m_limit(limit)
{
    m_box->setMaxLength(m_limit);
    connect(m_box, &QLineEdit::textChanged, this, [this](const QString &text) {
        // With limit 3, setText("1234") leaves maxLength at 4 until edits bring the text back to 3
        // characters.
        if (m_box->maxLength() != m_limit && text.size() <= m_limit)
            m_box->setMaxLength(m_limit);
    });
}

QString TypingLimit::text() const
{
    return m_box->text();
}

void TypingLimit::setText(const QString &text)
{
    m_box->setMaxLength(std::max(m_limit, int(text.size())));
    m_box->setText(text);
}

#include "moc_typinglimit.cpp"

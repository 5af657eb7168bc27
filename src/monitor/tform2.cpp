#include "tform2.h"

#include "fixedwindow.h"
#include "textlog.h"
#include "widgetnames.h"

#include <QPlainTextEdit>

TForm2::TForm2(TextLog &txLog, QWidget *parent) : QWidget(parent), m_txLog(txLog)
{
    setObjectName(QStringLiteral("Form2"));
    makeFixedWindow(this, QStringLiteral("MONITOR"), 744, 411);
    m_memo1 = named(new QPlainTextEdit(this), QStringLiteral("Memo1"), QStringLiteral("MONITOR TX log"));
    m_memo1->setReadOnly(true);
    m_memo1->setGeometry(59, 16, 310, 186);
    for (const QString &line : m_txLog.lines())
        m_memo1->appendPlainText(line);
    connect(&m_txLog, &TextLog::lineAppended, m_memo1, &QPlainTextEdit::appendPlainText);
    connect(&m_txLog, &TextLog::cleared, m_memo1, &QPlainTextEdit::clear);
}

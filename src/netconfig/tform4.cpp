/*
 * Builds the IP_Setup window from the shared row table, one ParamRow per parameter. Each row's
 * Read and Write clicks go through the session's handler wrapper to ParamRequests, and Write first
 * asks the row for its converted value. A memo and Button15 sit outside the client area and only
 * list four design fields.
 */
#include "tform4.h"

#include "fixedwindow.h"
#include "memolines.h"
#include "paramrow.h"
#include "session.h"
#include "widgetnames.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int RowLeft = 8;
constexpr int RowTop = 6;
constexpr int ParamRowPitch = 28;

} // namespace

TForm4::TForm4(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_requests(session)
{
    setObjectName(QStringLiteral("Form4"));
    makeFixedWindow(this, QStringLiteral("IP_Setup"), ClientWidth, ClientHeight);
    buildRows();
    buildHiddenControls();
}

void TForm4::buildRows()
{
    const auto &configs = paramRowConfigs();
    for (std::size_t i = 0; i < configs.size(); ++i) {
        auto *row = new ParamRow(configs[i], ClientWidth - 2 * RowLeft, this);
        // The MAC row stands below the client area: reached only by moving the focus there.
        const bool belowWindow = configs[i].param == protocol::NetParam::Mac;
        // Rows 0 to 6 stand at y = 6 to 174, the last ending at 198 within the 210-pixel height;
        // the MAC row goes to 216, below it.
        row->move(RowLeft, belowWindow ? ClientHeight + RowTop : RowTop + int(i) * ParamRowPitch);
        // The lambdas capture the row pointer; each row is a child of this window, which is also
        // the connections' context, so the row outlives the connections.
        m_session.connectHandler(row->readButton(), &QPushButton::clicked, this,
                                 [this, row] { ReadClick(*row); });
        m_session.connectHandler(row->writeButton(), &QPushButton::clicked, this,
                                 [this, row] { WriteClick(*row); });
    }
}

// Leftovers of the window design, out of sight below (and right of) the client area.
void TForm4::buildHiddenControls()
{
    // 210 + 6 + 28 + 8 = 252, one row pitch plus 8 pixels below the MAC row's top.
    const int top = ClientHeight + RowTop + ParamRowPitch + 8;
    m_memo = named(new QPlainTextEdit(QStringLiteral("Memo1"), this), QStringLiteral("Memo1"),
                   QStringLiteral("Memo1"));
    m_memo->setGeometry(RowLeft, top, 185, 89);
    m_memo->setTabChangesFocus(true);

    auto *button = named(new QPushButton(QStringLiteral("Button15"), this),
                         QStringLiteral("Button15"), QStringLiteral("Button15"));
    button->setGeometry(ClientWidth + 16, top, 75, 25);
    m_session.connectHandler(button, &QPushButton::clicked, this, [this] { Button15Click(); });
}

void TForm4::ReadClick(const ParamRow &row)
{
    m_requests.read(row.param());
}

void TForm4::WriteClick(const ParamRow &row)
{
    m_requests.write(row.param(), row.value());
}

void TForm4::Button15Click()
{
    for (const quint16 field : {Rip1, Rip2, Eip1, Eip2})
        addLine(m_memo, QString::number(field));
}

#include "moc_tform4.cpp"

#include "tform2.h"

#include "colorpanel.h"
#include "colors.h"
#include "fileview.h"
#include "logview.h"
#include "pagestore.h"
#include "scriptrecording.h"
#include "session.h"
#include "textlog.h"
#include "widgetnames.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>

namespace {

QFont logFont()
{
    QFont font(QStringLiteral("Consolas"), 8);
    font.setStyleHint(QFont::TypeWriter); // where Consolas is missing, another fixed-pitch face
    return font;
}

QFont labelFont()
{
    return QFont(QStringLiteral("Tahoma"), 10);
}

void setBase(QWidget *box, const QColor &color)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, color);
    box->setPalette(pal);
}

// A screen reader says which box a scroll bar moves.
template <typename Box> Box *namedBox(Box *box, const QString &name, const QString &accessibleName)
{
    named(box, name, accessibleName);
    box->verticalScrollBar()->setAccessibleName(accessibleName + QStringLiteral(" scroll bar"));
    return box;
}

LogView *logBox(QWidget *parent, const QString &name, const QString &accessibleName,
                const QRect &geometry, bool framed)
{
    auto *box = namedBox(new LogView(parent), name, accessibleName);
    box->setGeometry(geometry);
    box->setFont(logFont());
    setBase(box, Colors::cream());
    if (!framed)
        box->setFrameShape(QFrame::NoFrame);
    return box;
}

QPushButton *clearButton(QWidget *parent, const QString &name, const QString &logName,
                         const QRect &geometry)
{
    auto *button = named(new QPushButton(QStringLiteral("CLR"), parent), name,
                         QStringLiteral("CLR ") + logName);
    button->setGeometry(geometry);
    return button;
}

QLabel *sideLabel(QWidget *parent, const QString &name, const QString &caption, const QPoint &at)
{
    auto *label = named(new QLabel(caption, parent), name, caption);
    label->setFont(labelFont());
    label->move(at);
    label->adjustSize();
    return label;
}

// Where the window keeps its size and place among the program's settings.
const QString GeometryKey = QStringLiteral("MONITOR/geometry");

// Settings are the program's own: a program that has not named itself (a test) keeps none.
bool haveSettings()
{
    return !QCoreApplication::organizationName().isEmpty();
}

} // namespace

TForm2::TForm2(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("MONITOR"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(ClientWidth, ClientHeight);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    m_panel = named(new ColorPanel(QString(), Colors::silver(), this), QStringLiteral("Panel13"),
                    QStringLiteral("MONITOR panel"));
    buildLogs();
    buildDataPanel();
    layOut();
    restoreSize();
    // Hidden, the DATA box reads nothing at a switch: it reads the store when next shown.
    connect(&m_session.pageStore(), &PageStore::changed, this, [this] {
        if (isVisible())
            loadDataText(m_session.pageStore().fileName());
        else
            m_dataStale = true;
    });
}

TForm2::~TForm2()
{
    if (isVisible())
        keepSize();
}

// The designed places, with the room gained (or lost) shared out: the left logs take half
// the width, the RX text log the rest; the TX and RX hex logs half the height each.
void TForm2::layOut()
{
    const int dx = width() - ClientWidth;
    const int dy = height() - ClientHeight;
    const int left = dx / 2;
    const int top = dy / 2;
    m_panel->setGeometry(rect());
    m_txLogView->setGeometry(59, 16, 310 + left, 186 + top);
    m_label7->move(22, 216 + top);
    m_clearHex->move(11, 238 + top);
    m_rxHexLogView->setGeometry(59, 208 + top, 310 + left, 185 + dy - top);
    m_rxTextLogView->setGeometry(375 + left, 16, 314 + dx - left, 377 + dy);
    m_clearText->move(695 + dx, 183 + top);
    m_panel14->move(983 + dx, 0); // right of the client area, whatever its width
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_dataStale)
        loadDataText(m_session.pageStore().fileName());
}

void TForm2::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    keepSize();
}

void TForm2::restoreSize()
{
    if (!haveSettings())
        return;
    const QByteArray geometry = QSettings().value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void TForm2::keepSize() const
{
    if (haveSettings())
        QSettings().setValue(GeometryKey, saveGeometry());
}

void TForm2::buildLogs()
{
    sideLabel(m_panel, QStringLiteral("Label6"), QStringLiteral("TX"), QPoint(22, 16));
    m_label7 = sideLabel(m_panel, QStringLiteral("Label7"), QStringLiteral("RX"), QPoint(22, 216));

    m_txLogView = logBox(m_panel, QStringLiteral("Memo1"), QStringLiteral("MONITOR TX log"),
                         QRect(59, 16, 310, 186), true);
    m_rxHexLogView = logBox(m_panel, QStringLiteral("Memo2"), QStringLiteral("MONITOR RX hex log"),
                            QRect(59, 208, 310, 185), false);
    m_rxTextLogView =
        logBox(m_panel, QStringLiteral("Memo4"), QStringLiteral("MONITOR RX text log"),
               QRect(375, 16, 314, 377), false);
    m_rxTextLogView->setWrap(LogView::Wrap::BetweenCharacters); // received text is not words
    m_rxTextLogView->setReceivedBytes(true);
    for (LogView *view : {m_txLogView, m_rxHexLogView, m_rxTextLogView})
        view->setMessageSink(m_session.messages());
    m_txLogView->showLog(m_session.txLog());
    // What the window sends can be recorded as a kseries-cli script, from the TX log's menu.
    m_recording = new ScriptRecording(m_session, this);
    m_txLogView->addMenuAction(m_recording->action());
    m_rxHexLogView->showLog(m_session.rxHexLog());
    m_rxTextLogView->showLog(m_session.rxTextLog());

    auto *clearTx = clearButton(m_panel, QStringLiteral("Button6"), QStringLiteral("TX log"),
                                QRect(11, 38, 42, 43));
    m_session.connectHandler(clearTx, &QPushButton::clicked, this, [this] { Button6Click(); });
    auto *clearHex = clearButton(m_panel, QStringLiteral("Button7"), QStringLiteral("RX hex log"),
                                 QRect(11, 238, 42, 36));
    m_session.connectHandler(clearHex, &QPushButton::clicked, this, [this] { Button7Click(); });
    auto *clearText = clearButton(m_panel, QStringLiteral("Button1"), QStringLiteral("RX text log"),
                                  QRect(695, 183, 43, 49));
    m_session.connectHandler(clearText, &QPushButton::clicked, this, [this] { Button1Click(); });
    m_clearHex = clearHex;
    m_clearText = clearText;
}

void TForm2::buildDataPanel()
{
    // Right of the client area, so never on screen; reachable only by keyboard focus.
    auto *panel14 = named(new ColorPanel(QStringLiteral("Panel14"), Colors::moneyGreen(), this),
                          QStringLiteral("Panel14"), QStringLiteral("Panel14"));
    panel14->setGeometry(983, 0, 121, 442);
    m_panel14 = panel14;
    auto *panel15 = named(new ColorPanel(QString(), Colors::moneyGreen(), panel14),
                          QStringLiteral("Panel15"), QStringLiteral("DATA"));
    panel15->setGeometry(1, 1, 119, 24);
    auto *label11 = named(new QLabel(QStringLiteral("DATA  "), panel15), QStringLiteral("Label11"),
                          QStringLiteral("DATA"));
    QFont bold = label11->font();
    bold.setBold(true);
    label11->setFont(bold);
    label11->setAlignment(Qt::AlignCenter);
    label11->setGeometry(0, 0, 119, 24);

    // Shown where it lies: the box keeps the file open and reads, decodes and lays out only
    // the rows on screen, so a page store of hundreds of megabytes costs a pass over it for
    // its lines at each switch, not a copy of it.
    m_dataMemo =
        namedBox(new FileView(panel14), QStringLiteral("Memo3"), QStringLiteral("MONITOR DATA"));
    m_dataMemo->setFont(QFont(QStringLiteral("Arial"), 8));
    setBase(m_dataMemo, Colors::cream());
    m_dataMemo->setGeometry(1, 26, 119, 415);
}

// UTF-16 and UTF-32 are known by their byte-order mark, anything else reads as UTF-8. The box
// shows the file's lines, whatever ended them in the file.
void TForm2::loadDataText(const QString &fileName)
{
    m_dataStale = false;
    m_dataMemo->showFile(fileName);
}

void TForm2::Button6Click()
{
    m_session.txLog().clear();
}

void TForm2::Button7Click()
{
    m_session.rxHexLog().clear();
}

void TForm2::Button1Click()
{
    m_session.rxTextLog().clear();
}

#include "moc_tform2.cpp"

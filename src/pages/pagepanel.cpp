#include "pagepanel.h"

#include "brightnesstab.h"
#include "channelrow.h"
#include "colors.h"
#include "commandsends.h"
#include "conversion.h"
#include "frames.h"
#include "inistore.h"
#include "pagedownload.h"
#include "panellayout.h"
#include "session.h"
#include "spinbutton.h"
#include "typinglimit.h"
#include "widgetnames.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVector>

namespace {

// Inside the panel: MAX PAGE at the left, the page buttons in the middle, "Data SEND" at the
// right, in line with the buttons of the "CH ON/OFF" panels.
constexpr int PanelHeight = 67;
constexpr QRect MaxPageLabel{12, 8, 80, 16};
constexpr QRect SpinButtonArea{12, 26, 20, 34};
constexpr QRect MaxPageBox{34, 32, 36, 22};
constexpr int PageButtonLeft = 100;
constexpr int PageButtonPitch = 66;
constexpr QRect pageButtonArea(int index)
{
    return {PageButtonLeft + index * PageButtonPitch, 33, 62, 20};
}
constexpr QRect SendButtonArea{PanelLayout::OnOffAllButton.left(), 28, 90, 30};

// The page of a section name; any other name, "START" among them, stands for page 1.
int pageOf(const QString &section)
{
    for (int page = 1; page <= PagePanel::PageCount; ++page) {
        if (section == PagePanel::sectionOf(page))
            return page;
    }
    return 1;
}

} // namespace

PagePanel::PagePanel(Session &session, BrightnessTab &editor, QWidget *parent)
    : QFrame(parent), m_session(session), m_editor(editor)
{
    named(this, QStringLiteral("Panel7"), QStringLiteral("KB-PAGE pages"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colors::silver());
    setPalette(pal);
    const QRect below = PanelLayout::BottomPanel;
    setGeometry(below.left(), below.top(), below.width(), PanelHeight);

    for (int channel = 1; channel <= ChannelCount; ++channel)
        m_levels[std::size_t(channel - 1)] =
            new TypingLimit(m_editor.row(channel)->levelBox(), LevelTypingLimit);

    buildMaxPage();
    buildPageButtons();

    m_sendButton = named(new QPushButton(QStringLiteral("Data SEND"), this),
                         QStringLiteral("Button21"), QStringLiteral("Data SEND"));
    m_sendButton->setGeometry(SendButtonArea);
    session.connectHandler(m_sendButton, &QPushButton::clicked, this, [this] { Button21Click(); });
}

void PagePanel::buildMaxPage()
{
    const QString caption = QStringLiteral("MAX PAGE");
    m_maxPageLabel = named(new QLabel(caption, this), QStringLiteral("Label20"), caption);
    m_maxPageLabel->setGeometry(MaxPageLabel);

    auto *box = named(new QLineEdit(this), QStringLiteral("Memo28"), caption);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setGeometry(MaxPageBox);
    m_maxPage = new TypingLimit(box, MaxPageTypingLimit);
    m_maxPageLabel->setBuddy(box);

    // Left of the box, as the page design has it.
    m_spinButton = new SpinButton(QStringLiteral("SpinButton2"), caption, this);
    m_spinButton->setGeometry(SpinButtonArea);
    m_session.connectHandler(m_spinButton->upButton(), &QToolButton::clicked, this,
                             [this] { SpinButton2UpClick(); });
    m_session.connectHandler(m_spinButton->downButton(), &QToolButton::clicked, this,
                             [this] { SpinButton2DownClick(); });
}

void PagePanel::buildPageButtons()
{
    // A group of their own, apart from the tab's CH2/CH4/CH8 buttons.
    auto *group = new QButtonGroup(this);
    for (int page = 1; page <= PageCount; ++page) {
        const QString caption = QStringLiteral("Page%1").arg(page);
        auto *button = named(new QRadioButton(caption, this),
                             QStringLiteral("RadioButton%1").arg(12 + page), caption);
        button->setGeometry(pageButtonArea(page - 1));
        group->addButton(button, page);
        m_pageButtons[std::size_t(page - 1)] = button;
    }
    m_pageButtons[0]->setChecked(true);
    for (int page = 1; page <= PageCount; ++page) {
        // Checking from code acts like a click, raised only on a change to checked.
        m_session.connectHandler(pageButton(page), &QRadioButton::toggled, this,
                                 [this, page](bool checked) {
                                     if (checked && !m_buttonsFollowSwitch)
                                         pageButtonChecked(page);
                                 });
    }
}

QRadioButton *PagePanel::pageButton(int page) const
{
    return m_pageButtons.at(std::size_t(page - 1));
}

void PagePanel::startUp()
{
    m_maxPage->setText(QStringLiteral("4"));
    m_session.state.CurrentPage = noPageText();
    checkQuietly(pageButton(1));
    m_pageOneAtStart.reset();
    Page_Data_Read(m_session.pageStoreFile(), sectionOf(1));
    m_pageOneAtStart = editorLevels();
}

void PagePanel::pageButtonChecked(int page)
{
    try {
        pageSwitch(page);
    } catch (...) {
        // The click has moved the check already; it goes back to the page that the editor
        // still holds, so the checked button always names the current page.
        checkQuietly(pageButton(pageOf(m_session.state.CurrentPage)));
        throw;
    }
}

void PagePanel::checkPageButton(int page)
{
    QRadioButton *button = pageButton(page);
    if (button->isChecked())
        return;
    pageSwitch(page);
    checkQuietly(button);
}

void PagePanel::checkQuietly(QRadioButton *button)
{
    const SuppressScope quiet(m_buttonsFollowSwitch);
    button->setChecked(true);
}

void PagePanel::pageSwitch(int page)
{
    const QString fileName = m_session.pageStoreFile();
    QString &currentPage = m_session.state.CurrentPage;
    if (currentPage != noPageText())
        Page_Data_Make(fileName, currentPage, sectionOf(page));
    else if (m_pageOneAtStart && editorLevels() != *m_pageOneAtStart)
        Page_Data_Make(fileName, sectionOf(1), sectionOf(page));
    else
        Page_Data_Read(fileName, sectionOf(page));
    currentPage = sectionOf(page);
    m_pageOneAtStart.reset();
    Q_EMIT m_session.pageStoreChanged();
}

QStringList PagePanel::editorLevels() const
{
    QStringList levels;
    for (const TypingLimit *box : m_levels)
        levels.append(box->text());
    return levels;
}

void PagePanel::showLevels(const QStringList &levels)
{
    // Box texts only: the sliders stay where they are, and nothing is sent.
    for (int i = 0; i < ChannelCount; ++i)
        m_levels[std::size_t(i)]->setText(levels.at(i));
}

void PagePanel::Page_Data_Make(const QString &sName, const QString &sPage, const QString &sNextPage)
{
    // The eight keys in one replacement of the file: a page is saved whole or not at all. The
    // page selected comes from the same reading of the file, read afresh for the write.
    QList<IniStore::KeyValue> values;
    for (int i = 0; i < ChannelCount; ++i)
        values.append({PageDownload::channelKeys().at(i), m_levels[std::size_t(i)]->text()});
    showLevels(IniStore(sName).writeKeysThenReadSection(
        sPage, values, sNextPage, PageDownload::channelKeys(), defaultLevel()));
}

void PagePanel::Page_Data_Read(const QString &sName, const QString &sPage)
{
    showLevels(IniStore(sName).readSection(sPage, PageDownload::channelKeys(), defaultLevel()));
}

void PagePanel::SpinButton2UpClick()
{
    stepMaxPage(4, 1, +1);
}

void PagePanel::SpinButton2DownClick()
{
    stepMaxPage(1, 4, -1);
}

// From its start value MAX PAGE cycles through 1-4; a value typed outside steps on.
void PagePanel::stepMaxPage(int wrapFrom, int wrapTo, int step)
{
    const int value = toInt(m_maxPage->text());
    const qint64 next = value == wrapFrom ? wrapTo : qint64(value) + step;
    m_maxPage->setText(QString::number(next));
}

void PagePanel::Button21Click()
{
    if (!m_session.serial().isOpen() && !m_session.udp().isActive()) {
        m_session.messages().showError(notConnectedText());
        return;
    }
    Data_Send();
}

void PagePanel::Data_Send()
{
    const QString shownPage = m_session.state.CurrentPage;
    PageOn_Reg();
    const int maxPage = toInt(m_maxPage->text());
    // Past page 4 there is no page to send: the last one would go again with whatever the
    // editor holds.
    PageDownload::checkMaxPage(maxPage);
    PageCount_Reg(maxPage);
    sendPageFrames(m_pageCountFrame, m_pageOnFrame); // the page count goes first

    for (int page = 1; page <= maxPage; ++page) {
        checkPageButton(page);
        PageSelect_Reg(page);
        PageValue_Reg();
        sendPageFrames(m_pageSelectFrame, m_pageValueFrame);
        checkPageButton(pageOf(shownPage));
    }
}

void PagePanel::PageOn_Reg()
{
    m_pageOnFrame = protocol::pageOn();
}

void PagePanel::PageCount_Reg(int maxpage)
{
    m_pageCountFrame = protocol::pageCount(maxpage);
}

void PagePanel::PageSelect_Reg(int selectpage)
{
    m_pageSelectFrame = protocol::pageSelect(selectpage);
}

void PagePanel::PageValue_Reg()
{
    // The channels of the tab's selected group, CH1 first.
    m_pageValueFrame = PageDownload::pageValues(editorLevels(), m_editor.groupRowCount());
}

void PagePanel::sendPageFrames(const QByteArray &first, const QByteArray &second)
{
    CommandSends::send(m_session.sender(), CommandSends::pageFrames(first, second));
}

#include "pagepanel.h"

#include "brightnesstab.h"
#include "channelrow.h"
#include "colors.h"
#include "conversion.h"
#include "pagedownloadrunner.h"
#include "panellayout.h"
#include "seriallink.h"
#include "session.h"
#include "spinbutton.h"
#include "typinglimit.h"
#include "udplink.h"
#include "widgetnames.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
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
    : QFrame(parent), m_session(session), m_store(session.pageStore()), m_editor(editor)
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

void PagePanel::startUp(const QStringList &pageOne)
{
    m_maxPage->setText(QStringLiteral("4"));
    checkQuietly(pageButton(1));
    showLevels(pageOne);
}

void PagePanel::pageButtonChecked(int page)
{
    try {
        pageSwitch(page);
    } catch (...) {
        // The click has moved the check already; it goes back to the page that the editor
        // still holds, so the checked button always names the current page.
        checkQuietly(pageButton(pageOf(m_store.currentPage())));
        throw;
    }
}

void PagePanel::checkQuietly(QRadioButton *button)
{
    const QScopedValueRollback<bool> quiet(m_buttonsFollowSwitch, true);
    button->setChecked(true);
}

void PagePanel::pageSwitch(int page)
{
    showLevels(m_store.switchTo(page, editorLevels()));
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
    const int maxPage = toInt(m_maxPage->text());

    // The page on display goes with the editor's values. Every other page is a switch to it
    // and back in the store: the first saves the editor, and the page goes with its values as
    // loaded and is saved back. The window shows where that leaves the store: the page on
    // display again, or the page where the download stopped.
    const int shownPage = pageOf(m_store.currentPage());
    QStringList levels = editorLevels();
    bool switched = false;
    const auto showWhereTheStoreIs = qScopeGuard([&] {
        if (!switched)
            return;
        showLevels(levels);
        checkQuietly(pageButton(pageOf(m_store.currentPage())));
    });
    PageSource source;
    source.levels = [&](int page) {
        if (page != shownPage) {
            levels = m_store.switchTo(page, levels);
            switched = true;
        }
        return levels;
    };
    source.sent = [&](int page) {
        if (page != shownPage)
            levels = m_store.switchTo(shownPage, levels);
    };
    PageDownloadRunner(m_session.sender()).run(maxPage, m_editor.groupRowCount(), source);
}

#include "moc_pagepanel.cpp"

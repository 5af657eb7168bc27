#pragma once

#include "pagestore.h"
#include "paneltables.h"

#include <QFrame>
#include <QStringList>
#include <array>

class BrightnessTab;
class QLabel;
class QPushButton;
class QRadioButton;
class Session;
class SpinButton;
class TypingLimit;

// The page panel at the bottom of "KB-PAGE": MAX PAGE with its spin button, the four page
// buttons and "Data SEND". The tab's level boxes above it are the page editor; the pages
// live in the session's PageStore.
//
// Selecting a page saves the editor to the page being left and loads the page selected;
// "Data SEND" downloads the pages over every link that is up: the page on display with the
// editor's values, the others from the store.
class PagePanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int PageCount = PageStore::PageCount;
    static constexpr int LevelTypingLimit = 3;
    static constexpr int MaxPageTypingLimit = 2;

    static QString noPageText() { return PageStore::noPage(); }
    static QString defaultLevel() { return PageStore::defaultLevel(); }
    static QString notConnectedText() { return QStringLiteral(" ComPort Not Connected !"); }
    static QString sectionOf(int page) { return PageStore::sectionOf(page); }

    PagePanel(Session &session, BrightnessTab &editor, QWidget *parent = nullptr);

    // The panel's part of FormCreate: MAX PAGE "4", "Page1" checked, and the editor filled
    // with page 1 as PageStore::start() read it at start (no page current then). Nothing is
    // written, so page 1 of the last run stays as it was; edits made to it before the first
    // switch are saved to it then.
    void startUp(const QStringList &pageOne);

private:
    void buildMaxPage();
    void buildPageButtons();

    // RadioButton13Click .. RadioButton16Click: a page button became checked.
    void pageButtonChecked(int page);
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void Button21Click();

    void pageSwitch(int page);
    QStringList editorLevels() const;
    void showLevels(const QStringList &levels);
    void checkQuietly(QRadioButton *button);
    QRadioButton *pageButton(int page) const; // 1..4
    void stepMaxPage(int wrapFrom, int wrapTo, int step);

    // The download over every link that is up (PageDownloadRunner), with the channels of
    // the tab's selected group, stepping the page store through the pages.
    void Data_Send();

    Session &m_session;
    PageStore &m_store;
    BrightnessTab &m_editor;
    std::array<TypingLimit *, ChannelCount> m_levels{};    // Memo29 .. Memo36
    QLabel *m_maxPageLabel = nullptr;                      // Label20
    TypingLimit *m_maxPage = nullptr;                      // Memo28
    SpinButton *m_spinButton = nullptr;                    // SpinButton2
    std::array<QRadioButton *, PageCount> m_pageButtons{}; // RadioButton13 .. RadioButton16
    QPushButton *m_sendButton = nullptr;                   // Button21
    bool m_buttonsFollowSwitch = false; // a check set by the program, not a page selection
};

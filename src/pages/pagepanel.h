#pragma once

#include "pagedownload.h"
#include "paneltables.h"

#include <QByteArray>
#include <QFrame>
#include <QStringList>
#include <array>
#include <optional>

class BrightnessTab;
class QLabel;
class QPushButton;
class QRadioButton;
class Session;
class SpinButton;
class TypingLimit;

// The page panel at the bottom of "KB-PAGE": MAX PAGE with its spin button, the four page
// buttons and "Data SEND". The tab's level boxes above it are the page editor; the pages
// live in the page store file, section "PAGE1" .. "PAGE4", keys "CH1" .. "CH8".
//
// Selecting a page saves the editor to the page being left and loads the page selected;
// "Data SEND" steps through the pages and downloads them over every link that is up.
class PagePanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int PageCount = PageDownload::PageCount;
    static constexpr int LevelTypingLimit = 3;
    static constexpr int MaxPageTypingLimit = 2;

    static QString noPageText() { return QStringLiteral("START"); }
    static QString defaultLevel() { return PageDownload::defaultLevel(); }
    static QString notConnectedText() { return QStringLiteral(" ComPort Not Connected !"); }
    static QString sectionOf(int page) { return PageDownload::sectionOf(page); }

    PagePanel(Session &session, BrightnessTab &editor, QWidget *parent = nullptr);

    // The panel's part of FormCreate: MAX PAGE "4", no page current, "Page1" checked, and
    // the editor filled from section PAGE1. Nothing is written, so page 1 of the last run
    // stays as it was; edits made to it before the first switch are saved to it then.
    void startUp();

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
    // Checks the button of `page` as the program does: the page switch runs when it was not
    // checked, and the check moves only once the switch is through.
    void checkPageButton(int page);
    void checkQuietly(QRadioButton *button);
    QRadioButton *pageButton(int page) const; // 1..4
    void stepMaxPage(int wrapFrom, int wrapTo, int step);

    // Saves the editor to sPage, then loads sNextPage into it.
    void Page_Data_Make(const QString &sName, const QString &sPage, const QString &sNextPage);
    void Page_Data_Read(const QString &sName, const QString &sPage);

    void Data_Send();
    void PageOn_Reg();
    void PageCount_Reg(int maxpage);
    void PageSelect_Reg(int selectpage);
    void PageValue_Reg();
    // Two frames over every link that is up: the serial port, then each target, one
    // datagram a frame. No pause, no log lines.
    void sendPageFrames(const QByteArray &first, const QByteArray &second);

    Session &m_session;
    BrightnessTab &m_editor;
    std::array<TypingLimit *, ChannelCount> m_levels{};    // Memo29 .. Memo36
    QLabel *m_maxPageLabel = nullptr;                      // Label20
    TypingLimit *m_maxPage = nullptr;                      // Memo28
    SpinButton *m_spinButton = nullptr;                    // SpinButton2
    std::array<QRadioButton *, PageCount> m_pageButtons{}; // RadioButton13 .. RadioButton16
    QPushButton *m_sendButton = nullptr;                   // Button21
    bool m_buttonsFollowSwitch = false; // a check set by the program, not a page selection
    // Page 1 as loaded at start, until the first switch: with no page current yet, the
    // editor still belongs to page 1 if it holds anything else.
    std::optional<QStringList> m_pageOneAtStart;

    // Each builder's slot: the last frame it built, kept until its next build.
    QByteArray m_pageOnFrame;
    QByteArray m_pageCountFrame;
    QByteArray m_pageSelectFrame;
    QByteArray m_pageValueFrame;
};

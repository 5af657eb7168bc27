#pragma once

#include <QWidget>

class FileView;
class LogView;
class ScriptRecording;
class Session;

// The MONITOR window: what went out (TX log) and what came back (RX logs). The logs
// belong to the session and keep growing while the window is hidden.
//
// It opens at its designed size and can be resized and maximised: the logs take the room
// gained, the TX and RX hex logs half the width and a half of the height each, the RX text
// log the other half of the width; labels and buttons keep their places beside them. Its
// size and place are kept in the program's settings when it hides.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 744;
    static constexpr int ClientHeight = 411;
    static constexpr int MinimumWidth = 600;
    static constexpr int MinimumHeight = 340;

    explicit TForm2(Session &session, QWidget *parent = nullptr);
    ~TForm2() override;

    // The DATA box shows a file's text, replacing what it held; no file, no text. After each
    // page switch it shows the page store's: at once while the window is shown, else when it
    // is next shown.
    void loadDataText(const QString &fileName);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildLogs();
    void buildDataPanel();
    void layOut();
    void restoreSize();
    void keepSize() const;

    void Button6Click(); // CLR, TX log
    void Button7Click(); // CLR, RX hex log
    void Button1Click(); // CLR, RX text log

    Session &m_session;
    QWidget *m_panel = nullptr;           // Panel13
    QWidget *m_label7 = nullptr;
    QWidget *m_clearHex = nullptr;        // Button7
    QWidget *m_clearText = nullptr;       // Button1
    QWidget *m_panel14 = nullptr;
    LogView *m_txLogView = nullptr;       // Memo1
    LogView *m_rxHexLogView = nullptr;    // Memo2
    LogView *m_rxTextLogView = nullptr;   // Memo4
    FileView *m_dataMemo = nullptr;       // Memo3
    bool m_dataStale = false;             // the store changed while the window was hidden
    ScriptRecording *m_recording = nullptr; // "Record Script..." of the TX log
};

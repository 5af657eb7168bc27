#pragma once

#include "framelog.h"
#include "simulator.h"

#include <QWidget>
#include <array>

class QLabel;
class QListView;
class QTableWidget;

namespace sim {

class LampWidget;

// The simulator's window: the eight lamps, the page table, the network parameters, the
// links and the decoded frame log. It only shows; everything it shows comes from the
// simulator.
class SimWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SimWindow(Simulator &simulator, QWidget *parent = nullptr);

    LampWidget *lamp(int channel) const { return m_lamps.at(std::size_t(channel - 1)); }
    const FrameLog &frameLog() const { return m_frameLog; }

private:
    QWidget *buildLamps();
    QWidget *buildPages();
    QWidget *buildParams();
    QWidget *buildLog();

    void showModel();
    void showPages();
    void showParams();
    void addReception(const Reception &reception);
    void addNews(const QString &text);

    Simulator &m_simulator;
    FrameLog m_frameLog;
    std::array<LampWidget *, ChannelCount> m_lamps{};
    QLabel *m_pageState = nullptr;
    QTableWidget *m_pageTable = nullptr;
    QTableWidget *m_paramTable = nullptr;
    QLabel *m_news = nullptr;
    QStringList m_newsLines;
    QListView *m_logView = nullptr;
    QLabel *m_counts = nullptr;
};

} // namespace sim

#pragma once

#include "simulator.h"

#include <QAbstractListModel>
#include <deque>

namespace sim {

// The window's log of decoded frames: the newest lines only, so a flood of datagrams
// costs bounded memory and the view never holds more than a screenful of history to lay out.
class FrameLog : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int DefaultMaxLines = 1000;

    explicit FrameLog(int maxLines = DefaultMaxLines, QObject *parent = nullptr);

    void append(const QString &line);
    QString line(int row) const { return m_lines.at(std::size_t(row)); }
    int maxLines() const { return m_maxLines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::deque<QString> m_lines;
    int m_maxLines;
};

// "UDP    ChannelSelect mask=0x04 (CH3)": the link, then receptionText().
QString logLine(const Reception &reception);

} // namespace sim

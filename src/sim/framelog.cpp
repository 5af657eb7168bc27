/*
 * Keeps the last maxLines text lines as a list model for a view, dropping the oldest line when
 * full, and formats each reception as one log line.
 */
#include "framelog.h"

namespace sim {

FrameLog::FrameLog(int maxLines, QObject *parent) : QAbstractListModel(parent), m_maxLines(maxLines)
{
}

void FrameLog::append(const QString &line)
{
    // The oldest row is removed with its own begin/end pair before the new row is inserted, so an
    // attached view sees both the removal and the insertion.
    if (int(m_lines.size()) == m_maxLines) {
        beginRemoveRows({}, 0, 0);
        m_lines.pop_front();
        endRemoveRows();
    }
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.push_back(line);
    endInsertRows();
}

int FrameLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant FrameLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return line(index.row());
}

QString logLine(const Reception &reception)
{
    // The link name is padded to seven characters so the reception texts line up in a column.
    return reception.link.leftJustified(7) + receptionText(reception);
}

} // namespace sim

#include "moc_framelog.cpp"

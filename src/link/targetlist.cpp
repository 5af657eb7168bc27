/*
 * Holds addresses as a Qt list model over m_entries. Each change to the rows is wrapped in the
 * matching begin/end calls, so attached views stay in step. Check marks change only through
 * setChecked, which views reach through setData. setChecked ignores rows out of range and
 * unchanged values, and announces only the check-state role. Turning on setSendToAll clears every
 * mark the same way.
 */
#include "targetlist.h"

#include <algorithm>

TargetList::TargetList(QObject *parent) : QAbstractListModel(parent) {}

void TargetList::setChecked(int row, bool checked)
{
    if (row < 0 || row >= count() || m_entries[row].checked == checked)
        return;
    m_entries[row].checked = checked;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
}

void TargetList::append(const QString &text)
{
    // One row at the end: first and last are both the old count.
    beginInsertRows({}, count(), count());
    m_entries.append({text, false});
    endInsertRows();
}

void TargetList::append(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    // With 3 rows held and 2 appended, rows 3 to 4 are announced. The empty check above keeps the
    // last row from falling below the first.
    beginInsertRows({}, count(), count() + int(texts.size()) - 1);
    for (const QString &text : texts)
        m_entries.append({text, false});
    endInsertRows();
}

bool TargetList::contains(const QString &text) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&text](const Entry &entry) { return entry.text == text; });
}

void TargetList::removeChecked()
{
    // Walking from the end means a removal never shifts a row not yet visited. Each removal is
    // announced on its own.
    for (int row = count() - 1; row >= 0; --row) {
        if (!m_entries[row].checked)
            continue;
        beginRemoveRows({}, row, row);
        m_entries.removeAt(row);
        endRemoveRows();
    }
}

void TargetList::clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void TargetList::setSendToAll(bool on)
{
    // Clearing through setChecked gives views a dataChanged for each mark that was set.
    if (on)
        for (int row = 0; row < count(); ++row)
            setChecked(row, false);
    m_sendToAll = on;
}

int TargetList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TargetList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry.text;
    case Qt::CheckStateRole:
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool TargetList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, clears the mark.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TargetList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable flag, so views cannot edit the text even though EditRole is
    // answered.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

#include "moc_targetlist.cpp"

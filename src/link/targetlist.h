#pragma once

#include <QAbstractListModel>
#include <QVector>

// The ordered list of controller addresses, each with a check mark, and the "IP ALL"
// switch. Entries are plain texts: nothing is checked until a send uses them.
class TargetList : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TargetList(QObject *parent = nullptr);

    int count() const { return int(m_entries.size()); }
    QString text(int row) const { return m_entries.at(row).text; }
    bool isChecked(int row) const { return m_entries.at(row).checked; }
    void setChecked(int row, bool checked);

    void append(const QString &text);
    // Several at once, in one change of the rows.
    void append(const QStringList &texts);
    bool contains(const QString &text) const;
    void removeChecked();
    void clear();

    // "IP ALL": on sends to every entry; turning it on clears every check mark.
    bool sendToAll() const { return m_sendToAll; }
    void setSendToAll(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Entry
    {
        QString text;
        bool checked = false;
    };
    QVector<Entry> m_entries;
    bool m_sendToAll = true;
};

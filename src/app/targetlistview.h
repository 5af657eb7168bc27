#pragma once

#include <QHash>
#include <QListView>

class QAccessibleInterface;

// The target list as a check list: an address a row, each with its check mark. A screen
// reader finds the rows as list items whose check state it reads and toggles (the toggle
// action ticks or unticks the target as a click on its box does, while the list is enabled),
// and the list's own actions ("Save Targets", "Load Targets") by their names and keys.
class TargetListView : public QListView
{
    Q_OBJECT
public:
    explicit TargetListView(QWidget *parent = nullptr);
    ~TargetListView() override;

    void setModel(QAbstractItemModel *model) override;

    // What a screen reader gets of a row, made once and kept until the rows change.
    QAccessibleInterface *rowAccessible(int row);
    int rowOfAccessible(const QAccessibleInterface *item) const;

private:
    void forgetRowAccessibles();
    void checkStatesChanged(const QModelIndex &from, const QModelIndex &to,
                            const QList<int> &roles);

    QHash<int, unsigned> m_rowIds; // QAccessible::Id of each row's interface
};

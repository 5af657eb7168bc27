/*
 * Gives screen readers the target list as a list of checkable items and reports check-mark changes
 * to them. TargetListAccessible answers child queries by asking the view's rowAccessible and
 * rowOfAccessible. rowAccessible makes one TargetRowAccessible per row on first request, registers
 * it with QAccessible and keeps its id in m_rowIds. forgetRowAccessibles deletes every registered
 * row interface. It runs on a model swap, on destruction and on any model signal that inserts,
 * removes, moves or reorders rows, so a cached interface never stands for a different row. A row's
 * toggle action writes the check state through the model's setData. checkStatesChanged turns
 * dataChanged into state-change events.
 */
#include "targetlistview.h"

#include "accessiblefactory.h"
#include "actionsaccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

namespace {

// A row: its address as its name, its check mark as its state, which the toggle action
// changes as a click on the box does.
class TargetRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The persistent index follows its row through the model changes it survives. The QPointer
    // turns null when the view is destroyed, and isValid then reports false.
    TargetRowAccessible(TargetListView *view, const QPersistentModelIndex &index)
        : m_view(view), m_index(index)
    {
    }

    bool isValid() const override { return m_view && m_index.isValid(); }
    // No QObject backs a row; QAccessible identifies it by the id it gets at registration.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // Only the Name text is answered, with the row's display text (its address).
        return t == QAccessible::Name && isValid() ? m_index.data(Qt::DisplayRole).toString()
                                                   : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect rect = m_view->visualRect(m_index);
        // visualRect is in viewport coordinates, so only its top-left corner is mapped to the
        // screen. For example, a row at (0, 40) in a viewport whose origin is at global (300, 200)
        // gives a rectangle at (300, 240) with the same size.
        return QRect(m_view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // An invalid row reports only the invalid flag, so nothing below touches a dead view or
        // index.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Qt::ItemFlags flags = m_index.flags();
        // The whole view counts, so rows read as disabled while the list is disabled, as TForm1
        // does while "IP ALL" is ticked.
        state.disabled = !m_view->isEnabled() || !(flags & Qt::ItemIsEnabled);
        state.checkable = (flags & Qt::ItemIsUserCheckable) != 0;
        // Only Qt::Checked counts; a partially checked value reads as unchecked.
        state.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        state.focusable = true;
        state.selectable = (flags & Qt::ItemIsSelectable) != 0;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // A row scrolled out of the viewport is marked invisible even though it exists in the
        // model.
        state.invisible = !m_view->isVisible() ||
                          !m_view->viewport()->rect().intersects(m_view->visualRect(m_index));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override
    {
        // When toggling is not possible, no action is offered, so a screen reader does not
        // announce one that would do nothing.
        return toggleable() ? QStringList{toggleAction()} : QStringList();
    }
    void doAction(const QString &actionName) override
    {
        // Checked again here because the row or the list may have changed since the action names
        // were read.
        if (actionName != toggleAction() || !toggleable())
            return;
        // Flips Checked to Unchecked and anything else to Checked. If the model then emits
        // dataChanged with the check role, checkStatesChanged announces the change.
        const bool checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        m_view->model()->setData(m_index, checked ? Qt::Unchecked : Qt::Checked,
                                 Qt::CheckStateRole);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // As a click: on a checkable row of an enabled list ("IP ALL" off).
    bool toggleable() const
    {
        // state() already combines the view's enabled flag, the item's enabled flag and its
        // checkable flag, so toggleable repeats none of those tests.
        const QAccessible::State now = state();
        return isValid() && !now.disabled && now.checkable;
    }

    QPointer<TargetListView> m_view;
    QPersistentModelIndex m_index;
};

// The list: its rows as children, and its actions.
class TargetListAccessible : public ActionsAccessible
{
public:
    explicit TargetListAccessible(TargetListView *view) : ActionsAccessible(view, QAccessible::List)
    {
    }

    // With no model, there are no children.
    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *child(int index) const override
    {
        // Out-of-range indexes return null before any row interface is made.
        return index >= 0 && index < childCount() ? view()->rowAccessible(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Returns -1 for an interface that is not in this view's cache.
        return view()->rowOfAccessible(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The screen point is mapped into viewport coordinates because indexAt expects them.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->rowAccessible(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // A row is the focus child only while the view itself has focus.
        return view()->hasFocus() && current.isValid() ? view()->rowAccessible(current.row())
                                                       : nullptr;
    }

private:
    // The static_cast holds because this class is only constructed with a TargetListView.
    TargetListView *view() const { return static_cast<TargetListView *>(widget()); }
};

} // namespace

TargetListView::TargetListView(QWidget *parent) : QListView(parent)
{
    // Registers the factory so that QAccessible builds a TargetListAccessible for this view.
    installAccessibleFactory<TargetListView, TargetListAccessible>();
    setUniformItemSizes(true); // a row is an address: a long list is laid out at once
}

TargetListView::~TargetListView()
{
    // Deletes the registered row interfaces, which the registry would otherwise keep after the
    // view is gone.
    forgetRowAccessibles();
}

void TargetListView::setModel(QAbstractItemModel *model)
{
    // Cuts every connection from the old model to this view, so that the old model's signals no
    // longer clear the cache or announce changes.
    if (QListView::model())
        QListView::model()->disconnect(this);
    // The cached interfaces hold indexes of the old model, so they are dropped before the switch.
    forgetRowAccessibles();
    QListView::setModel(model);
    // A null model leaves the cache empty; childCount then reports zero.
    if (!model)
        return;
    // Rows that come, go or move are other rows: their interfaces are made again.
    connect(model, &QAbstractItemModel::rowsInserted, this, &TargetListView::forgetRowAccessibles);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TargetListView::forgetRowAccessibles);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TargetListView::forgetRowAccessibles);
    connect(model, &QAbstractItemModel::modelReset, this, &TargetListView::forgetRowAccessibles);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TargetListView::forgetRowAccessibles);
    // dataChanged does not clear the cache, because the rows stay the same; it is only checked for
    // check-mark changes.
    connect(model, &QAbstractItemModel::dataChanged, this, &TargetListView::checkStatesChanged);
}

QAccessibleInterface *TargetListView::rowAccessible(int row)
{
    // A cached row returns the same interface on every call, so a screen reader sees one stable
    // object per row.
    const auto known = m_rowIds.constFind(row);
    if (known != m_rowIds.constEnd())
        return QAccessible::accessibleInterface(*known);
    // Requests with no model or out of range return null and cache nothing.
    if (!model() || row < 0 || row >= model()->rowCount())
        return nullptr;
    auto *item = new TargetRowAccessible(this, model()->index(row, 0));
    // The registry owns the interface from here on; only its id is kept.
    m_rowIds.insert(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

int TargetListView::rowOfAccessible(const QAccessibleInterface *item) const
{
    // A linear scan over the cached rows; its cost grows with how many rows have been asked for.
    for (auto it = m_rowIds.constBegin(); it != m_rowIds.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == item)
            return it.key();
    }
    return -1;
}

void TargetListView::forgetRowAccessibles()
{
    for (const unsigned id : std::as_const(m_rowIds))
        QAccessible::deleteAccessibleInterface(id);
    m_rowIds.clear();
}

// A check mark set or cleared, by a click, a key or "IP ALL", is heard.
void TargetListView::checkStatesChanged(const QModelIndex &from, const QModelIndex &to,
                                        const QList<int> &roles)
{
    // Nothing is done when no assistive technology is active, so no row interfaces are made just
    // for events. An empty roles list means any role may have changed, so it is treated as a check
    // change.
    if (!QAccessible::isActive() || (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole)))
        return;
    QAccessible::State changed;
    // Only the checked field is set, which marks check state as the one state that changed.
    changed.checked = true;
    for (int row = from.row(); row <= to.row(); ++row) {
        // Rows never asked for get their interface made here. For example, dataChanged over rows 2
        // to 4 sends three events.
        if (QAccessibleInterface *item = rowAccessible(row)) {
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

#include "moc_targetlistview.cpp"

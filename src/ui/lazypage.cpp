#include "lazypage.h"

#include <QStackedWidget>

namespace {

bool takesTabFocus(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// The widgets under `root` that take the focus by Tab, in the order Tab visits them.
QWidgetList tabStops(const QWidget *root)
{
    QWidgetList stops;
    const QWidget *window = root->window();
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (w != root && root->isAncestorOf(w) && takesTabFocus(w))
            stops.append(w);
    }
    return stops;
}

} // namespace

void showMadeLate(QWidget *parent, const QObjectList &before)
{
    // Made on a widget already on screen, child widgets stay hidden until shown.
    if (!parent->isVisible())
        return;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && !before.contains(child) &&
            !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    }
}

LazyPage::LazyPage(QWidget *parent) : QWidget(parent) {}

void LazyPage::setBuilder(Builder builder)
{
    m_builder = std::move(builder);
}

void LazyPage::setVisible(bool visible)
{
    if (visible)
        build();
    QWidget::setVisible(visible);
}

void LazyPage::build()
{
    if (m_built || !m_builder)
        return;
    m_built = true;
    const Builder builder = std::move(m_builder);
    m_builder = nullptr;
    builder(this);
    showMadeLate(this);
    takeTabOrderPlace(tabStops(this));
}

// Widgets made late join the end of the window's Tab order; these move to where they stand
// among the pages of the stack.
void LazyPage::takeTabOrderPlace(const QWidgetList &built)
{
    auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
    if (built.isEmpty() || !stack)
        return;
    QWidget *before = nullptr;
    // The last Tab stop of the nearest page before this one that has any.
    for (int i = stack->indexOf(this) - 1; i >= 0 && !before; --i) {
        const QWidgetList stops = tabStops(stack->widget(i));
        if (!stops.isEmpty())
            before = stops.constLast();
    }
    // None: the Tab stop before the stack's pages, where a page's controls made at start
    // would follow.
    QWidget *window = stack->window();
    for (QWidget *w = stack->widget(0)->previousInFocusChain(); !before && w != window;
         w = w->previousInFocusChain()) {
        if (takesTabFocus(w) && !stack->isAncestorOf(w))
            before = w;
    }
    if (!before)
        return;
    for (QWidget *widget : built) {
        QWidget::setTabOrder(before, widget);
        before = widget;
    }
}

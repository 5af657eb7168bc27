#pragma once

#include <QWidget>
#include <functional>

// Shows what was made late on a widget that may be on screen already, as showing it would
// have: every child widget not in `before` that was not hidden on purpose.
void showMadeLate(QWidget *parent, const QObjectList &before = {});

// A tab page whose controls are made the first time it is shown, or asked for from code:
// a page nobody opens costs the start nothing. The controls made late take the place in
// the Tab order that they would have had if made at start: after those of the pages before
// it in its stack, or, before any, where the stack's pages stand.
class LazyPage : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<void(QWidget *page)>;

    explicit LazyPage(QWidget *parent = nullptr);

    // What fills the page. Set it once the page stands in its stack: a page shown before
    // it has a builder stays empty until then.
    void setBuilder(Builder builder);

    bool isBuilt() const { return m_built; }
    // Fills the page now, if it is not filled yet.
    void build();

    void setVisible(bool visible) override;

private:
    void takeTabOrderPlace(const QWidgetList &built);

    Builder m_builder;
    bool m_built = false;
};

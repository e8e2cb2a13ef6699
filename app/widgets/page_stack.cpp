/*
 * Keeps pages in a stacked layout whose last index is the top of the stack. Pages leave through
 * removePage(), which emits nothing; the public methods then choose the page to show and emit
 * currentChanged() once per completed change.
 */
#include "widgets/page_stack.h"

#include <QStackedLayout>

namespace tavik {

PageStack::PageStack(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

void PageStack::push(QWidget *page)
{
    if (!page)
        return;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    emit currentChanged(page);
}

void PageStack::removePage(QWidget *page)
{
    // Leaving the layout does not change the page's parent: it is still a child of the stack, so
    // it must be hidden by hand until it is deleted.
    m_stack->removeWidget(page);
    page->hide();
    // Deleted later: the page may be the one whose button asked to go back.
    page->deleteLater();
}

bool PageStack::pop()
{
    if (!canPop())
        return false;
    removePage(top());
    m_stack->setCurrentIndex(m_stack->count() - 1);
    emit currentChanged(top());
    return true;
}

void PageStack::popToRoot()
{
    if (!canPop())
        return;
    // From depth 4 this removes three pages, top first, and a single signal follows.
    while (m_stack->count() > 1)
        removePage(m_stack->widget(m_stack->count() - 1));
    m_stack->setCurrentIndex(0);
    emit currentChanged(top());
}

void PageStack::replaceTop(QWidget *page)
{
    if (!page)
        return;
    // The old page goes without a signal; push() sends the only one.
    if (QWidget *old = top())
        removePage(old);
    push(page);
}

int PageStack::depth() const
{
    return m_stack->count();
}

QWidget *PageStack::top() const
{
    return m_stack->count() ? m_stack->widget(m_stack->count() - 1) : nullptr;
}

QWidget *PageStack::pageAt(int index) const
{
    // An index out of range gives nullptr.
    return m_stack->widget(index);
}

}  // namespace tavik

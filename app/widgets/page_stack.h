#pragma once

// A stack of pages where only the top one shows (the desktop form of a navigator): push a page
// to open it, pop to go back. The stack owns its pages and deletes a page once it is popped.

#include "app_export.h"

#include <QWidget>

class QStackedLayout;

namespace tavik {

class TAVIK_APP_EXPORT PageStack : public QWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *parent = nullptr);

    // Shows `page` on top (the stack takes ownership).
    void push(QWidget *page);
    // Removes the top page and shows the one below. The last page stays: answers false then.
    bool pop();
    bool canPop() const { return depth() > 1; }
    // Pops every page above the first.
    void popToRoot();
    // Replaces the top page (or pushes when empty).
    void replaceTop(QWidget *page);

    int depth() const;
    QWidget *top() const;
    QWidget *pageAt(int index) const;

signals:
    void currentChanged(QWidget *page);

private:
    void removePage(QWidget *page);

    QStackedLayout *m_stack;
};

}  // namespace tavik

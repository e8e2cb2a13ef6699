/*
 * Wraps the block in stretches on all four sides, puts that in a resizable scroll area and makes
 * the scroll area the page's whole content.
 */
#include "widgets/centred_page.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

void centreOnPage(QWidget *page, QWidget *block)
{
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(24, 24, 24, 24);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // With 1000 against 1 and 1 the block takes nearly all the width; once it reaches its maximum,
    // the side stretches share the rest.
    row->addWidget(block, 1000);  // as wide as it may be, up to its maximum
    row->addStretch(1);
    innerLayout->addStretch(1);
    innerLayout->addLayout(row);
    innerLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

}  // namespace tavik

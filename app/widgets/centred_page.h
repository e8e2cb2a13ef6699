#pragma once

// Lays a page's one block out in the middle of the page: centred both ways, 24 from the edges,
// as wide as the block may grow (up to its maximum width), scrolling when the page is shorter
// than the block. The set-up and pairing screens use it for their single column.

#include "app_export.h"

class QWidget;

namespace tavik {

// Gives `page` a layout holding `block` so; `page` must not have a layout yet.
TAVIK_APP_EXPORT void centreOnPage(QWidget *page, QWidget *block);

}  // namespace tavik

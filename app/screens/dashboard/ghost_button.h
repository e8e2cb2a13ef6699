#pragma once

// The outlined pill button of the dashboard and mail cards: a thin white border (8 %) on a dark
// fill, the glyph (15) and the label (12.5, semi-bold) in white at 72 %.

#include "app_export.h"
#include "widgets/label_button.h"

namespace tavik {

class TAVIK_APP_EXPORT GhostButton : public LabelButton
{
    Q_OBJECT

public:
    GhostButton(const QString &icon, const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace tavik

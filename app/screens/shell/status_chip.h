#pragma once

// One status chip of the sidebar: a pill with a 13-unit glyph and an 11.5 bold label in the
// chip's colour; its fill is the colour at 14 % when on and 7 % when off, its border at 30 % and
// 18 %; a struck chip draws a line through its label.

#include "app_export.h"
#include "screens/shell/sidebar_model.h"

#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT StatusChip : public QWidget
{
    Q_OBJECT

public:
    explicit StatusChip(const SidebarChip &chip = {}, QWidget *parent = nullptr);

    const SidebarChip &chip() const { return m_chip; }
    void setChip(const SidebarChip &chip);
    QColor fillColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarChip m_chip;
};

}  // namespace tavik

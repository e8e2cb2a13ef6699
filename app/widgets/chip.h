#pragma once

// A compact choice or filter: a rounded label with an optional icon. Selectable chips toggle
// (toggled(bool)); plain chips act on click. Selected: tinted with the accent colour (gold
// unless told otherwise); not selected: outlined with the hairline.

#include "app_export.h"
#include "widgets/label_button.h"

#include <QColor>

namespace tavik {

class TAVIK_APP_EXPORT Chip : public LabelButton
{
    Q_OBJECT

public:
    explicit Chip(const QString &label = {}, QWidget *parent = nullptr);

    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);

    // Selectable chips keep a selected state that a click flips.
    bool isSelectable() const { return isCheckable(); }
    void setSelectable(bool selectable) { setCheckable(selectable); }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    // The width a chip of this font showing `label` and `icon` asks for (its size hint's width).
    int widthFor(const QString &label, const QString &icon) const;

    QColor fillColor() const;
    QColor borderColor() const;
    QColor contentColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

}  // namespace tavik

#pragma once

// A compact choice or filter: a rounded label with an optional icon. Selectable chips toggle
// (toggled(bool)); plain chips act on click. Selected: tinted with the accent colour (gold
// unless told otherwise); not selected: outlined with the hairline.

#include "app_export.h"
#include "widgets/label_button.h"

#include <QColor>
#include <QList>
#include <QPair>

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
    // The same for a chip of `font`. Safe on any thread, each with its own copy of the font.
    static int widthFor(const QFont &font, const QString &label, const QString &icon);
    // The widths of chips of `font` showing these labels and icons (label, icon), in order.
    // Many are measured a piece at a time by this thread and, at once, by a few workers of the
    // global pool, each with a font of its own: thousands of labels are not measured one after
    // another here. A worker that starts late finds nothing left, so the answer never waits
    // for a busy pool.
    static QList<int> widthsFor(const QFont &font, const QList<QPair<QString, QString>> &chips);

    QColor fillColor() const;
    QColor borderColor() const;
    QColor contentColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

}  // namespace tavik

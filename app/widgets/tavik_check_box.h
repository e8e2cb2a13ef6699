#pragma once

// The dark theme's check box: a small rounded square, a hairline outline when clear, filled
// gold with a dark tick when ticked; dimmed while disabled, a gold ring while it has the
// keyboard. It is a QCheckBox underneath, so Space toggles it and assistive technology reads it
// as a check box with its state. It draws no text: the row it sits in carries the label, and
// the box takes that label as its accessible name.

#include "app_export.h"

#include <QCheckBox>

namespace tavik {

class TAVIK_APP_EXPORT TavikCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TavikCheckBox(QWidget *parent = nullptr);

    // The look of the current state, for screens and tests.
    QColor fillColor() const;    // transparent while clear
    QColor borderColor() const;
    QColor tickColor() const;    // transparent while clear

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The box without a widget, for painted lists: the state it shows, and the box painted
    // centred in `area` exactly as the widget paints itself.
    struct Look {
        bool checked = false;
        bool enabled = true;
        bool hovered = false;  // under the pointer (or pressed)
        bool down = false;
        bool focused = false;  // has the keyboard: the gold ring
    };
    static QSize boxSize();
    static void paintBox(QPainter &painter, const QRect &area, const Look &look);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

}  // namespace tavik

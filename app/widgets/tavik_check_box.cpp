/*
 * Paints a check box from a small description of its state, so that the widget and lists without a
 * widget per row can share one drawing. paintEvent() collects the live state into a Look and hands
 * it to the static paintBox(), which reads nothing from any widget. The colour getters and
 * paintBox() use the same helper functions, so what they report is what is drawn.
 */
#include "widgets/tavik_check_box.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QPainter>

namespace tavik {

namespace {

constexpr int kBox = 18;     // the square
constexpr int kMargin = 3;   // room for the focus ring around it
constexpr qreal kRadius = 5;

}  // namespace

TavikCheckBox::TavikCheckBox(QWidget *parent) : QCheckBox(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

// A clear box has no fill, which lets the hover tint painted beneath it show through.
QColor fillFor(bool checked)
{
    return checked ? tavik::color(ColorRole::Gold) : QColor(Qt::transparent);
}

QColor borderFor(bool checked)
{
    return checked ? tavik::color(ColorRole::Gold) : tavik::color(ColorRole::TextSecondary);
}

QColor tickFor(bool checked)
{
    return checked ? tavik::color(ColorRole::InkOnGold) : QColor(Qt::transparent);
}

}  // namespace

QColor TavikCheckBox::fillColor() const
{
    return fillFor(isChecked());
}

QColor TavikCheckBox::borderColor() const
{
    return borderFor(isChecked());
}

QColor TavikCheckBox::tickColor() const
{
    return tickFor(isChecked());
}

QSize TavikCheckBox::sizeHint() const
{
    return boxSize();
}

QSize TavikCheckBox::boxSize()
{
    // The square plus the ring margin on both sides: 18 + 2 * 3 = 24.
    return QSize(kBox + 2 * kMargin, kBox + 2 * kMargin);
}

bool TavikCheckBox::hitButton(const QPoint &pos) const
{
    // The whole widget reacts, including the margin around the square, and not just the area the
    // style would assign to the indicator.
    return rect().contains(pos);
}

void TavikCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBox(p, rect(),
             Look{.checked = isChecked(), .enabled = isEnabled(), .hovered = underMouse() || isDown(), .down = isDown(),
                  .focused = hasFocus()});
}

void TavikCheckBox::paintBox(QPainter &p, const QRect &area, const Look &look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 2.0 keeps the half pixel when the area and the box differ by an odd amount.
    const QRectF box(area.left() + (area.width() - kBox) / 2.0, area.top() + (area.height() - kBox) / 2.0, kBox, kBox);
    if (!look.enabled)
        p.setOpacity(0.45);

    // A ticked box is filled with gold, which would cover this tint, so it is drawn for a clear
    // one alone.
    if (look.enabled && look.hovered && !look.checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, look.down ? 0.10 : 0.05));
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    const qreal pen = 1.5;
    p.setPen(QPen(borderFor(look.checked), pen));
    p.setBrush(fillFor(look.checked));
    // The path moves in by 0.75, half the pen, and its radius drops to 4.25, so the outer edge of
    // the stroke keeps the full size and the radius of 5.
    p.drawRoundedRect(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), kRadius - pen / 2, kRadius - pen / 2);
    if (look.checked)
        paintIcon(p, box.adjusted(0.5, 0.5, -0.5, -0.5), QStringLiteral("check"), tickFor(look.checked));

    if (look.focused) {
        // The dimming of a disabled box must not carry over to the ring.
        p.setOpacity(1);
        p.setPen(QPen(tavik::color(ColorRole::Gold, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        // The ring's path lies 2.25 outside the square; half its 1.5 pen brings the outer edge to
        // exactly 3, the margin reserved for it.
        const qreal out = kMargin - 0.75;
        p.drawRoundedRect(box.adjusted(-out, -out, out, out), kRadius + out, kRadius + out);
    }
    p.restore();
}

}  // namespace tavik

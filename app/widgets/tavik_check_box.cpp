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

QColor TavikCheckBox::fillColor() const
{
    return isChecked() ? tavik::color(ColorRole::Gold) : QColor(Qt::transparent);
}

QColor TavikCheckBox::borderColor() const
{
    return isChecked() ? tavik::color(ColorRole::Gold) : tavik::color(ColorRole::TextSecondary);
}

QColor TavikCheckBox::tickColor() const
{
    return isChecked() ? tavik::color(ColorRole::InkOnGold) : QColor(Qt::transparent);
}

QSize TavikCheckBox::sizeHint() const
{
    return QSize(kBox + 2 * kMargin, kBox + 2 * kMargin);
}

bool TavikCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void TavikCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - kBox) / 2.0, (height() - kBox) / 2.0, kBox, kBox);
    if (!isEnabled())
        p.setOpacity(0.45);

    if (isEnabled() && (underMouse() || isDown()) && !isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    const qreal pen = 1.5;
    p.setPen(QPen(borderColor(), pen));
    p.setBrush(fillColor());
    p.drawRoundedRect(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), kRadius - pen / 2, kRadius - pen / 2);
    if (isChecked())
        paintIcon(p, box.adjusted(0.5, 0.5, -0.5, -0.5), QStringLiteral("check"), tickColor());

    if (hasFocus()) {
        p.setOpacity(1);
        p.setPen(QPen(tavik::color(ColorRole::Gold, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        const qreal out = kMargin - 0.75;
        p.drawRoundedRect(box.adjusted(-out, -out, out, out), kRadius + out, kRadius + out);
    }
}

}  // namespace tavik

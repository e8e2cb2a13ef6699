#include "widgets/chip.h"

#include "theme/tavik_theme.h"

#include <QPainter>

#include <cmath>

namespace tavik {

namespace {
constexpr int kHeight = 32;
constexpr IconLabelMetrics kLine{.padX = 12, .iconSize = 16, .gap = 6};
constexpr qreal kRadius = 10;
}  // namespace

Chip::Chip(const QString &label, QWidget *parent)
    : LabelButton(label, textStyle(TextRole::ChipLabel).font(), kHeight, kLine, parent),
      m_accent(tavik::color(ColorRole::Gold))
{
}

int Chip::widthFor(const QString &label, const QString &icon) const
{
    return int(std::ceil(iconLabelWidth(font(), label, icon, kLine)));
}

void Chip::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

void Chip::setSelected(bool selected)
{
    if (!isCheckable())
        setCheckable(true);
    setChecked(selected);
}

QColor Chip::fillColor() const
{
    if (isSelected())
        return withOpacity(m_accent, 0.16);
    return tavik::color(ColorRole::FieldFill);
}

QColor Chip::borderColor() const
{
    if (isSelected())
        return withOpacity(m_accent, 0.55);
    return tavik::color(ColorRole::Hairline);
}

QColor Chip::contentColor() const
{
    if (!isEnabled())
        return tavik::color(ColorRole::TextMuted);
    return isSelected() ? m_accent : tavik::color(ColorRole::TextSecondary);
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, kRadius, kRadius);
    if (isHighlighted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    paintLabel(p, contentColor());
}

}  // namespace tavik

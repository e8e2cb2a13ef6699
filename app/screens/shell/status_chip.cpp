/*
 * Paints one SidebarChip and reports the size it needs. setChip stores a changed chip, then asks
 * for a new layout and a repaint. sizeHint and paintEvent measure with the same chipStyle and
 * constants, so a change to one must reach the other or labels get cut.
 */
#include "screens/shell/status_chip.h"

#include "theme/material_icon.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavik {

namespace {

constexpr int kHeight = 24;
constexpr int kPadX = 8;
constexpr int kIcon = 13;
constexpr int kGap = 4;

TextStyle chipStyle()
{
    return textStyle(TextRole::PillLabel).withSize(11.5).withWeight(700);
}

}  // namespace

StatusChip::StatusChip(const SidebarChip &chip, QWidget *parent) : QWidget(parent), m_chip(chip)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(chip.label);
}

void StatusChip::setChip(const SidebarChip &chip)
{
    if (chip == m_chip)
        return;
    m_chip = chip;
    setAccessibleName(chip.label);
    // The label sets the width, so a layout must ask for the hint again.
    updateGeometry();
    update();
}

QColor StatusChip::fillColor() const
{
    return color(m_chip.color, m_chip.on ? 0.14 : 0.07);
}

QColor StatusChip::borderColor() const
{
    return color(m_chip.color, m_chip.on ? 0.30 : 0.18);
}

QSize StatusChip::sizeHint() const
{
    const qreal text = QFontMetricsF(chipStyle().font()).horizontalAdvance(m_chip.label);
    // Rounded up so that no fraction of the text is lost: a label 40.2 wide gives 8 + 13 + 4 +
    // 40.2 + 8 = 73.2, hence 74.
    return QSize(int(std::ceil(kPadX + kIcon + kGap + text + kPadX)), kHeight);
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QColor c = color(m_chip.color);
    paintIcon(p, QRectF(kPadX, (height() - kIcon) / 2.0, kIcon, kIcon), m_chip.icon, c);
    const QFont font = chipStyle().font();
    const QFontMetricsF fm(font);
    const qreal x = kPadX + kIcon + kGap;
    // The extra 1 is tolerance: a chip at its hinted width doesn't lose letters to a rounding
    // difference.
    const QString text = fm.elidedText(m_chip.label, Qt::ElideRight, width() - x - kPadX + 1);
    p.setFont(font);
    p.setPen(c);
    const qreal baseline = (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    p.drawText(QPointF(x, baseline), text);
    if (m_chip.struck) {
        // Half the x-height above the baseline runs through the middle of the small letters; the
        // line spans the text as elided.
        const qreal y = baseline - fm.xHeight() / 2;
        p.setPen(QPen(c, 1.2));
        p.drawLine(QPointF(x, y), QPointF(x + fm.horizontalAdvance(text), y));
    }
}

}  // namespace tavik

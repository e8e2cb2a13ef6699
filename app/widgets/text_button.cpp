/*
 * Paints a flat text button: the label is drawn over a rounded tint that shows only while the
 * button is highlighted, and text and tint both start from one stored colour.
 */
#include "widgets/text_button.h"

#include "theme/tavik_theme.h"

#include <QPainter>

namespace tavik {

namespace {
constexpr int kHeight = 36;
constexpr IconLabelMetrics kLine{.padX = 12, .iconSize = 18, .gap = 6};
}  // namespace

TextButton::TextButton(const QString &label, QWidget *parent)
    : LabelButton(label, textStyle(TextRole::LabelLarge).font(), kHeight, kLine, parent),
      m_color(tavik::color(ColorRole::Gold))
{
}

void TextButton::setColor(const QColor &c)
{
    m_color = c;
    update();
}

QColor TextButton::effectiveColor() const
{
    // A disabled button takes the muted colour whatever setColor() chose; m_color is kept, so
    // enabling the button brings it back.
    return isEnabled() ? m_color : tavik::color(ColorRole::TextMuted);
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHighlighted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_color, isDown() ? 0.16 : 0.08));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    paintLabel(p, effectiveColor());
}

}  // namespace tavik

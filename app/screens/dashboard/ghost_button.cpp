/*
 * Hands LabelButton the font, height and line metrics, then paints the pill's border and fill
 * itself and leaves glyph and label to paintLabel, in a colour that depends on whether the button
 * is enabled.
 */
#include "screens/dashboard/ghost_button.h"

#include "theme/tavik_theme.h"

#include <QPainter>

namespace tavik {

namespace {
constexpr int kHeight = 34;
constexpr IconLabelMetrics kLine{.padX = 14, .iconSize = 15, .gap = 6};
}  // namespace

GhostButton::GhostButton(const QString &icon, const QString &label, QWidget *parent)
    : LabelButton(label, textStyle(TextRole::BodySmall).withSize(12.5).withWeight(600).font(), kHeight, kLine, parent)
{
    setIconName(icon);
}

void GhostButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide border covers whole pixels and is not cut at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(tavik::color(ColorRole::TextPrimary, isHighlighted() ? 0.18 : 0.08), 1));
    p.setBrush(tavik::color(ColorRole::FieldFill));
    p.drawRoundedRect(r, radius, radius);
    paintLabel(p, isEnabled() ? tavik::color(ColorRole::TextPrimary, 0.72) : tavik::color(ColorRole::TextMuted));
}

}  // namespace tavik

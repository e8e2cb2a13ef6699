/*
 * Paints a count with its icon and label straight from the stored values, without child widgets.
 */
#include "screens/planner/planner_stat.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tavik {

PlannerStat::PlannerStat(const QString &icono, QRgb color, const QString &etiqueta, QWidget *parent)
    : QWidget(parent), _icono(icono), _color(color), _etiqueta(etiqueta)
{
    setFixedHeight(128);
    // Repeats the initial 0 so that the accessible name is set from the start; it reads _etiqueta,
    // which the initialiser list has already filled.
    setCuenta(0);
}

void PlannerStat::setCuenta(int cuenta)
{
    _cuenta = cuenta;
    setAccessibleName(_etiqueta + QStringLiteral(": ") + QString::number(cuenta));
    update();
}

void PlannerStat::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on whole pixels; without it the stroke would
    // straddle two pixels and be cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, ThemeMetrics::cardRadius, ThemeMetrics::cardRadius);
    p.fillPath(shape, color(ColorRole::CardFill));
    p.setPen(QPen(color(ColorRole::CardBorder), 1));
    p.drawPath(shape);

    const QRectF inner = QRectF(rect()).adjusted(16, 16, -8, -8);
    const QColor accent = QColor::fromRgba(_color);
    const QRectF circle(inner.left(), inner.top(), 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.18));
    p.drawEllipse(circle);
    paintIcon(p, circle.adjusted(9, 9, -9, -9), _icono, accent);

    const TextStyle label = textStyle(TextRole::BodySmall).withSize(13).withColor(color(ColorRole::TextMuted));
    const TextStyle count = textStyle(TextRole::HeadingMedium).withSize(26).withWeight(800);
    const QFontMetricsF lf(label.font());
    const QFontMetricsF cf(count.font());
    // The text is placed from the bottom up: the inner box ends at 128 - 8 = 120, so a label 17 px
    // high starts at 103 and the count ends there.
    const qreal labelTop = inner.bottom() - lf.height();
    p.setFont(label.font());
    p.setPen(label.color);
    // At the minimum width of 60 only 60 - 24 = 36 px remain, so a long label is shortened with an
    // ellipsis.
    p.drawText(QRectF(inner.left(), labelTop, inner.width(), lf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lf.elidedText(_etiqueta, Qt::ElideRight, inner.width()));
    p.setFont(count.font());
    p.setPen(color(ColorRole::TextPrimary));
    p.drawText(QRectF(inner.left(), labelTop - cf.height(), inner.width(), cf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(_cuenta));
}

}  // namespace tavik

/*
 * Paints the small pieces of the agenda and side column with QPainter, in colours taken from the
 * caller or the theme. The free functions draw a tinted circle or a pill straight onto a painter
 * they are handed and put its state back afterwards, so they can be called in the middle of a
 * larger paint. The circle widget stores an icon and a colour and passes them to the same drawing
 * function. The switch takes its state and thumb position from its base class, replaces the
 * drawing, and turns a click into a signal for its owner to answer.
 */
#include "screens/planner/planner_widgets.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavik {

namespace {
constexpr qreal kPillPadX = 9;
constexpr qreal kPillPadY = 3;
}  // namespace

void paintCirculo(QPainter &p, const QRectF &circle, const QString &icon, QRgb rgb)
{
    const QColor accent = QColor::fromRgba(rgb);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.18));
    p.drawEllipse(circle);
    const qreal icono = circle.width() / 2;
    paintIcon(p, QRectF(circle.center().x() - icono / 2, circle.center().y() - icono / 2, icono, icono), icon, accent);
    p.restore();
}

QFont pillFont()
{
    return textStyle(TextRole::BodySmall).withSize(12).withWeight(600).font();
}

qreal pillWidth(const QString &text)
{
    // Rounding the advance up keeps the text from being cut by a fraction of a pixel: an advance
    // of 41.2 gives 42 + 18 = 60.
    return std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(text)) + 2 * kPillPadX;
}

qreal pillHeight()
{
    return std::ceil(QFontMetricsF(pillFont()).height()) + 2 * kPillPadY;
}

// The returned width lets a caller place the next thing to the left of this pill without measuring
// the text again.
qreal paintPill(QPainter &p, qreal right, qreal centreY, const QString &text, QRgb rgb)
{
    const QColor c = QColor::fromRgba(rgb);
    const qreal w = pillWidth(text);
    const qreal h = pillHeight();
    const QRectF box(right - w, centreY - h / 2, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards puts the 1 px outline on pixel centres, so it stays sharp and inside
    // the box.
    const QRectF edge = box.adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    p.fillPath(shape, withOpacity(c, 0.14));
    p.setPen(QPen(withOpacity(c, 0.40), 1));
    p.drawPath(shape);
    p.setFont(pillFont());
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
    return w;
}

// --- PlannerCirculo ---------------------------------------------------------------------------

PlannerCirculo::PlannerCirculo(const QString &icon, QRgb color, int size, QWidget *parent)
    : QWidget(parent), _icono(icon), _color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PlannerCirculo::set(const QString &icon, QRgb color)
{
    if (icon == _icono && color == _color)
        return;
    _icono = icon;
    _color = color;
    update();
}

void PlannerCirculo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCirculo(p, QRectF(rect()), _icono, _color);
}

// --- PlannerSwitch ----------------------------------------------------------------------------

PlannerSwitch::PlannerSwitch(bool on, QWidget *parent) : TavikSwitch(on, parent) {}

// The button calls this on a click to move to its next state. Leaving the checked state alone here
// is what keeps the switch still until the owner sets it.
void PlannerSwitch::nextCheckState()
{
    Q_EMIT pedido(!isChecked());
}

void PlannerSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const qreal t = thumbPosition();
    const QRectF track(0, 0, width(), height());
    const qreal r = track.height() / 2;
    const QColor off = color(ColorRole::FieldFill);
    const QColor on = color(ColorRole::Gold);
    // Blends each channel by the thumb's position, so the track changes colour along with the
    // slide.
    const QColor mix = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t),
                                        float(off.greenF() + (on.greenF() - off.greenF()) * t),
                                        float(off.blueF() + (on.blueF() - off.blueF()) * t), 1.0f);
    p.setPen(t < 0.5 ? QPen(color(ColorRole::Hairline), 1) : Qt::NoPen);
    p.setBrush(mix);
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::TextPrimary, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);
    }
    const qreal inset = 3;
    const qreal d = track.height() - 2 * inset;
    // The thumb travels between equal gaps: on a 40 by 22 track d is 16, and x runs from 3 to 21,
    // ending 3 px from the right edge.
    const qreal x = inset + (track.width() - d - 2 * inset) * t;
    p.setPen(Qt::NoPen);
    p.setBrush(color(ColorRole::TextPrimary));
    p.drawEllipse(QRectF(x, inset, d, d));
}

}  // namespace tavik

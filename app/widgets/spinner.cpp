/*
 * Draws a turning arc whose shape depends only on elapsed time, so no animation state is carried
 * from frame to frame. A timer requests repaints while the widget is on screen, and each repaint
 * passes the clock's reading to the static paintFrame(), which can also draw on another painter.
 */
#include "widgets/spinner.h"

#include "theme/tavik_theme.h"
#include "widgets/on_screen_watch.h"

#include <QPainter>

#include <cmath>

namespace tavik {

Spinner::Spinner(int diameter, qreal strokeWidth, const QColor &c, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth),
      m_color(c.isValid() ? c : tavik::color(ColorRole::Gold))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The clock keeps running while the timer is stopped, so on return the arc appears where the
    // elapsed time puts it.
    m_clock.start();
    m_watch = new OnScreenWatch(this, [this](bool onScreen) {
        if (onScreen)
            m_timer.start();
        else
            m_timer.stop();
    });
}

void Spinner::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
    update();
}

void Spinner::setStrokeWidth(qreal width)
{
    m_stroke = width;
    update();
}

void Spinner::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void Spinner::paintFrame(QPainter &p, const QRectF &rect, const QColor &color, qreal stroke,
                         qint64 elapsedMs)
{
    // One turn every 1.4 s; the arc breathes between 20 and 270 degrees. The first frame
    // already shows a good part of the arc.
    elapsedMs += 350;
    const qreal t = qreal(elapsedMs % 1400) / 1400.0;
    // This second turn, with a 2 s period, is added to the 1.4 s one, so the arc reaches its
    // longest at a different angle each cycle; the whole pattern repeats after 14 s.
    const qreal rotation = 360.0 * qreal(elapsedMs % 2000) / 2000.0;
    // At elapsed 0 the offset gives t = 0.25, hence a sweep of 20 + 250 * 0.5 = 145 degrees,
    // starting at 63 + 90 = 153.
    const qreal sweep = 20 + 250 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    // When t wraps to 0 this drops by a full 360 degrees, so no jump is seen. Both angles are
    // negated for drawArc() to run clockwise.
    const qreal start = rotation + 360.0 * t;
    // The stroke is centred on the arc's path, so half its width is taken off each side to keep it
    // within the rectangle.
    const QRectF arc = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in 1/16 degree, counter-clockwise from three o'clock.
    p.drawArc(arc, int(-(start)*16), int(-sweep * 16));
    p.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The shorter side sets the size and the square is centred: 60 by 36 gives a side of 36 at x =
    // 12.
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    paintFrame(p, square, m_color, m_stroke, m_clock.elapsed());
}

}  // namespace tavik

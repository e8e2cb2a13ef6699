#include "screens/connecting/connecting_pulse.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QPainter>

#include <cmath>

namespace tavik {

ConnectingPulse::ConnectingPulse(bool remoto, QWidget *parent) : QWidget(parent), m_remoto(remoto)
{
    setFixedSize(kSide, kSide);
    m_clock.start();
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ConnectingPulse::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    updateTimer();
    update();
}

QString ConnectingPulse::iconName() const
{
    if (m_remoto)
        return m_active ? QStringLiteral("wifi_find") : QStringLiteral("wifi_off");
    return m_active ? QStringLiteral("bluetooth_searching") : QStringLiteral("bluetooth_disabled");
}

qreal ConnectingPulse::ringDiameter(qreal v, qreal offset)
{
    const qreal t = std::fmod(offset + v, 1.0);
    return 60 + 60 * t;
}

qreal ConnectingPulse::ringOpacity(qreal v, qreal offset)
{
    const qreal t = std::fmod(offset + v, 1.0);
    return std::clamp(0.35 * (1 - t), 0.0, 1.0);
}

void ConnectingPulse::updateTimer()
{
    if (m_active && isVisible())
        m_frames.start();
    else
        m_frames.stop();
}

void ConnectingPulse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void ConnectingPulse::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

void ConnectingPulse::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const QColor gold = color(ColorRole::Gold);
    if (m_active) {
        const qreal v = qreal(m_clock.elapsed() % kCycleMs) / kCycleMs;
        p.setBrush(Qt::NoBrush);
        for (qreal offset : {0.0, 0.5}) {
            // The 2-wide outline stays inside the square.
            const qreal r = ringDiameter(v, offset) / 2 - 1;
            p.setPen(QPen(withOpacity(gold, ringOpacity(v, offset)), 2));
            p.drawEllipse(c, r, r);
        }
    }
    p.setPen(QPen(withOpacity(gold, 0.5), 2));
    p.setBrush(withOpacity(gold, m_active ? 0.18 : 0.10));
    p.drawEllipse(c, 29, 29);
    paintIcon(p, QRectF(c.x() - 13, c.y() - 13, 26, 26), iconName(), gold);
}

}  // namespace tavik

#include "screens/connecting/connecting_pulse.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/on_screen_watch.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

// Adds to `image` (premultiplied, device pixels) a circle outline of `width` around `centre` at
// `radius`, in `colour` at `opacity`. Each pixel is covered by how far its centre lies inside
// the outline's two edges (half a pixel of softness on each), which is how the antialiased
// painter's outline looks; only the pixels near the circle are visited.
void addRing(QImage &image, const QPointF &centre, qreal radius, qreal width, const QColor &colour, qreal opacity)
{
    const qreal inner = radius - width / 2;
    const qreal outer = radius + width / 2;
    const int red = colour.red(), green = colour.green(), blue = colour.blue();
    const qreal alpha = colour.alphaF() * opacity;
    const int top = std::max(0, int(std::floor(centre.y() - outer - 1)));
    const int bottom = std::min(image.height() - 1, int(std::ceil(centre.y() + outer + 1)));
    for (int y = top; y <= bottom; ++y) {
        const qreal dy = y + 0.5 - centre.y();
        const qreal reach = std::sqrt(std::max(0.0, (outer + 1) * (outer + 1) - dy * dy));
        const qreal hole2 = (inner - 1) * (inner - 1) - dy * dy;
        const qreal hole = inner > 1 && hole2 > 0 ? std::sqrt(hole2) : 0.0;
        // The row meets the outline on the left and on the right of the hole (one span without it).
        const int leftFrom = std::max(0, int(std::floor(centre.x() - reach)));
        const int leftTo = int(std::ceil(centre.x() - hole));
        const int rightFrom = int(std::floor(centre.x() + hole));
        const int rightTo = std::min(image.width() - 1, int(std::ceil(centre.x() + reach)));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto cover = [&](int x) {
            const qreal dx = x + 0.5 - centre.x();
            const qreal d = std::sqrt(dx * dx + dy * dy);
            const qreal c = std::clamp(std::min(outer - d, d - inner) + 0.5, 0.0, 1.0);
            if (c <= 0)
                return;
            const int a = qRound(255 * alpha * c);
            if (a <= 0)
                return;
            const QRgb src = qPremultiply(qRgba(red, green, blue, a));
            const QRgb dst = line[x];
            const int keep = 255 - a;
            line[x] = qRgba(qRed(src) + qRed(dst) * keep / 255, qGreen(src) + qGreen(dst) * keep / 255,
                            qBlue(src) + qBlue(dst) * keep / 255, a + qAlpha(dst) * keep / 255);
        };
        if (rightFrom <= leftTo) {
            for (int x = leftFrom; x <= rightTo; ++x)
                cover(x);
        } else {
            for (int x = leftFrom; x <= std::min(leftTo, rightTo); ++x)
                cover(x);
            for (int x = std::max(rightFrom, leftFrom); x <= rightTo; ++x)
                cover(x);
        }
    }
}

}  // namespace

ConnectingPulse::ConnectingPulse(bool remoto, QWidget *parent) : QWidget(parent), m_remoto(remoto)
{
    setFixedSize(kSide, kSide);
    m_clock.start();
    // 12 frames a second: the rings grow by about two pixels a frame, which the eye still takes
    // for a steady swell, at a fraction of the cost while the owner waits.
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_watch = new OnScreenWatch(this, [this](bool) { updateTimer(); });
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
    if (m_active && m_watch->onScreen())
        m_frames.start();
    else
        m_frames.stop();
}

const QPixmap &ConnectingPulse::discPicture(qreal dpr)
{
    const QString key = iconName() + QLatin1Char('@') + QString::number(dpr);
    if (key == m_discKey)
        return m_disc;
    m_disc = QPixmap(QSize(kSide, kSide) * dpr);
    m_disc.setDevicePixelRatio(dpr);
    m_disc.fill(Qt::transparent);
    QPainter p(&m_disc);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(kSide / 2.0, kSide / 2.0);
    const QColor gold = color(ColorRole::Gold);
    p.setPen(QPen(withOpacity(gold, 0.5), 2));
    p.setBrush(withOpacity(gold, m_active ? 0.18 : 0.10));
    p.drawEllipse(c, 29, 29);
    paintIcon(p, QRectF(c.x() - 13, c.y() - 13, 26, 26), iconName(), gold);
    m_discKey = key;
    return m_disc;
}

void ConnectingPulse::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const QPointF origin((width() - kSide) / 2, (height() - kSide) / 2);
    if (m_active) {
        const QSize device = QSize(kSide, kSide) * dpr;
        if (m_rings.size() != device) {
            m_rings = QImage(device, QImage::Format_ARGB32_Premultiplied);
            m_rings.setDevicePixelRatio(dpr);
        }
        m_rings.fill(Qt::transparent);
        const qreal v = qreal(m_clock.elapsed() % kCycleMs) / kCycleMs;
        const QPointF c(kSide / 2.0 * dpr, kSide / 2.0 * dpr);
        const QColor gold = color(ColorRole::Gold);
        for (qreal offset : {0.0, 0.5}) {
            // The 2-wide outline stays inside the square.
            const qreal r = ringDiameter(v, offset) / 2 - 1;
            addRing(m_rings, c, r * dpr, 2 * dpr, gold, ringOpacity(v, offset));
        }
        p.drawImage(origin, m_rings);
    } else {
        m_rings = QImage();
    }
    p.drawPixmap(origin, discPicture(dpr));
}

}  // namespace tavik

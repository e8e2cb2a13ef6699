#include "widgets/robot_figure.h"

#include "theme/box_shadow.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavik {

namespace {

const QString kRobotDir = QStringLiteral(":/tavik/robot/");

// The body pictures are drawn for a frame of 840 by 812, with the face disc centred at
// 599/1204 of the width and 301/582 of the height, 45/86 of the width across.
constexpr qreal kFrameAspect = 812.0 / 840.0;
constexpr qreal kFaceX = 599.0 / 1204.0;
constexpr qreal kFaceY = 301.0 / 582.0;
constexpr qreal kFaceDiameter = 45.0 / 86.0;

int intervalFor(bool moving)
{
    return moving ? 16 : 40;
}

}  // namespace

RobotFigure::RobotFigure(qreal size, Mood mood, const QString &color, QWidget *parent)
    : QWidget(parent), m_size(size), m_mood(mood), m_color(color)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qRound(m_size));
    setAccessibleName(QStringLiteral("Tavik"));
    m_clock.start();
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        if (m_hop == Hop::Settling && !isSettling())
            m_hop = Hop::Rest;
        updateTimer();
        update();
    });
    checkMood();
}

void RobotFigure::setFigureSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    setFixedHeight(qRound(m_size));
    updateGeometry();
    update();
}

void RobotFigure::setMood(Mood mood)
{
    if (mood == m_mood)
        return;
    m_mood = mood;
    checkMood();
    update();
}

void RobotFigure::setColorName(const QString &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

const QStringList &RobotFigure::knownColors()
{
    static const QStringList names{QStringLiteral("blanco"),   QStringLiteral("gris"),  QStringLiteral("rojo"),
                                   QStringLiteral("rosa"),     QStringLiteral("naranja"), QStringLiteral("amarillo"),
                                   QStringLiteral("verde"),    QStringLiteral("azul"),  QStringLiteral("morado"),
                                   QStringLiteral("dorado")};
    return names;
}

QString RobotFigure::bodyPathFor(const QString &color)
{
    // Only names of the fixed set reach a path: whatever the robot reports never names a file.
    if (knownColors().contains(color))
        return kRobotDir + QStringLiteral("cuerpo-") + color + QStringLiteral(".svg");
    return kRobotDir + QStringLiteral("cuerpo.svg");
}

QString RobotFigure::facePathFor(Mood mood)
{
    switch (mood) {
    case Mood::happy:
    case Mood::content:
        return kRobotDir + QStringLiteral("caras/feliz.svg");
    case Mood::love:
        return kRobotDir + QStringLiteral("caras/carino.svg");
    case Mood::sleepy:
        return kRobotDir + QStringLiteral("caras/dormido.svg");
    case Mood::neutral:
    case Mood::sad:
    case Mood::angry:
    case Mood::surprised:
    case Mood::cry:
        break;
    }
    return kRobotDir + QStringLiteral("caras/neutral.svg");
}

qreal RobotFigure::hopCurve(qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t < 0.15) {
        const qreal u = t / 0.15;
        return -kHopHeight * (1 - (1 - u) * (1 - u));  // ease-out: quick start, soft top
    }
    if (t < 0.30) {
        const qreal u = (t - 0.15) / 0.15;
        return -kHopHeight + kHopHeight * u * u;  // ease-in: soft top, quick landing
    }
    return 0;
}

qreal RobotFigure::haloPulse(qreal v)
{
    return 0.5 * std::sin(2 * std::numbers::pi * v) + 0.5;
}

bool RobotFigure::isSettling() const
{
    return m_hop == Hop::Settling && now() - m_settleStartMs < kSettleMs && m_hopFrom > 0;
}

qreal RobotFigure::hopValue() const
{
    switch (m_hop) {
    case Hop::Rest:
        return 0;
    case Hop::Repeating: {
        const qreal v = m_hopFrom + qreal(now() - m_hopStartMs) / kHopCycleMs;
        return v - std::floor(v);
    }
    case Hop::Settling: {
        const qreal left = 1 - qreal(now() - m_settleStartMs) / kSettleMs;
        return left <= 0 ? 0 : m_hopFrom * left;
    }
    }
    return 0;
}

void RobotFigure::checkMood()
{
    const qreal current = hopValue();
    if (m_mood == Mood::happy) {
        if (m_hop != Hop::Repeating) {
            m_hop = Hop::Repeating;
            m_hopFrom = current;
            m_hopStartMs = now();
        }
    } else if (m_hop != Hop::Rest) {
        m_hop = current > 0 ? Hop::Settling : Hop::Rest;
        m_hopFrom = current;
        m_settleStartMs = now();
    }
    updateTimer();
}

void RobotFigure::updateTimer()
{
    if (!isVisible()) {
        m_frames.stop();
        return;
    }
    const int interval = intervalFor(m_hop != Hop::Rest);
    if (!m_frames.isActive() || m_frames.interval() != interval)
        m_frames.start(interval);
}

void RobotFigure::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void RobotFigure::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

QSize RobotFigure::sizeHint() const
{
    return QSize(qRound(m_size * 1.2), qRound(m_size));
}

QSize RobotFigure::minimumSizeHint() const
{
    return QSize(qRound(m_size * 0.9), qRound(m_size));
}

QPixmap RobotFigure::picture(const QString &path, const QSize &size, QPixmap &cache, QString &cacheKey) const
{
    const qreal dpr = devicePixelRatioF();
    const QString key = path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
                        + QString::number(size.height()) + QLatin1Char('@') + QString::number(dpr);
    if (key == cacheKey)
        return cache;
    QSvgRenderer renderer(path);
    if (!renderer.isValid() && path != kRobotDir + QStringLiteral("cuerpo.svg") && path.contains(QStringLiteral("cuerpo")))
        renderer.load(kRobotDir + QStringLiteral("cuerpo.svg"));  // a body that cannot load: the plain one
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaled to fit inside the box without cropping.
        QSizeF natural = renderer.defaultSize();
        natural.scale(QSizeF(size), Qt::KeepAspectRatio);
        const QRectF target((size.width() - natural.width()) / 2, (size.height() - natural.height()) / 2,
                            natural.width(), natural.height());
        renderer.render(&p, target);
    }
    cache = pixmap;
    cacheKey = key;
    return cache;
}

void RobotFigure::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal s = m_size;
    const qreal cx = width() / 2.0;
    const qreal bottom = height();
    const QColor green = color(ColorRole::Success);
    const QColor grey = withOpacity(color(ColorRole::TextPrimary), 0.6);

    // 1. Grass strip, 0.03 S above the bottom.
    {
        const qreal w = 0.8 * s;
        const QRectF strip(cx - w / 2, bottom - 0.03 * s - 20, w, 20);
        paintIcon(p, QRectF(strip.left() + 10, strip.bottom() - 24, 24, 24), QStringLiteral("grass"),
                  withOpacity(green, 0.6));
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(grey, 0.5));
        p.drawRoundedRect(QRectF(strip.left() + 45, strip.bottom() - 2 - 3, 4, 3), 2, 2);
        paintIcon(p, QRectF(strip.right() - 20 - 18, strip.bottom() - 18, 18, 18), QStringLiteral("grass"),
                  withOpacity(green.lighter(125), 0.5));
        p.setBrush(withOpacity(grey, 0.4));
        p.drawRoundedRect(QRectF(strip.right() - 50 - 6, strip.bottom() - 1 - 4, 6, 4), 3, 3);
        paintIcon(p, QRectF(strip.right() - 70 - 14, strip.bottom() - 14, 14, 14), QStringLiteral("eco"),
                  withOpacity(green, 0.4));
    }

    // 2. Ground shadow, 0.05 S above the bottom.
    {
        const QRectF ground(cx - 0.3 * s, bottom - 0.05 * s - 0.08 * s, 0.6 * s, 0.08 * s);
        paintBoxShadow(p, ground, ground.height() / 2,
                       BoxShadow{withOpacity(color(ColorRole::Shadow), 0.15), QPointF(0, 0), 8, 2});
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color(ColorRole::Shadow), 0.25));
        p.drawEllipse(ground);
    }

    // 3. The robot, 0.15 S above the bottom, moved by the hop.
    const qreal w = 0.86 * s;
    const qreal h = w * kFrameAspect;
    const QRectF frame(cx - w / 2, bottom - 0.15 * s - h + hopOffset(), w, h);

    // The glow: a soft gold disc behind the body that breathes.
    {
        const qreal v = qreal(now() % kHaloCycleMs) / kHaloCycleMs;
        const qreal pulse = haloPulse(v);
        const qreal opacity = 0.10 + 0.14 * pulse;
        const qreal blur = 30 + 14 * pulse;
        const qreal radius = std::min(w, h) / 2;
        // The glow fades out before the widget's edges: no cut shows.
        const qreal room = std::min({frame.center().x(), width() - frame.center().x(), frame.center().y(),
                                     height() - frame.center().y()});
        const qreal outer = std::max(radius, std::min(radius + blur / 2, room));
        QRadialGradient glow(frame.center(), outer);
        const QColor gold = color(ColorRole::GoldGlow);
        const qreal inner = std::clamp((radius - blur / 2) / outer, 0.0, 0.9);
        glow.setColorAt(0, withOpacity(gold, opacity));
        glow.setColorAt(inner, withOpacity(gold, opacity));
        glow.setColorAt(inner + (1 - inner) * 0.5, withOpacity(gold, opacity * 0.35));
        glow.setColorAt(1, withOpacity(gold, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(frame.center(), outer, outer);
    }

    const QSize frameSize(qRound(w), qRound(h));
    p.drawPixmap(QPointF(frame.left(), frame.top()), picture(bodyPath(), frameSize, m_bodyCache, m_bodyKey));

    // The face: a black disc with the mood's face on it.
    const qreal d = w * kFaceDiameter;
    const QPointF faceCentre(frame.left() + w * kFaceX, frame.top() + h * kFaceY);
    const QRectF disc(faceCentre.x() - d / 2, faceCentre.y() - d / 2, d, d);
    p.setBrush(color(ColorRole::Shadow));
    p.drawEllipse(disc);
    const QSize faceSize(qRound(d), qRound(d));
    p.drawPixmap(QPointF(disc.left(), disc.top()), picture(facePath(), faceSize, m_faceCache, m_faceKey));
}

}  // namespace tavik

#include "widgets/robot_figure.h"

#include "theme/box_shadow.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/on_screen_watch.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tavik {

namespace {

const QString kRobotDir = QStringLiteral(":/tavik/robot/");

// The body pictures are drawn for a frame of 840 by 812, with the face disc centred at
// 599/1204 of the width and 301/582 of the height, 45/86 of the width across.
constexpr qreal kFrameAspect = 812.0 / 840.0;
constexpr qreal kFaceX = 599.0 / 1204.0;
constexpr qreal kFaceY = 301.0 / 582.0;
constexpr qreal kFaceDiameter = 45.0 / 86.0;

// The breathing's clock, shared: every figure breathes in step with the others, so several
// figures on screen wake the program once per step, not once each.
qint64 haloNow()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// The swing of each prepared glow image; a step uses the nearest.
constexpr std::array<qreal, 3> kGlowSwings{0.0, 0.5, 1.0};

// Draws `paint` (in the widget's logical coordinates) into a picture that covers `bounds` and
// starts on a whole device pixel, so that putting the picture back lands on exactly the pixels
// the same drawing would have touched. Returns the picture and where it goes.
template<typename Paint>
std::pair<QPixmap, QPointF> pictureOf(const QRectF &bounds, qreal dpr, Paint &&paint)
{
    const QPoint first(int(std::floor(bounds.left() * dpr)), int(std::floor(bounds.top() * dpr)));
    const QPoint last(int(std::ceil(bounds.right() * dpr)), int(std::ceil(bounds.bottom() * dpr)));
    QPixmap pixmap(QSize(last.x() - first.x(), last.y() - first.y()).expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    const QPointF at = QPointF(first) / dpr;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-at);
    paint(p);
    // Ended first: a pixmap copied while a painter is on it is copied pixel by pixel.
    p.end();
    return {pixmap, at};
}

// An SVG picture scaled to fit inside `size` without cropping, at the pixel ratio.
QPixmap svgPicture(const QString &path, const QSize &size, qreal dpr)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid() && path != kRobotDir + QStringLiteral("cuerpo.svg") && path.contains(QStringLiteral("cuerpo")))
        renderer.load(kRobotDir + QStringLiteral("cuerpo.svg"));  // a body that cannot load: the plain one
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF natural = renderer.defaultSize();
        natural.scale(QSizeF(size), Qt::KeepAspectRatio);
        const QRectF target((size.width() - natural.width()) / 2, (size.height() - natural.height()) / 2,
                            natural.width(), natural.height());
        renderer.render(&p, target);
    }
    return pixmap;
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
    m_frames.setSingleShot(true);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &RobotFigure::onFrame);
    m_watch = new OnScreenWatch(this, [this](bool) { schedule(); });
    checkMood();
}

void RobotFigure::setFigureSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    dropPictures();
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

int RobotFigure::haloStep(qint64 ms)
{
    const qint64 phase = ((ms % kHaloCycleMs) + kHaloCycleMs) % kHaloCycleMs;
    return qRound(haloPulse(qreal(phase) / kHaloCycleMs) * kHaloSteps);
}

int RobotFigure::msToNextHaloStep(qint64 ms)
{
    const int step = haloStep(ms);
    for (int ahead = 10; ahead < kHaloCycleMs; ahead += 10) {
        if (haloStep(ms + ahead) != step)
            return ahead;
    }
    return kHaloCycleMs;
}

int RobotFigure::msToNextHopPixel(qreal value, qreal perMs, qreal dpr, int atLeastMs)
{
    // The robot is drawn on whole device pixels (paintEvent): a frame between two changes of
    // pixel would show the same picture again.
    const auto pixel = [dpr](qreal v) { return std::lround(hopCurve(v) * dpr); };
    const long shown = pixel(value);
    for (int ahead = std::max(2, atLeastMs); ahead < kHopCycleMs; ahead += 2) {
        const qreal v = value + perMs * ahead;
        if (perMs > 0 ? v >= 0.30 : v <= 0)
            return ahead;  // on the ground
        if (pixel(v) != shown)
            return ahead;
    }
    return kHopCycleMs;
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

bool RobotFigure::inTheAir() const
{
    switch (m_hop) {
    case Hop::Rest:
        return false;
    case Hop::Repeating:
        return hopValue() < 0.30;  // the curve's rise and fall; the rest of the cycle is still
    case Hop::Settling:
        return isSettling();
    }
    return false;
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
    schedule();
}

void RobotFigure::schedule()
{
    if (!m_watch->onScreen()) {
        m_frames.stop();
        return;
    }
    // The next frame is the breathing's next step, or the hop's next pixel or take-off.
    int delay = msToNextHaloStep(haloNow());
    if (inTheAir()) {
        const qreal perMs = m_hop == Hop::Repeating ? 1.0 / kHopCycleMs : -m_hopFrom / kSettleMs;
        // Each frame in the air shows the robot somewhere new, and frames come no closer than
        // the motion interval: near the top of the hop, where it hardly moves, fewer come.
        const int pixel = msToNextHopPixel(hopValue(), perMs, devicePixelRatioF(), kMotionFrameMs);
        delay = std::max(kMotionFrameMs, std::min(delay, pixel));
    } else if (m_hop == Hop::Repeating) {
        delay = std::min(delay, std::max(1, int(std::ceil((1 - hopValue()) * kHopCycleMs))));
    }
    m_frames.start(delay);
}

void RobotFigure::onFrame()
{
    if (m_hop == Hop::Settling && !isSettling())
        m_hop = Hop::Rest;
    update(dirtyRect());
    schedule();
}

void RobotFigure::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    dropPictures();
}

QSize RobotFigure::sizeHint() const
{
    return QSize(qRound(m_size * 1.2), qRound(m_size));
}

QSize RobotFigure::minimumSizeHint() const
{
    return QSize(qRound(m_size * 0.9), qRound(m_size));
}

void RobotFigure::dropPictures()
{
    m_ground = {};
    m_glow = {};
    dropRobot();
}

void RobotFigure::dropRobot()
{
    m_robot = {};
    m_robotKey.clear();
}

QRectF RobotFigure::frameAtRest() const
{
    // The robot, 0.15 S above the bottom; the hop moves it from there.
    const qreal w = 0.86 * m_size;
    const qreal h = w * kFrameAspect;
    return QRectF(width() / 2.0 - w / 2, height() - 0.15 * m_size - h, w, h);
}

QRect RobotFigure::dirtyRect() const
{
    // What breathes and hops: the glow and the robot, and the room above them for the hop.
    if (m_robot.pixmap.isNull() || m_glow[0].pixmap.isNull())
        return rect();
    QRectF moving = QRectF(m_robot.at, m_robot.pixmap.deviceIndependentSize());
    for (const Layer &glow : m_glow)
        moving |= QRectF(glow.at, glow.pixmap.deviceIndependentSize());
    moving.setTop(moving.top() - kHopHeight - 1);
    return moving.toAlignedRect().intersected(rect());
}

void RobotFigure::preparePictures()
{
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_picturesRatio || size() != m_picturesSize) {
        dropPictures();
        m_picturesRatio = dpr;
        m_picturesSize = size();
    }
    const qreal s = m_size;
    const qreal cx = width() / 2.0;
    const qreal bottom = height();
    const QRectF frame = frameAtRest();

    if (m_ground.pixmap.isNull()) {
        // 1. Grass strip, 0.03 S above the bottom; 2. ground shadow, 0.05 S above the bottom.
        const qreal stripWidth = 0.8 * s;
        const QRectF strip(cx - stripWidth / 2, bottom - 0.03 * s - 20, stripWidth, 20);
        const QRectF ground(cx - 0.3 * s, bottom - 0.05 * s - 0.08 * s, 0.6 * s, 0.08 * s);
        const BoxShadow shadow{withOpacity(color(ColorRole::Shadow), 0.15), QPointF(0, 0), 8, 2};
        const QRectF bounds = QRectF(strip.left(), strip.bottom() - 24, stripWidth, 24)
                              | ground.marginsAdded(shadow.extent() + QMarginsF(1, 1, 1, 1));
        auto [pixmap, at] = pictureOf(bounds, dpr, [&](QPainter &p) {
            const QColor green = color(ColorRole::Success);
            const QColor grey = withOpacity(color(ColorRole::TextPrimary), 0.6);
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

            paintBoxShadow(p, ground, ground.height() / 2, shadow);
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(color(ColorRole::Shadow), 0.25));
            p.drawEllipse(ground);
        });
        m_ground = {pixmap, at};
        ++m_renders;
    }

    if (m_glow[0].pixmap.isNull()) {
        // The glow: a soft gold disc behind the body, drawn at full strength; the breathing sets
        // its opacity when it is put on the screen.
        const QPointF centre = frame.center();
        const qreal radius = std::min(frame.width(), frame.height()) / 2;
        // The glow fades out before the widget's edges: no cut shows.
        const qreal room = std::min({centre.x(), width() - centre.x(), centre.y(), height() - centre.y()});
        const QColor gold = color(ColorRole::GoldGlow);
        for (size_t i = 0; i < m_glow.size(); ++i) {
            const qreal blur = 30 + 14 * kGlowSwings[i];
            const qreal outer = std::max(radius, std::min(radius + blur / 2, room));
            const qreal inner = std::clamp((radius - blur / 2) / outer, 0.0, 0.9);
            const QRectF bounds(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
            auto [pixmap, at] = pictureOf(bounds, dpr, [&](QPainter &p) {
                QRadialGradient glow(centre, outer);
                glow.setColorAt(0, withOpacity(gold, 1));
                glow.setColorAt(inner, withOpacity(gold, 1));
                glow.setColorAt(inner + (1 - inner) * 0.5, withOpacity(gold, 0.35));
                glow.setColorAt(1, withOpacity(gold, 0));
                p.setPen(Qt::NoPen);
                p.setBrush(glow);
                p.drawEllipse(centre, outer, outer);
            });
            m_glow[i] = {pixmap, at};
        }
        ++m_renders;
    }

    const QString robotKey = bodyPath() + QLatin1Char('|') + facePath();
    if (m_robot.pixmap.isNull() || robotKey != m_robotKey) {
        // 3. The body and, on it, the face: a black disc with the mood's face.
        const QSize frameSize(qRound(frame.width()), qRound(frame.height()));
        const qreal d = frame.width() * kFaceDiameter;
        const QPointF faceCentre(frame.left() + frame.width() * kFaceX, frame.top() + frame.height() * kFaceY);
        const QRectF disc(faceCentre.x() - d / 2, faceCentre.y() - d / 2, d, d);
        const QSize faceSize(qRound(d), qRound(d));
        const QRectF bounds = (QRectF(frame.topLeft(), QSizeF(frameSize)) | frame | disc).adjusted(-1, -1, 1, 1);
        const QPixmap body = svgPicture(bodyPath(), frameSize, dpr);
        const QPixmap face = svgPicture(facePath(), faceSize, dpr);
        auto [pixmap, at] = pictureOf(bounds, dpr, [&](QPainter &p) {
            p.drawPixmap(frame.topLeft(), body);
            p.setPen(Qt::NoPen);
            p.setBrush(color(ColorRole::Shadow));
            p.drawEllipse(disc);
            p.drawPixmap(disc.topLeft(), face);
        });
        m_robot = {pixmap, at};
        m_robotKey = robotKey;
        ++m_renders;
    }
}

void RobotFigure::setBackdrop(const QColor &fill)
{
    const QColor backdrop = fill.isValid() && fill.alpha() == 255 ? fill : QColor();
    if (backdrop == m_backdrop)
        return;
    m_backdrop = backdrop;
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.isValid());
    update();
}

void RobotFigure::paintEvent(QPaintEvent *event)
{
    preparePictures();
    QPainter p(this);
    if (m_backdrop.isValid())
        p.fillRect(event->rect(), m_backdrop);
    p.drawPixmap(m_ground.at, m_ground.pixmap);

    // The glow and the robot move together with the hop, by whole device pixels.
    const qreal dpr = m_picturesRatio;
    const QPointF hop(0, std::round(hopOffset() * dpr) / dpr);
    const qreal swing = qreal(haloStep(haloNow())) / kHaloSteps;
    const Layer &glow = m_glow[swing < 0.25 ? 0 : swing < 0.75 ? 1 : 2];
    p.setOpacity(0.10 + 0.14 * swing);
    p.drawPixmap(glow.at + hop, glow.pixmap);
    p.setOpacity(1);
    p.drawPixmap(m_robot.at + hop, m_robot.pixmap);
}

}  // namespace tavik

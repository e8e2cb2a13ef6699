#pragma once

// The robot as a small animated scene: the body picture in the robot's colour with a face that
// follows its mood, a gold glow that breathes behind it, a hop while it is happy, a shadow on
// the ground and a strip of grass. Every measure derives from the figure's size (its height);
// the widget is that high and as wide as its layout gives it.
//
// The pictures are SVG resources under ":/tavik/robot/". A colour name picks a body picture only
// when it is one of knownColors(); any other name (and "negro") shows the plain body.
//
// Drawing is cheap at rest: the ground (grass and shadow), the robot (body, face disc, face) and
// the glow are each rendered once into a pixmap at the screen's pixel ratio, placed on whole
// device pixels, and every frame only puts them together. The glow breathes in kHaloSteps steps
// each way: its opacity follows the step exactly, its softness takes the nearest of three
// prepared images. A frame comes only when the picture changes: when the breathing reaches its
// next step (about five times a second), and every 16 ms while the robot is in the air. All
// figures breathe on one clock, so several on screen share their frames.
// Nothing runs while the figure is off screen (hidden, minimised, closed to the tray).
//
// Cache budget: three glow images of the glow's square, the robot's frame and the ground's
// strip, all at the pixel ratio: about 1.5 MB for the sidebar's 165 at scale 2, a quarter of
// that at scale 1. They are rebuilt when the size, width, colour, face or pixel ratio change.

#include "app_export.h"
#include "models/device_status.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>

namespace tavik {

class OnScreenWatch;

class TAVIK_APP_EXPORT RobotFigure : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHaloCycleMs = 4200;
    static constexpr int kHopCycleMs = 2500;
    static constexpr int kSettleMs = 300;
    static constexpr qreal kHopHeight = 10;
    // The breathing's steps from faintest to brightest; a frame comes only at a change of step.
    static constexpr int kHaloSteps = 10;
    // The shortest interval between two frames while the robot is in the air (at most 12 frames
    // a second); a frame comes only when the hop shows the robot on another device pixel.
    static constexpr int kMotionFrameMs = 83;

    explicit RobotFigure(qreal size = 140, Mood mood = Mood::neutral,
                         const QString &color = QStringLiteral("negro"), QWidget *parent = nullptr);

    qreal figureSize() const { return m_size; }
    void setFigureSize(qreal size);
    Mood mood() const { return m_mood; }
    // A different mood starts the hop (happy) or brings a hop down within 300 ms (any other).
    void setMood(Mood mood);
    QString colorName() const { return m_color; }
    void setColorName(const QString &color);
    // What lies under the figure when it is one opaque colour (the sidebar's fill): the figure
    // paints it itself and is opaque, so that a frame of the hop repaints nothing under it. An
    // invalid or translucent colour lets what lies under show through again.
    void setBackdrop(const QColor &fill);

    // The colour names that have a body picture of their own.
    static const QStringList &knownColors();
    // The body picture for a colour name: its own for a known colour, else the plain body.
    static QString bodyPathFor(const QString &color);
    // The face picture for a mood.
    static QString facePathFor(Mood mood);
    QString bodyPath() const { return bodyPathFor(m_color); }
    QString facePath() const { return facePathFor(m_mood); }

    // The hop curve over one cycle (t in 0..1): up to -10 in the first 15 % (ease-out), back
    // down in the next 15 % (ease-in), then at rest.
    static qreal hopCurve(qreal t);
    // The glow's swing (0..1) at halo value v (0..1): 0.5 sin(2 pi v) + 0.5.
    static qreal haloPulse(qreal v);
    // The breathing's step (0..kHaloSteps) at `ms` into the halo's cycle: the swing rounded.
    static int haloStep(qint64 ms);
    // How long after `ms` the breathing reaches another step (within 10 ms).
    static int msToNextHaloStep(qint64 ms);
    // How long until a hop at driver value `value`, moving by `perMs` a millisecond (upwards
    // through the cycle, or back to 0 when settling), shows the robot on another device pixel
    // at ratio `dpr` than now, or lands (within 2 ms), looking no sooner than `atLeastMs`.
    static int msToNextHopPixel(qreal value, qreal perMs, qreal dpr, int atLeastMs = 2);

    // True while the hop repeats (mood happy).
    bool isHopping() const { return m_hop == Hop::Repeating; }
    // True while a hop comes back to the ground after the mood changed.
    bool isSettling() const;
    // The hop driver's value now (0..1) and the vertical offset it gives (0 at rest, up to -10).
    qreal hopValue() const;
    qreal hopOffset() const { return hopCurve(hopValue()); }
    // True while a frame is due (only while on screen).
    bool isAnimating() const { return m_frames.isActive(); }
    // How many times the cached pictures were drawn (for tests: repaints at rest draw none).
    int pictureRenders() const { return m_renders; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Hop { Rest, Repeating, Settling };

    // A picture placed on whole device pixels, in the widget's logical coordinates.
    struct Layer {
        QPixmap pixmap;
        QPointF at;
    };

    void checkMood();
    void schedule();
    void onFrame();
    bool inTheAir() const;
    qint64 now() const { return m_clock.elapsed(); }
    void dropPictures();
    void dropRobot();
    void preparePictures();
    QRectF frameAtRest() const;
    QRect dirtyRect() const;

    qreal m_size;
    Mood m_mood;
    QString m_color;
    QTimer m_frames;
    QElapsedTimer m_clock;
    OnScreenWatch *m_watch;
    Hop m_hop = Hop::Rest;
    qint64 m_hopStartMs = 0;      // Repeating: when the driver was at m_hopFrom
    qint64 m_settleStartMs = 0;   // Settling: when it started
    qreal m_hopFrom = 0;          // the driver's value when the current phase began

    // The cached pictures and what they were drawn for.
    qreal m_picturesRatio = 0;
    QSize m_picturesSize;
    QColor m_backdrop;
    Layer m_ground;
    Layer m_robot;
    QString m_robotKey;
    std::array<Layer, 3> m_glow;  // the glow's softness at swing 0, 0.5 and 1, at full opacity
    int m_renders = 0;
};

}  // namespace tavik

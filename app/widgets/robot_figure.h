#pragma once

// The robot as a small animated scene: the body picture in the robot's colour with a face that
// follows its mood, a gold glow that breathes behind it, a hop while it is happy, a shadow on
// the ground and a strip of grass. Every measure derives from the figure's size (its height);
// the widget is that high and as wide as its layout gives it.
//
// The pictures are SVG resources under ":/tavik/robot/". A colour name picks a body picture only
// when it is one of knownColors(); any other name (and "negro") shows the plain body.
//
// The glow and the hop are driven by one frame timer that runs only while the figure is
// visible: a hidden window costs no CPU.

#include "app_export.h"
#include "models/device_status.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT RobotFigure : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHaloCycleMs = 4200;
    static constexpr int kHopCycleMs = 2500;
    static constexpr int kSettleMs = 300;
    static constexpr qreal kHopHeight = 10;

    explicit RobotFigure(qreal size = 140, Mood mood = Mood::neutral,
                         const QString &color = QStringLiteral("negro"), QWidget *parent = nullptr);

    qreal figureSize() const { return m_size; }
    void setFigureSize(qreal size);
    Mood mood() const { return m_mood; }
    // A different mood starts the hop (happy) or brings a hop down within 300 ms (any other).
    void setMood(Mood mood);
    QString colorName() const { return m_color; }
    void setColorName(const QString &color);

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

    // True while the hop repeats (mood happy).
    bool isHopping() const { return m_hop == Hop::Repeating; }
    // True while a hop comes back to the ground after the mood changed.
    bool isSettling() const;
    // The hop driver's value now (0..1) and the vertical offset it gives (0 at rest, up to -10).
    qreal hopValue() const;
    qreal hopOffset() const { return hopCurve(hopValue()); }
    // True while the frame timer runs (only while visible).
    bool isAnimating() const { return m_frames.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Hop { Rest, Repeating, Settling };

    void checkMood();
    void updateTimer();
    qint64 now() const { return m_clock.elapsed(); }
    QPixmap picture(const QString &path, const QSize &size, QPixmap &cache, QString &cacheKey) const;

    qreal m_size;
    Mood m_mood;
    QString m_color;
    QTimer m_frames;
    QElapsedTimer m_clock;
    Hop m_hop = Hop::Rest;
    qint64 m_hopStartMs = 0;      // Repeating: when the driver was at m_hopFrom
    qint64 m_settleStartMs = 0;   // Settling: when it started
    qreal m_hopFrom = 0;          // the driver's value when the current phase began
    mutable QPixmap m_bodyCache;
    mutable QString m_bodyKey;
    mutable QPixmap m_faceCache;
    mutable QString m_faceKey;
};

}  // namespace tavik

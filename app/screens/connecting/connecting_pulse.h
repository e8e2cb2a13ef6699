#pragma once

// The connecting screen's pulse in a 120 by 120 square: while active, two gold rings that grow
// from 60 to 120 across and fade, half a cycle (1400 ms) apart; always, a gold-tinted disc 58
// across with the link's icon (Wi-Fi for the internet link, Bluetooth for the nearby one;
// searching while active, off when not). It animates only while active and on screen (not while
// hidden, minimised or closed to the tray).
//
// A frame costs little: the disc and its icon are drawn once into a picture; the rings are
// computed pixel by pixel from each pixel's distance to the circle (the same soft edge as the
// painter's antialiased outline) into one small image. The painter's own outline fill would
// spread every frame over the thread pool.

#include "app_export.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace tavik {

class OnScreenWatch;

class TAVIK_APP_EXPORT ConnectingPulse : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSide = 120;
    static constexpr int kCycleMs = 1400;
    // The interval between two frames while the rings grow: at most 12 frames a second.
    static constexpr int kFrameMs = 83;

    explicit ConnectingPulse(bool remoto = true, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool remoto() const { return m_remoto; }
    QString iconName() const;
    bool isAnimating() const { return m_frames.isActive(); }

    // One ring at animation value v (0..1) and phase offset: its diameter and opacity.
    static qreal ringDiameter(qreal v, qreal offset);
    static qreal ringOpacity(qreal v, qreal offset);

    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTimer();
    const QPixmap &discPicture(qreal dpr);

    bool m_remoto;
    bool m_active = false;
    QTimer m_frames;
    QElapsedTimer m_clock;
    OnScreenWatch *m_watch;
    QPixmap m_disc;          // the disc and its icon, for m_discKey
    QString m_discKey;
    QImage m_rings;          // reused frame after frame
};

}  // namespace tavik

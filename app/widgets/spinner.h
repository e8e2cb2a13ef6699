#pragma once

// An indeterminate circular progress indicator: an arc that grows, shrinks and turns. It only
// animates while it is on screen (not while hidden, minimised or closed to the tray).

#include "app_export.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace tavik {

class OnScreenWatch;

class TAVIK_APP_EXPORT Spinner : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(int diameter = 36, qreal strokeWidth = 4, const QColor &color = {},
                     QWidget *parent = nullptr);

    int diameter() const { return m_diameter; }
    void setDiameter(int diameter);
    qreal strokeWidth() const { return m_stroke; }
    void setStrokeWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isSpinning() const { return m_timer.isActive(); }

    // Paints one frame of the indicator; `elapsedMs` drives the animation.
    static void paintFrame(QPainter &painter, const QRectF &rect, const QColor &color,
                           qreal strokeWidth, qint64 elapsedMs);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    QTimer m_timer;
    QElapsedTimer m_clock;
    OnScreenWatch *m_watch;
};

}  // namespace tavik

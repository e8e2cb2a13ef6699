#pragma once

// Paints soft shadows under a widget's rounded box, outside the widget's own rectangle (the
// parent paints them, as with any graphics effect), then the widget itself.

#include "app_export.h"
#include "theme/box_shadow.h"

#include <QGraphicsEffect>

namespace tavik {

class TAVIK_APP_EXPORT BoxShadowEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit BoxShadowEffect(QList<BoxShadow> shadows, qreal radius, QObject *parent = nullptr);

    QList<BoxShadow> shadows() const { return m_shadows; }
    void setShadows(QList<BoxShadow> shadows);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    QList<BoxShadow> m_shadows;
    qreal m_radius;
};

}  // namespace tavik

#include "widgets/box_shadow_effect.h"

#include <QPainter>

namespace tavik {

BoxShadowEffect::BoxShadowEffect(QList<BoxShadow> shadows, qreal radius, QObject *parent)
    : QGraphicsEffect(parent), m_shadows(std::move(shadows)), m_radius(radius)
{
}

void BoxShadowEffect::setShadows(QList<BoxShadow> shadows)
{
    m_shadows = std::move(shadows);
    updateBoundingRect();
    update();
}

void BoxShadowEffect::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

QRectF BoxShadowEffect::boundingRectFor(const QRectF &rect) const
{
    return rect.marginsAdded(shadowExtent(m_shadows));
}

void BoxShadowEffect::draw(QPainter *painter)
{
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    for (const BoxShadow &shadow : m_shadows)
        paintBoxShadow(*painter, box, m_radius, shadow);
    drawSource(painter);
}

}  // namespace tavik

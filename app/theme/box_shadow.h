#pragma once

// Soft shadows under rounded boxes: colour, offset, blur radius and spread, with the blur
// converted to a Gaussian the way the design tools do (sigma = blur * 0.57735 + 0.5).

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tavik {

struct TAVIK_APP_EXPORT BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;

    qreal sigma() const;
    // How far the shadow reaches past the box on each side (offset included).
    QMarginsF extent() const;

    bool operator==(const BoxShadow &other) const = default;
};

// The union of the extents of several shadows.
TAVIK_APP_EXPORT QMarginsF shadowExtent(const QList<BoxShadow> &shadows);

// Paints `shadow` for a box at `box` with corners of `radius`. The blurred mask is cached by
// size, so repainting a card costs one image draw.
TAVIK_APP_EXPORT void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius,
                                     const BoxShadow &shadow);

}  // namespace tavik

#pragma once

// Soft shadows under rounded boxes: colour, offset, blur radius and spread, with the blur
// converted to a Gaussian the way the design tools do (sigma = blur * 0.57735 + 0.5).
//
// A shadow is drawn as a nine-patch: the blurred image of a box just large enough that its
// middle row and column no longer change along the box (corners and edge profiles complete),
// cut into nine pieces whose middle ones are stretched. Any card of any size with the same
// radius, blur and colour shares one small image; a box too small to stretch gets its exact
// image. Images live in one cache of kBoxShadowCacheBudget bytes.

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

#include <cstddef>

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

// Paints `shadow` for a box at `box` with corners of `radius`.
TAVIK_APP_EXPORT void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius,
                                     const BoxShadow &shadow);
// Paints each shadow of the list in order.
TAVIK_APP_EXPORT void paintBoxShadows(QPainter &painter, const QRectF &box, qreal radius,
                                      const QList<BoxShadow> &shadows);

// The same shadow rendered whole for this one box, bypassing the nine-patch and the cache: the
// reference the nine-patch is checked against.
TAVIK_APP_EXPORT void paintBoxShadowWhole(QPainter &painter, const QRectF &box, qreal radius,
                                          const BoxShadow &shadow);

// The shadow image cache: its budget and what it holds now, in bytes.
inline constexpr std::size_t kBoxShadowCacheBudget = 3 * 1024 * 1024;
TAVIK_APP_EXPORT std::size_t boxShadowCacheBytes();
TAVIK_APP_EXPORT void clearBoxShadowCache();

}  // namespace tavik

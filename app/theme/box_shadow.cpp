#include "theme/box_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavik {

namespace {

// Three box blurs approximate a Gaussian of the given sigma (the sizes follow the usual
// "boxes for Gauss" derivation).
std::vector<int> boxesForGauss(qreal sigma, int n)
{
    const qreal wIdeal = std::sqrt((12 * sigma * sigma / n) + 1);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < m ? wl : wu);
    return sizes;
}

// One box-blur pass of radius r over a line of `count` values `stride` apart.
void boxBlurLine(const uchar *src, uchar *dst, int count, int stride, int r)
{
    if (r <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * stride] = src[i * stride];
        return;
    }
    const int window = 2 * r + 1;
    int sum = 0;
    // Values outside the line count as transparent.
    for (int i = 0; i <= r && i < count; ++i)
        sum += src[i * stride];
    for (int i = 0; i < count; ++i) {
        dst[i * stride] = uchar((sum + window / 2) / window);
        const int add = i + r + 1;
        const int sub = i - r;
        if (add < count)
            sum += src[add * stride];
        if (sub >= 0)
            sum -= src[sub * stride];
    }
}

void blurAlpha(QImage &mask, qreal sigma)
{
    if (sigma <= 0)
        return;
    const int w = mask.width();
    const int h = mask.height();
    const int stride = int(mask.bytesPerLine());
    std::vector<uchar> tmp(size_t(stride) * size_t(h));
    uchar *data = mask.bits();
    for (int box : boxesForGauss(sigma, 3)) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxBlurLine(data + y * stride, tmp.data() + y * stride, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxBlurLine(tmp.data() + x, data + x, h, stride, r);
    }
}

// How far the three box blurs reach from a pixel: the sum of their radii.
int blurReach(qreal sigma)
{
    if (sigma <= 0)
        return 0;
    int reach = 0;
    for (int box : boxesForGauss(sigma, 3))
        reach += (box - 1) / 2;
    return reach;
}

struct Key
{
    int w, h;
    qreal radius, sigma;
    QRgb rgba;
    bool operator==(const Key &o) const
    {
        return w == o.w && h == o.h && qFuzzyCompare(radius + 1, o.radius + 1)
            && qFuzzyCompare(sigma + 1, o.sigma + 1) && rgba == o.rgba;
    }
};

size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, k.w, k.h, qRound(k.radius * 100), qRound(k.sigma * 100), k.rgba);
}

// Counted in bytes. Only the GUI thread paints, so one cache serves the process.
QCache<Key, QImage> &imageCache()
{
    static QCache<Key, QImage> cache{qsizetype(kBoxShadowCacheBudget)};
    return cache;
}

// The shadow of a w x h box with corners of `radius`, blurred by `sigma`, in `color`, on an
// image `pad` larger on every side.
QImage renderShadow(int w, int h, qreal radius, qreal sigma, const QColor &color, int pad)
{
    QImage mask(w + 2 * pad, h + 2 * pad, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawRoundedRect(QRectF(pad, pad, w, h), radius, radius);
    }
    blurAlpha(mask, sigma);

    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const int a0 = color.alpha();
    const int r0 = color.red(), g0 = color.green(), b0 = color.blue();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *m = mask.constScanLine(y);
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int a = (m[x] * a0 + 127) / 255;
            o[x] = qRgba((r0 * a + 127) / 255, (g0 * a + 127) / 255, (b0 * a + 127) / 255, a);
        }
    }
    return out;
}

QImage shadowImage(int w, int h, qreal radius, qreal sigma, const QColor &color, int pad)
{
    const Key key{w, h, radius, sigma, color.rgba()};
    if (QImage *hit = imageCache().object(key))
        return *hit;
    QImage out = renderShadow(w, h, radius, sigma, color, pad);
    // An image over the budget is not kept (QCache refuses it).
    imageCache().insert(key, new QImage(out), std::max<qsizetype>(1, out.sizeInBytes()));
    return out;
}

// One axis of the nine-patch: up to three runs of the image (source) and of the painted shadow
// (target). A single run when the image is the exact one.
struct Cuts
{
    int count = 1;
    int src[4] = {};
    int dst[4] = {};
};

Cuts cutsFor(int imageLength, int targetLength, int corner)
{
    Cuts c;
    if (imageLength == targetLength) {
        c.src[1] = c.dst[1] = imageLength;
        return c;
    }
    c.count = 3;
    c.src[1] = c.dst[1] = corner;
    c.src[2] = corner + 1;
    c.src[3] = imageLength;
    c.dst[2] = targetLength - (imageLength - corner - 1);
    c.dst[3] = targetLength;
    return c;
}

}  // namespace

qreal BoxShadow::sigma() const
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

QMarginsF BoxShadow::extent() const
{
    const qreal reach = std::ceil(3 * sigma()) + spread;
    return QMarginsF(std::max<qreal>(0, reach - offset.x()), std::max<qreal>(0, reach - offset.y()),
                     std::max<qreal>(0, reach + offset.x()), std::max<qreal>(0, reach + offset.y()));
}

QMarginsF shadowExtent(const QList<BoxShadow> &shadows)
{
    QMarginsF m;
    for (const auto &s : shadows) {
        const QMarginsF e = s.extent();
        m = QMarginsF(std::max(m.left(), e.left()), std::max(m.top(), e.top()),
                      std::max(m.right(), e.right()), std::max(m.bottom(), e.bottom()));
    }
    return m;
}

void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0)
        return;
    const QRectF spreadBox = box.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (spreadBox.width() <= 0 || spreadBox.height() <= 0)
        return;
    const int w = int(std::ceil(spreadBox.width()));
    const int h = int(std::ceil(spreadBox.height()));
    const qreal r = std::max<qreal>(0, radius + shadow.spread);
    const qreal sigma = shadow.sigma();
    const int pad = int(std::ceil(3 * sigma));
    // From a box edge to the first line of the box that neither a rounded corner nor the blur of
    // one reaches: past it the shadow is the same along the edge. A box longer than twice that
    // (plus the one line that is stretched) is drawn from the image of the shortest such box.
    const int edge = int(std::ceil(r)) + blurReach(sigma) + 1;
    const int full = 2 * edge + 1;
    const int iw = std::min(w, full);
    const int ih = std::min(h, full);
    const QImage img = shadowImage(iw, ih, r, sigma, shadow.color, pad);
    QPointF origin = spreadBox.topLeft() + shadow.offset - QPointF(pad, pad);
    // Without scaling or rotation an image is drawn at whole device pixels (the painter rounds
    // its position): the pieces start there too, so that they meet exactly and match the image
    // drawn whole.
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxTranslate) {
        const QPointF at = origin + QPointF(device.dx(), device.dy());
        origin += QPointF(qRound(at.x()) - at.x(), qRound(at.y()) - at.y());
    }
    if (iw == w && ih == h) {
        painter.drawImage(origin, img);
        return;
    }
    const Cuts xs = cutsFor(img.width(), w + 2 * pad, pad + edge);
    const Cuts ys = cutsFor(img.height(), h + 2 * pad, pad + edge);
    painter.save();
    // Stretched pieces must meet without blended seams.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int j = 0; j < ys.count; ++j) {
        for (int i = 0; i < xs.count; ++i) {
            const QRectF target(origin.x() + xs.dst[i], origin.y() + ys.dst[j], xs.dst[i + 1] - xs.dst[i],
                                ys.dst[j + 1] - ys.dst[j]);
            const QRectF source(xs.src[i], ys.src[j], xs.src[i + 1] - xs.src[i], ys.src[j + 1] - ys.src[j]);
            painter.drawImage(target, img, source);
        }
    }
    painter.restore();
}

void paintBoxShadowWhole(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0)
        return;
    const QRectF spreadBox = box.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (spreadBox.width() <= 0 || spreadBox.height() <= 0)
        return;
    const qreal sigma = shadow.sigma();
    const int pad = int(std::ceil(3 * sigma));
    const QImage img = renderShadow(int(std::ceil(spreadBox.width())), int(std::ceil(spreadBox.height())),
                                    std::max<qreal>(0, radius + shadow.spread), sigma, shadow.color, pad);
    painter.drawImage(spreadBox.topLeft() + shadow.offset - QPointF(pad, pad), img);
}

void paintBoxShadows(QPainter &painter, const QRectF &box, qreal radius, const QList<BoxShadow> &shadows)
{
    for (const BoxShadow &shadow : shadows)
        paintBoxShadow(painter, box, radius, shadow);
}

std::size_t boxShadowCacheBytes()
{
    return std::size_t(imageCache().totalCost());
}

void clearBoxShadowCache()
{
    imageCache().clear();
}

}  // namespace tavik

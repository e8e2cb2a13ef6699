/*
 * Draws the store's announcements by hand: a banner of two slides that pages by drag or arrow key,
 * and two pack cards. The texts come from constant tables, and the artwork goes through one shared
 * cache of SVG renderers. In the banner a drag only changes a pixel offset; every way of ending it
 * goes through setIndex, which clears the offset and announces a real change. The cards paint
 * everything but their pills, which are child widgets placed on resize, so the painting and
 * resizing code must agree on the geometry.
 */
#include "screens/store/store_banner.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

namespace tavik {

namespace {

struct Slide {
    const char *imagen;
    const char *badge;
    const char *titulo;
    const char *texto;
};

const Slide kSlides[2] = {
    {":/tavik/store/banner_navidad.svg", "Pack destacado", "Navidad para Tavik",
     "Nuevos outfits, voces y ambientes especiales para la temporada."},
    {":/tavik/store/banner_geek.svg", "Nuevo pack", "Tavik Geek", "Skins, voces y accesorios inspirados en la tecnología."},
};

struct Pack {
    const char *titulo;
    const char *texto;
    // An empty string here skips the badge, yet the card keeps its space.
    const char *badge;  // empty: none
    const char *iconos[3];
};

const Pack kPacks[2] = {
    {"Navidad", "Outfits, voces y ambientes especiales para la temporada.", "Más popular",
     {"park", "card_giftcard", "ac_unit"}},
    {"Geek", "Skins, voces y accesorios inspirados en la tecnología.", "", {"visibility", "sports_esports", "laptop_mac"}},
};

QSvgRenderer *renderer(const QString &recurso)
{
    // Each resource is parsed once and its renderer kept for the life of the process, since both
    // the slides and the cards ask for it on every repaint. A resource that fails to load is
    // cached too, so callers must check isValid. There is no lock: use it from the GUI thread.
    static QHash<QString, QSvgRenderer *> cache;
    auto it = cache.find(recurso);
    if (it == cache.end())
        it = cache.insert(recurso, new QSvgRenderer(recurso));
    return it.value();
}

// Draws `text` wrapped in `width`, at most `maxLines` lines (the last one elided); answers the height.
qreal pintarParrafo(QPainter &p, const QString &text, const TextStyle &style, const QPointF &at, qreal width,
                    int maxLines)
{
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Holds the start and length of each wrapped line. The layout only finds the breaks; the text
    // is drawn by hand below so that the last line can be elided.
    QList<QPair<int, int>> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    p.setFont(font);
    p.setPen(style.color);
    // A style without a line spacing of its own falls back to the font's.
    const qreal step = style.lineSpacing() > 0 ? style.lineSpacing() : fm.lineSpacing();
    qreal y = at.y();
    for (int i = 0; i < lines.size() && i < maxLines; ++i) {
        QString s = text.mid(lines[i].first, lines[i].second).trimmed();
        if (i == maxLines - 1 && i + 1 < lines.size())
            s = fm.elidedText(text.mid(lines[i].first).trimmed(), Qt::ElideRight, width);
        p.drawText(QPointF(at.x(), y + fm.ascent()), s);
        y += step;
    }
    // The height counts only the lines drawn, so callers can add it to their own y to place what
    // follows.
    return y - at.y();
}

}  // namespace

void pintarPortada(QPainter &p, const QString &recurso, const QRectF &r)
{
    QSvgRenderer *svg = renderer(recurso);
    // Nothing is painted for a bad image, which leaves the caller's background fill visible; it
    // also keeps a missing size out of the divisions below.
    if (!svg->isValid())
        return;
    const QSizeF natural = svg->defaultSize();
    // The larger ratio makes the image cover the whole area. A 400x200 image in 600x210 gives
    // max(1.5, 1.05) = 1.5, so it is drawn at 600x300 and 45 is cropped from both top and bottom.
    const qreal scale = std::max(r.width() / natural.width(), r.height() / natural.height());
    const QSizeF s = natural * scale;
    // Anchored to the right edge, so any excess width is cut from the left, where the text goes.
    const QRectF target(r.right() - s.width(), r.center().y() - s.height() / 2, s.width(), s.height());
    p.save();
    // Intersecting keeps the rounded clip the caller has set; replacing it would let the image
    // spill over the corners.
    p.setClipRect(r, Qt::IntersectClip);
    svg->render(&p, target);
    p.restore();
}

// --- BotonPack ---------------------------------------------------------------------------------

BotonPack::BotonPack(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setAccessibleName(label);
    // toSize rounds to the nearest integer, so a width of 90.4 would become 90 and cut the pill;
    // the extra pixel prevents that.
    setFixedSize(medida(label).toSize() + QSize(1, 1));
}

QSizeF BotonPack::medida(const QString &label)
{
    const QFontMetricsF fm(textStyle(TextRole::PillLabel).withSize(12).font());
    // Left padding, label, gap, icon and right padding, in that order. The offsets in pintar
    // repeat these numbers, so change both together.
    return QSizeF(12 + fm.horizontalAdvance(label) + 4 + 14 + 12, 28);
}

QSize BotonPack::sizeHint() const
{
    return medida(m_label).toSize() + QSize(1, 1);
}

void BotonPack::pintar(QPainter &p, const QPointF &at, const QString &label)
{
    const QSizeF s = medida(label);
    const QRectF r(at, s);
    // The slides call this in the middle of their own painting, so the pen, brush and font are put
    // back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color(ColorRole::GoldGradientMid, 0.55));
    p.drawRoundedRect(r, s.height() / 2, s.height() / 2);
    const TextStyle st = textStyle(TextRole::PillLabel).withSize(12).withColor(color(ColorRole::InkOnGold));
    p.setFont(st.font());
    p.setPen(st.color);
    const QFontMetricsF fm(st.font());
    const qreal tw = fm.horizontalAdvance(label);
    p.drawText(QRectF(r.left() + 12, r.top(), tw + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    paintIcon(p, QRectF(r.left() + 12 + tw + 4, r.center().y() - 7, 14, 14), QStringLiteral("schedule"),
              color(ColorRole::InkOnGold));
    p.restore();
}

void BotonPack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    pintar(p, QPointF(0, 0), m_label);
}

// --- BannerDestacado ---------------------------------------------------------------------------

BannerDestacado::BannerDestacado(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kAlto);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromUtf8(kSlides[0].titulo));
    setAccessibleDescription(QStringLiteral("Desliza para ver el siguiente pack"));
    setCursor(Qt::OpenHandCursor);
}

QString BannerDestacado::imagenDe(int slide)
{
    return QString::fromLatin1(kSlides[qBound(0, slide, 1)].imagen);
}

void BannerDestacado::setIndex(int index)
{
    // Callers may pass one past either end: pressing Right on slide 1 asks for 2, which becomes 1
    // again and takes the unchanged branch.
    index = qBound(0, index, slideCount() - 1);
    // Cleared before the comparison, so a drag that was too short still springs back to its slide,
    // with a repaint but no signal.
    m_offset = 0;
    if (index == m_index) {
        update();
        return;
    }
    m_index = index;
    setAccessibleName(QString::fromUtf8(kSlides[index].titulo));
    update();
    Q_EMIT indexChanged(index);
}

void BannerDestacado::pintarSlide(QPainter &p, int slide, const QRectF &r) const
{
    const Slide &s = kSlides[slide];
    pintarPortada(p, QString::fromLatin1(s.imagen), r);
    QLinearGradient shade(r.topLeft(), r.topRight());
    shade.setColorAt(0, color(ColorRole::Shadow, 0.9));
    shade.setColorAt(0.5, color(ColorRole::Shadow, 0.6));
    shade.setColorAt(0.85, color(ColorRole::Shadow, 0.0));
    // Dark on the left under the text and fully clear from 85% of the width, so the right side of
    // the artwork stays visible.
    p.fillRect(r, shade);

    const qreal x = r.left() + 20;
    qreal y = r.top() + 18;
    // Badge.
    const TextStyle badge = textStyle(TextRole::PillLabel).withColor(color(ColorRole::TextPrimary));
    const QFontMetricsF bfm(badge.font());
    const QString badgeText = QString::fromUtf8(s.badge);
    // Padding 10, star 14, gap 5, text, padding 10; the text therefore starts 29 from the left
    // edge of the pill.
    const QRectF pill(x, y, 10 + 14 + 5 + bfm.horizontalAdvance(badgeText) + 10, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(color(ColorRole::Shadow, 0.45));
    p.drawRoundedRect(pill, 12, 12);
    paintIcon(p, QRectF(pill.left() + 10, pill.center().y() - 7, 14, 14), QStringLiteral("star"),
              color(ColorRole::GoldGradientMid));
    p.setFont(badge.font());
    p.setPen(badge.color);
    p.drawText(QRectF(pill.left() + 29, pill.top(), pill.width() - 29, pill.height()), Qt::AlignVCenter,
               badgeText);
    y = pill.bottom() + 10;
    // Title and text.
    TextStyle title = textStyle(TextRole::HeadingMedium).withSize(22).withWeight(800);
    title.lineHeight = 1.2;
    y += pintarParrafo(p, QString::fromUtf8(s.titulo), title, QPointF(x, y), r.width() - 40, 1) + 4;
    TextStyle body = textStyle(TextRole::BodyMedium).withSize(12.5).withColor(color(ColorRole::TextSecondary));
    body.lineHeight = 1.35;
    pintarParrafo(p, QString::fromUtf8(s.texto), body, QPointF(x, y), 190, 3);
    // Placed from the bottom, 18 of margin and 28 of pill height, so the length of the text above
    // does not move it. In the 210 high banner its top is at 164.
    BotonPack::pintar(p, QPointF(x, r.bottom() - 18 - 28), QStringLiteral("Próximamente"));
}

void BannerDestacado::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, 22, 22);
    p.setClipPath(clip);
    p.fillRect(box, color(ColorRole::CardFill));
    const qreal w = box.width();
    for (int i = 0; i < slideCount(); ++i) {
        // Slides lie side by side and move with the drag. At width 600 on slide 0 with an offset
        // of -150, slide 0 starts at -150 and slide 1 at 450, so both are partly drawn.
        const qreal left = (i - m_index) * w + m_offset;
        // Slides fully outside are skipped; at rest the neighbour starts exactly at w or ends
        // exactly at 0.
        if (left >= w || left + w <= 0)
            continue;
        pintarSlide(p, i, QRectF(left, 0, w, box.height()));
    }
    // Dots.
    const qreal d = 7, gap = 6;
    // Two dots of 7 and one gap of 6 take 20, so the row starts 38 from the right edge.
    qreal dx = box.right() - 18 - (slideCount() * d + (slideCount() - 1) * gap);
    for (int i = 0; i < slideCount(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i == m_index ? color(ColorRole::TextPrimary) : color(ColorRole::TextPrimary, 0.35));
        p.drawEllipse(QRectF(dx, box.bottom() - 18 - d, d, d));
        dx += d + gap;
    }
    if (hasFocus()) {
        // The ring goes over the slides without their clip; its 0.75 inset is half the 1.5 stroke,
        // which keeps it inside the widget.
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color(ColorRole::Gold), 1.5));
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 22, 22);
    }
}

void BannerDestacado::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    m_pressX = event->position().x();
    m_offset = 0;
    setCursor(Qt::ClosedHandCursor);
}

void BannerDestacado::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_offset = event->position().x() - m_pressX;
    // Resist past the ends.
    if ((m_index == 0 && m_offset > 0) || (m_index == slideCount() - 1 && m_offset < 0))
        m_offset /= 4;
    // Past an end the slide follows at a quarter of the distance: pulling 80 to the right on slide
    // 0 moves it 20.
    update();
}

void BannerDestacado::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    // Measured from the press point and not from m_offset, which may have been quartered.
    const qreal dx = event->position().x() - m_pressX;
    // A fifth of the width, capped at 60: a 280 wide banner pages after 56, one of 300 or more
    // after 60.
    const qreal umbral = std::min<qreal>(60, width() / 5.0);
    // Dragging left brings in the next slide. Past the ends setIndex clamps, so the same call also
    // springs the slide back.
    if (dx <= -umbral)
        setIndex(m_index + 1);
    else if (dx >= umbral)
        setIndex(m_index - 1);
    else
        setIndex(m_index);
}

void BannerDestacado::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right) {
        setIndex(m_index + 1);
        return;
    }
    if (event->key() == Qt::Key_Left) {
        setIndex(m_index - 1);
        return;
    }
    // Other keys go to the base class, so that parents can still receive them.
    QWidget::keyPressEvent(event);
}

// --- RejillaPacks ------------------------------------------------------------------------------

RejillaPacks::RejillaPacks(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(300);
    for (int i = 0; i < 2; ++i) {
        auto *b = new BotonPack(QStringLiteral("Ver pack"), this);
        b->setAccessibleDescription(QStringLiteral("Pack %1, próximamente").arg(QString::fromUtf8(kPacks[i].titulo)));
        m_botones.append(b);
    }
}

void RejillaPacks::resizeEvent(QResizeEvent *)
{
    // Must match the column width in paintEvent, or the pills leave their cards. At width 600 each
    // card is 295 wide, and the second pill sits at 305 + 12 = 317.
    const qreal w = (width() - 10) / 2.0;
    for (int i = 0; i < m_botones.size(); ++i)
        m_botones[i]->move(int(i * (w + 10) + 12), height() - 12 - m_botones[i]->height());
}

void RejillaPacks::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = (width() - 10) / 2.0;
    for (int i = 0; i < 2; ++i) {
        const Pack &pk = kPacks[i];
        const QRectF r(i * (w + 10), 0, w, height());
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(r, 18, 18);
        p.setClipPath(clip);
        p.fillRect(r, color(ColorRole::CardFill));
        // The title picks the banner image, so renaming this pack in the table would switch its
        // card to the other artwork.
        const bool navidad = QString::fromUtf8(pk.titulo) == QLatin1String("Navidad");
        pintarPortada(p, BannerDestacado::imagenDe(navidad ? 0 : 1), r);
        QLinearGradient shade(r.topLeft(), r.topRight());
        shade.setColorAt(0, color(ColorRole::Shadow, 0.95));
        shade.setColorAt(0.5, color(ColorRole::Shadow, 0.7));
        shade.setColorAt(1, color(ColorRole::Shadow, 0.2));
        p.fillRect(r, shade);

        const qreal x = r.left() + 12;
        qreal y = r.top() + 12;
        const QString badge = QString::fromUtf8(pk.badge);
        if (!badge.isEmpty()) {
            const TextStyle bs = textStyle(TextRole::PillLabel).withColor(color(ColorRole::TextPrimary));
            const QFontMetricsF fm(bs.font());
            const QRectF pill(x, y, 10 + 14 + 5 + fm.horizontalAdvance(badge) + 10, 24);
            p.setPen(Qt::NoPen);
            // The "Más popular" badge: the theme's red.
            p.setBrush(color(ColorRole::Error));
            p.drawRoundedRect(pill, 12, 12);
            paintIcon(p, QRectF(pill.left() + 10, pill.center().y() - 7, 14, 14), QStringLiteral("star"),
                      color(ColorRole::TextPrimary));
            p.setFont(bs.font());
            p.setPen(bs.color);
            p.drawText(QRectF(pill.left() + 29, pill.top(), pill.width() - 29, pill.height()), Qt::AlignVCenter,
                       badge);
        }
        // Added with or without a badge, so the titles of both cards line up.
        y += 28 + 10;
        TextStyle title = textStyle(TextRole::TitleLarge).withSize(17).withWeight(800);
        title.lineHeight = 1.25;
        y += pintarParrafo(p, QString::fromUtf8(pk.titulo), title, QPointF(x, y), r.width() - 24, 1) + 4;
        TextStyle body = textStyle(TextRole::BodyMedium).withSize(12.5).withColor(color(ColorRole::TextSecondary));
        body.lineHeight = 1.35;
        pintarParrafo(p, QString::fromUtf8(pk.texto), body, QPointF(x, y), r.width() - 24, 4);
        // Feature icons, "Próximamente", then the pill (a child widget) at the bottom.
        const qreal iconsY = r.bottom() - 12 - 28 - 10 - 18 - 10 - 30;
        for (int k = 0; k < 3; ++k) {
            const QRectF sq(x + k * 38, iconsY, 30, 30);
            p.setPen(Qt::NoPen);
            p.setBrush(color(ColorRole::Shadow, 0.55));
            p.drawRoundedRect(sq, 8, 8);
            paintIcon(p, sq.adjusted(7, 7, -7, -7), QString::fromLatin1(pk.iconos[k]), color(ColorRole::TextPrimary));
        }
        const TextStyle prox =
            textStyle(TextRole::LabelLarge).withColor(color(ColorRole::GoldGradientMid)).withWeight(700);
        p.setFont(prox.font());
        p.setPen(prox.color);
        p.drawText(QRectF(x, iconsY + 30 + 10, r.width() - 24, 18), Qt::AlignVCenter, QStringLiteral("Próximamente"));
        p.restore();
    }
}

}  // namespace tavik

/*
 * Paints a rounded panel around a column of content and can act as one large button. The tap
 * action held in m_onTap decides the behaviour: without it the mouse and key handlers pass events
 * on and no hover or press tint is painted. With it, a press and release or a key leads to tap(),
 * which runs the action and then emits tapped(). The shadow is a separate widget outside the card,
 * so the card holds a guarded pointer to it and deletes it itself.
 */
#include "widgets/tavik_card.h"

#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/box_shadow_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

TavikCard::TavikCard(QWidget *child, const QMargins &padding, const std::optional<QColor> &color,
                     QWidget *parent)
    : QWidget(parent), m_body(new QVBoxLayout(this)),
      m_fill(color.value_or(tavik::color(ColorRole::CardFill))),
      m_shadow(new BoxShadowLayer(this, kCardShadow, ThemeMetrics::cardRadius))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_body->setContentsMargins(padding);
    m_body->setSpacing(0);
    if (child)
        setChild(child);
}

TavikCard::~TavikCard()
{
    // The parent may have destroyed the shadow already; the QPointer is then null, and deleting
    // null does nothing.
    delete m_shadow.data();  // it lives beside the card, in the card's parent
}

void TavikCard::setChild(QWidget *child)
{
    // Setting the current child again has to stop here, or the code below would schedule the very
    // widget being kept for deletion.
    if (m_child == child)
        return;
    if (m_child) {
        m_body->removeWidget(m_child);
        // Deletion is deferred so that the old child may be replaced from within one of its own
        // signal handlers.
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        m_body->addWidget(child);
}

QMargins TavikCard::padding() const
{
    return m_body->contentsMargins();
}

void TavikCard::setPadding(const QMargins &padding)
{
    m_body->setContentsMargins(padding);
}

void TavikCard::setFillColor(const std::optional<QColor> &color)
{
    // The default is looked up once and stored, whereas borderColor() asks the theme again
    // whenever no highlight is set.
    m_fill = color.value_or(tavik::color(ColorRole::CardFill));
    update();
}

void TavikCard::setHighlightColor(const std::optional<QColor> &color)
{
    m_highlight = color;
    update();
}

QColor TavikCard::borderColor() const
{
    return m_highlight.value_or(tavik::color(ColorRole::CardBorder));
}

qreal TavikCard::borderWidth() const
{
    return m_highlight ? ThemeMetrics::cardHighlightBorderWidth : ThemeMetrics::cardBorderWidth;
}

// An empty function removes the action and, with it, the focus policy, the hand cursor and the
// hover tracking.
void TavikCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    const bool tappable = bool(m_onTap);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover, tappable);
    update();
}

BoxShadowLayer *TavikCard::shadowLayer() const
{
    return m_shadow;
}

bool TavikCard::hasShadow() const
{
    return m_shadow && m_shadow->isShown();
}

void TavikCard::setShadowEnabled(bool enabled)
{
    // The layer can be gone before the card, so it is checked before use.
    if (m_shadow)
        m_shadow->setShown(enabled);
}

void TavikCard::tap()
{
    if (!m_onTap)
        return;
    auto action = m_onTap;  // the action may replace or clear itself
    QPointer<TavikCard> self(this);  // ... or delete the card
    guarded([&] { action(); });
    if (self)
        emit tapped();
}

void TavikCard::mousePressEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        // Returning without the base call leaves the event accepted, so the matching release comes
        // to this card and not to its parent.
        return;
    }
    QWidget::mousePressEvent(event);
}

void TavikCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        // The pressed state is cleared before tap(), because the action may delete the card. After
        // tap() this method must not touch a member.
        m_pressed = false;
        update();
        // Letting go outside the card cancels the tap.
        if (rect().contains(event->position().toPoint()))
            tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TavikCard::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                    || event->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TavikCard::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void TavikCard::leaveEvent(QEvent *event)
{
    m_hover = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void TavikCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal bw = borderWidth();
    // A stroke is centred on its path, so the outline moves in by half its width: a border of 2 is
    // drawn on a path 1 pixel inside the edge and is not clipped.
    const QRectF box = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, ThemeMetrics::cardRadius, ThemeMetrics::cardRadius);
    p.fillPath(shape, m_fill);
    // The tints lie over the fill and under the border. Pressed wins over hover, and keyboard
    // focus shows the same tint as hover.
    if (m_onTap && m_pressed)
        p.fillPath(shape, tavik::color(ColorRole::TextPrimary, ThemeMetrics::buttonHighlightAlpha));
    else if (m_onTap && (m_hover || hasFocus()))
        p.fillPath(shape, tavik::color(ColorRole::TextPrimary, 0.04));
    p.setPen(QPen(borderColor(), bw));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

}  // namespace tavik

#include "widgets/box_shadow_layer.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tavik {

namespace {

QMargins reachOf(const QList<BoxShadow> &shadows)
{
    const QMarginsF m = shadowExtent(shadows);
    return QMargins(int(std::ceil(m.left())), int(std::ceil(m.top())), int(std::ceil(m.right())),
                    int(std::ceil(m.bottom())));
}

}  // namespace

BoxShadowLayer::BoxShadowLayer(QWidget *owner, QList<BoxShadow> shadows, qreal radius)
    : QWidget(owner ? owner->parentWidget() : nullptr), m_owner(owner), m_shadows(std::move(shadows)),
      m_radius(radius), m_reach(reachOf(m_shadows))
{
    setObjectName(QStringLiteral("boxShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (m_owner) {
        m_owner->installEventFilter(this);
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        follow();
    }
}

void BoxShadowLayer::setShadows(QList<BoxShadow> shadows)
{
    if (shadows == m_shadows)
        return;
    m_shadows = std::move(shadows);
    m_reach = reachOf(m_shadows);
    place();
    syncVisibility();
    update();
}

void BoxShadowLayer::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
}

void BoxShadowLayer::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    syncVisibility();
}

void BoxShadowLayer::follow()
{
    QWidget *parent = m_owner ? m_owner->parentWidget() : nullptr;
    if (parentWidget() != parent) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(parent);  // hides the layer; syncVisibility shows it again
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (parent)
            parent->installEventFilter(this);
    }
    if (parent)
        stackUnder(m_owner);
    place();
    syncVisibility();
}

void BoxShadowLayer::place()
{
    // Kept inside the parent, which clips the painting there anyway: a shadow never makes its
    // parent's children reach past it.
    if (m_owner && parentWidget())
        setGeometry(m_owner->geometry().marginsAdded(m_reach) & parentWidget()->rect());
}

void BoxShadowLayer::syncVisibility()
{
    // A layer without a parent would be a window of its own: it never shows.
    const bool visible = m_shown && m_owner && parentWidget() && !m_owner->isHidden() && !m_shadows.isEmpty();
    if (visible == !isHidden())
        return;
    setVisible(visible);
    if (visible)
        stackUnder(m_owner);
}

bool BoxShadowLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && watched != m_owner && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::ParentChange:
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Show:
        case QEvent::Hide:
            syncVisibility();
            break;
        case QEvent::ZOrderChange:
            if (parentWidget() && parentWidget() == m_owner->parentWidget())
                stackUnder(m_owner);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BoxShadowLayer::paintEvent(QPaintEvent *)
{
    if (!m_owner)
        return;
    QPainter p(this);
    const QRectF box = QRectF(m_owner->geometry()).translated(-pos());
    paintBoxShadows(p, box, m_radius, m_shadows);
}

}  // namespace tavik

/*
 * Keeps the button's fill, cursor, focus policy, glow and spinner in step with its action, busy
 * and enabled states. setOnTap(), setBusy() and enabled changes all lead to refresh(), which first
 * settles the widget's enabled flag through applyEnabled() and then derives the rest from
 * isActive(). Since that flag also carries the owner's wish, m_applying separates the button's own
 * setEnabled() calls from those of others. Clicks end in onClicked(), which checks isActive() once
 * more, runs the action and emits tapped().
 */
#include "widgets/gold_button.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/spinner.h"
#include "widgets/enter_clicks.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace tavik {

GoldButton::GoldButton(const QString &label, QWidget *parent) : GoldButton(label, {}, parent) {}

GoldButton::GoldButton(const QString &label, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_onTap(std::move(onTap)),
      m_spinner(new Spinner(ThemeMetrics::buttonSpinnerSize, ThemeMetrics::buttonSpinnerStroke,
                            tavik::color(ColorRole::InkOnGold), this)),
      m_glow(new BoxShadowLayer(this, {theme().goldGlow()}, ThemeMetrics::buttonRadius))
{
    setAttribute(Qt::WA_Hover);
    setFont(textStyle(TextRole::ButtonLabel).font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(ThemeMetrics::buttonHeight);
    setAccessibleName(label);
    m_spinner->hide();
    connect(this, &QAbstractButton::clicked, this, &GoldButton::onClicked);
    // Comes last because it uses the spinner and the glow; without an action it disables the
    // button at once.
    refresh();
}

GoldButton::~GoldButton()
{
    // If the parent has already destroyed the glow, the QPointer is null and the delete does
    // nothing.
    delete m_glow.data();  // it lives beside the button, in the button's parent
}

void GoldButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void GoldButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    refresh();
}

void GoldButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    refresh();
}

void GoldButton::setIconName(const QString &name)
{
    m_icon = name;
    updateGeometry();
    update();
}

// Being busy does not clear the widget's enabled flag, so code that must respect it has to ask
// here and not isEnabled().
bool GoldButton::isActive() const
{
    return m_onTap && !m_busy && isEnabled();
}

// If the owner disables a button that has an action, m_ownerEnabled turns false, and a later
// setOnTap() computes false && true and leaves it disabled.
void GoldButton::applyEnabled()
{
    // The widget's own disabled flag (not one inherited from a parent) is on exactly when the
    // owner disabled the button or it has no action.
    const bool enable = m_ownerEnabled && m_onTap;
    if (enable == !testAttribute(Qt::WA_ForceDisabled))
        return;
    // setEnabled() delivers EnabledChange before it returns, so changeEvent() runs refresh()
    // inside this call. The raised flag keeps m_ownerEnabled untouched, and the inner pass finds
    // the attribute already matching and returns at the check above, which ends the recursion.
    m_applying = true;
    setEnabled(enable);
    m_applying = false;
}

void GoldButton::refresh()
{
    applyEnabled();
    const bool active = isActive();
    if (m_glow)
        m_glow->setShown(active);
    m_spinner->setVisible(m_busy);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    // A press still held when the button turns inactive must not leave it down.
    if (!active)
        setDown(false);
    update();
}

QList<QColor> GoldButton::fillColors() const
{
    if (!isActive())
        return {tavik::color(ColorRole::DisabledFill)};
    return {tavik::color(ColorRole::GoldGradientTop), tavik::color(ColorRole::GoldGradientMid),
            tavik::color(ColorRole::GoldGradientBottom)};
}

QColor GoldButton::borderColor() const
{
    return tavik::color(ColorRole::TextPrimary, isActive() ? ThemeMetrics::buttonBorderAlphaEnabled
                                                           : ThemeMetrics::buttonBorderAlphaDisabled);
}

QColor GoldButton::contentColor() const
{
    return tavik::color(isActive() ? ColorRole::InkOnGold : ColorRole::TextMuted);
}

bool GoldButton::hasGlow() const
{
    return m_glow && m_glow->isShown();
}

bool GoldButton::spinnerVisible() const
{
    // isHidden() reads the spinner's own flag, so the answer holds even before the window is
    // shown; isVisible() would be false then.
    return !m_spinner->isHidden();
}

QSize GoldButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(m_label);
    if (!m_icon.isEmpty())
        w += ThemeMetrics::buttonIconSize + ThemeMetrics::buttonIconGap;
    // A label 100.2 wide without an icon gives 101 + 48 = 149.
    return QSize(int(std::ceil(w)) + 2 * 24, ThemeMetrics::buttonHeight);
}

QSize GoldButton::minimumSizeHint() const
{
    // Lets a layout squeeze the button down to a square; paintEvent() elides the label to match.
    return QSize(ThemeMetrics::buttonHeight, ThemeMetrics::buttonHeight);
}

// Answering false makes the base class ignore the mouse press, so an inactive button never goes
// down.
bool GoldButton::hitButton(const QPoint &pos) const
{
    return isActive() && rect().contains(pos);
}

void GoldButton::keyPressEvent(QKeyEvent *event)
{
    if (!isActive()) {
        // A busy button is still enabled and can hold the focus, so keys do reach it; ignoring
        // them passes them on to the parent.
        event->ignore();
        return;
    }
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void GoldButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void GoldButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A change the button did not make comes from the owner (or a parent, which leaves the
        // widget's own flag as it was).
        if (!m_applying)
            m_ownerEnabled = !testAttribute(Qt::WA_ForceDisabled);
        // Needed for a parent's change too, since isEnabled(), and with it isActive(), may have
        // flipped.
        refresh();
    }
}

void GoldButton::onClicked()
{
    // Guards every way a click can arrive (mouse, keys, click() from code).
    if (!isActive())
        return;
    auto action = m_onTap;  // the action may replace or clear itself
    QPointer<GoldButton> self(this);  // ... or delete the button
    guarded([&] { action(); });
    if (self)
        emit tapped();
}

void GoldButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = 1;
    // A pen 1 wide is centred on its path, so the half-unit inset keeps the border inside the
    // widget: at height 56 the box runs from 0.5 to 55.5.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const qreal radius = ThemeMetrics::buttonRadius;
    const bool active = isActive();

    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QList<QColor> fills = fillColors();
    // fillColors() answers three stops when active and one flat colour otherwise, so the count
    // selects the brush.
    if (fills.size() == 3) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, fills[0]);
        gradient.setColorAt(0.5, fills[1]);
        gradient.setColorAt(1, fills[2]);
        p.fillPath(shape, gradient);
    } else {
        p.fillPath(shape, fills.first());
    }
    if (active && isDown())
        p.fillPath(shape, tavik::color(ColorRole::TextPrimary, ThemeMetrics::buttonSplashAlpha));
    else if (active && (underMouse() || hasFocus()))
        p.fillPath(shape, tavik::color(ColorRole::TextPrimary, ThemeMetrics::buttonHighlightAlpha));
    p.setPen(QPen(borderColor(), border));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    if (m_busy)
        return;  // the spinner child draws itself

    const QColor content = contentColor();
    const QFontMetricsF fm(font());
    const bool withIcon = !m_icon.isEmpty();
    const qreal iconSpace = withIcon ? ThemeMetrics::buttonIconSize + ThemeMetrics::buttonIconGap : 0;
    // Keeps 16 free on each side, less than the 24 in sizeHint(), so a button at its hinted width
    // does not elide.
    const qreal available = std::max<qreal>(0, width() - 2 * 16 - iconSpace);
    const QString text = fm.elidedText(m_label, Qt::ElideRight, available);
    // Measured after eliding, so that icon and shortened text are centred as one group: at width
    // 200 with 30 for the icon and 70 of text, x starts at 50 and the text at 80.
    const qreal textWidth = fm.horizontalAdvance(text);
    qreal x = (width() - (iconSpace + textWidth)) / 2;
    if (withIcon) {
        const qreal s = ThemeMetrics::buttonIconSize;
        paintIcon(p, QRectF(x, (height() - s) / 2, s, s), m_icon, content);
        x += iconSpace;
    }
    p.setFont(font());
    p.setPen(content);
    // drawText() takes the baseline, not the top: at height 56 with ascent 15 and descent 5 it is
    // 18 + 15 = 33.
    const qreal baseline = (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    p.drawText(QPointF(x, baseline), text);
}

}  // namespace tavik

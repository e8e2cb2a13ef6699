/*
 * Paints a round or extended button and pairs it with a shadow widget that is its sibling, not its
 * child. The label alone decides the form, so setLabel() resizes the button, rounds the shadow
 * anew and places the button again. While anchored, an event filter on the parent calls place()
 * whenever the parent resizes or gains a child. Mouse and key clicks meet in clicked(), whose
 * handler runs the stored action and then emits tapped().
 */
#include "widgets/floating_action_button.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/enter_clicks.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace tavik {

namespace {

constexpr int kIconSize = 24;
constexpr int kPadX = 20;
constexpr int kGap = 10;

QList<BoxShadow> fabShadow()
{
    const qreal e = ThemeMetrics::fabElevation;
    return {BoxShadow{color(ColorRole::Shadow, 0.45), QPointF(0, e), 2.5 * e, 0}};
}

}  // namespace

FloatingActionButton::FloatingActionButton(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_label(label),
      m_shadow(new BoxShadowLayer(this, fabShadow(), kRoundSize / 2.0))
{
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() tint in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::ButtonLabel).withSize(15).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!label.isEmpty())
        setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_onTap || !isEnabled())
            return;
        // The copy keeps the callable alive if the action calls setOnTap(), and the QPointer shows
        // whether the action deleted the button, after which emitting tapped() would touch freed
        // memory.
        auto action = m_onTap;
        QPointer<FloatingActionButton> self(this);
        guarded([&] { action(); });
        if (self)
            emit tapped();
    });
    resize(sizeHint());
}

FloatingActionButton::~FloatingActionButton()
{
    // The QPointer is null when the parent destroyed the shadow first, so nothing is deleted
    // twice.
    delete m_shadow.data();  // it lives beside the button, in the button's parent
}

void FloatingActionButton::setIconName(const QString &icon)
{
    m_icon = icon;
    update();
}

void FloatingActionButton::setLabel(const QString &label)
{
    m_label = label;
    // An empty label leaves the accessible name alone, so a name given to the round form survives.
    if (!label.isEmpty())
        setAccessibleName(label);
    // Half the height gives full round ends: 48 / 2 = 24 extended, 56 / 2 = 28 round.
    if (m_shadow)
        m_shadow->setRadius((isExtended() ? kExtendedHeight : kRoundSize) / 2.0);
    resize(sizeHint());
    updateGeometry();
    place();
    update();
}

void FloatingActionButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
}

void FloatingActionButton::setAnchored(bool anchored, int margin)
{
    m_anchored = anchored;
    m_margin = margin;
    // The filter goes on the parent of this moment, so the button needs its parent before it is
    // anchored.
    if (QWidget *p = parentWidget()) {
        p->removeEventFilter(this);
        if (anchored)
            p->installEventFilter(this);
    }
    place();
}

void FloatingActionButton::place()
{
    QWidget *p = parentWidget();
    if (!m_anchored || !p)
        return;
    resize(sizeHint());
    // In a 400 x 600 parent with margin 24, a round button lands at 400 - 56 - 24 = 320 and 600 -
    // 56 - 24 = 520.
    move(p->width() - width() - m_margin, p->height() - height() - m_margin);
    raise();
}

bool FloatingActionButton::eventFilter(QObject *watched, QEvent *event)
{
    // A new child is stacked on top of its siblings, so ChildAdded has to raise the button again.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return QAbstractButton::eventFilter(watched, event);
}

void FloatingActionButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

QColor FloatingActionButton::fillColor() const
{
    return color(isEnabled() ? ColorRole::Gold : ColorRole::DisabledFill);
}

QColor FloatingActionButton::contentColor() const
{
    return color(isEnabled() ? ColorRole::InkOnGold : ColorRole::TextMuted);
}

QSize FloatingActionButton::sizeHint() const
{
    if (!isExtended())
        return QSize(kRoundSize, kRoundSize);
    // A label 80.3 wide with an icon gives 80.3 + 34 = 114.3, rounded up to 115, plus 40 of
    // padding: 155. Rounding down could elide the label at its own size hint.
    const qreal w = QFontMetricsF(font()).horizontalAdvance(m_label) + (m_icon.isEmpty() ? 0 : kIconSize + kGap);
    return QSize(int(std::ceil(w)) + 2 * kPadX, kExtendedHeight);
}

void FloatingActionButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void FloatingActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = box.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, fillColor());
    if (isEnabled() && isDown())
        p.fillPath(shape, color(ColorRole::Shadow, 0.14));
    else if (isEnabled() && underMouse())
        p.fillPath(shape, color(ColorRole::TextPrimary, 0.12));
    if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::TextPrimary, 0.85), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring inside the
        // widget.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QColor content = contentColor();
    if (!isExtended()) {
        paintIcon(p, QRectF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
                  m_icon, content);
        return;
    }
    qreal x = kPadX;
    if (!m_icon.isEmpty()) {
        paintIcon(p, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), m_icon, content);
        x += kIconSize + kGap;
    }
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(content);
    const QString text = fm.elidedText(m_label, Qt::ElideRight, width() - x - kPadX);
    p.drawText(QPointF(x, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), text);
}

}  // namespace tavik

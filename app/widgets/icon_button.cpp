/*
 * Paints one centred glyph in a fixed square, over a faint disc while the button is hovered,
 * pressed or focused. The setters store a value and ask for a repaint; paintEvent() then reads the
 * state afresh, with effectiveColor() choosing the muted colour when disabled, so m_color is kept
 * for when the button is enabled again.
 */
#include "widgets/icon_button.h"

#include "theme/tavik_theme.h"
#include "widgets/enter_clicks.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavik {

IconButton::IconButton(const QString &icon, QWidget *parent)
    : IconButton(icon, tavik::color(ColorRole::TextSecondary), 40, 22, parent)
{
}

IconButton::IconButton(const QString &icon, const QColor &c, int diameter, int iconSize, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(c), m_diameter(diameter), m_iconSize(iconSize)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(diameter, diameter);
    // The glyph's name is only a starting value; setIconName() does not touch the accessible name,
    // so one set by the owner stays.
    setAccessibleName(icon);
}

void IconButton::setIconName(const QString &icon)
{
    m_icon = icon;
    update();
}

void IconButton::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void IconButton::setIconStyle(IconStyle style)
{
    m_style = style;
    update();
}

QColor IconButton::effectiveColor() const
{
    return isEnabled() ? m_color : tavik::color(ColorRole::TextMuted);
}

void IconButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, isDown() ? 0.12 : 0.06));
        p.drawEllipse(QRectF(rect()));
    }
    // As a qreal it keeps halves: a 22 glyph in 41 starts at 9.5.
    const qreal s = m_iconSize;
    paintIcon(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), m_icon, effectiveColor(), m_style);
}

}  // namespace tavik

/*
 * Paints one selectable row entirely from the button's checked state: the colour getters and the
 * label's weight derive from it, so a change of selection needs no more than the repaint
 * QAbstractButton requests. A click passes through nextCheckState, which can check the row but not
 * clear it.
 */
#include "screens/shell/shell_nav_item.h"

#include "theme/tavik_theme.h"
#include "widgets/enter_clicks.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace tavik {

namespace {

constexpr int kPadX = 14;
constexpr int kIcon = 21;
constexpr int kGap = 14;
constexpr int kDot = 8;

TextStyle labelStyle(bool selected)
{
    return textStyle(TextRole::BodyLarge).withWeight(selected ? 600 : 500);
}

}  // namespace

ShellNavItem::ShellNavItem(const QString &icon, IconStyle iconStyle, const QString &label, bool dot, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_iconStyle(iconStyle), m_label(label), m_dot(dot)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setText(label);
    setAccessibleName(label);
}

// The inherited version toggles, so a second click on the selected row would leave it unchecked.
void ShellNavItem::nextCheckState()
{
    // A click selects; only the shell takes the selection away.
    setChecked(true);
}

QColor ShellNavItem::iconColor() const
{
    return color(isSelected() ? ColorRole::Gold : ColorRole::TextMuted);
}

QColor ShellNavItem::labelColor() const
{
    return isSelected() ? color(ColorRole::TextPrimary) : color(ColorRole::TextPrimary, 0.72);
}

QColor ShellNavItem::backgroundColor() const
{
    return isSelected() ? color(ColorRole::Gold, 0.16) : QColor(Qt::transparent);
}

QSize ShellNavItem::sizeHint() const
{
    return QSize(200, kHeight);
}

// Keys that clickOnEnter does not take go on to the base class, which handles Space.
void ShellNavItem::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void ShellNavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.setPen(Qt::NoPen);
    // Hover and focus tint just an unselected row; backgroundColor() does not report this tint.
    QColor bg = backgroundColor();
    if (!isSelected() && (underMouse() || hasFocus()))
        bg = color(ColorRole::TextPrimary, 0.05);
    if (bg.alpha() > 0) {
        p.setBrush(bg);
        p.drawRoundedRect(box, 12, 12);
    }
    if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::Gold, 0.6), 1));
        p.setBrush(Qt::NoBrush);
        // A 1-wide pen is centred on its path, so the half-unit inset keeps the ring inside the
        // widget.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

    paintIcon(p, QRectF(kPadX, (height() - kIcon) / 2.0, kIcon, kIcon), m_icon, iconColor(), m_iconStyle);
    // The label starts at 14 + 21 + 14 = 49.
    const qreal x = kPadX + kIcon + kGap;
    qreal right = width() - kPadX;
    if (m_dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold));
        p.drawEllipse(QRectF(right - kDot, (height() - kDot) / 2.0, kDot, kDot));
        // At width 200 the dot spans 178 to 186 and the label must end by 170, instead of 186
        // without a dot.
        right -= kDot + 8;
    }
    const QFont font = labelStyle(isSelected()).font();
    // Measured with the font that is drawn, since the heavier selected weight can change where the
    // text is cut.
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(labelColor());
    const QString text = fm.elidedText(m_label, Qt::ElideRight, right - x);
    // drawText takes the baseline: with ascent 15 and descent 5 in a height of 34, y is 7 + 15 =
    // 22.
    p.drawText(QPointF(x, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), text);
}

}  // namespace tavik

#include "screens/panels/organizar_comun.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavik::organizar_comun {

BotonContorno::BotonContorno(const QString &label, const QString &icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(textStyle(TextRole::ButtonLabel).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BotonContorno::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize BotonContorno::sizeHint() const
{
    const int w = fontMetrics().horizontalAdvance(text()) + ThemeMetrics::buttonIconSize + ThemeMetrics::buttonIconGap + 40;
    return {w, ThemeMetrics::buttonHeight};
}

QSize BotonContorno::minimumSizeHint() const
{
    return sizeHint();
}

void BotonContorno::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = isEnabled() ? color(ColorRole::Gold) : color(ColorRole::TextMuted);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(isEnabled() && (isDown() || underMouse() || hasFocus()) ? withOpacity(c, isDown() ? 0.16 : 0.08)
                                                                         : QColor(Qt::transparent));
    p.setPen(QPen(withOpacity(c, isEnabled() ? 0.7 : 0.3), hasFocus() ? 1.5 : 1));
    p.drawRoundedRect(box, ThemeMetrics::buttonRadius, ThemeMetrics::buttonRadius);
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const int iconS = ThemeMetrics::buttonIconSize;
    const int total = iconS + ThemeMetrics::buttonIconGap + textW;
    const int x = (width() - total) / 2;
    paintIcon(p, QRectF(x, (height() - iconS) / 2.0, iconS, iconS), m_icon, c);
    p.setPen(c);
    p.setFont(font());
    p.drawText(QRect(x + iconS + ThemeMetrics::buttonIconGap, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

void BotonContorno::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace tavik::organizar_comun

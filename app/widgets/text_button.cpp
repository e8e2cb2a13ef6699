#include "widgets/text_button.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tavik {

namespace {
constexpr int kPadX = 12;
constexpr int kHeight = 36;
constexpr int kIcon = 18;
constexpr int kGap = 6;
}  // namespace

TextButton::TextButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_color(tavik::color(ColorRole::Gold))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::LabelLarge).font());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(label);
}

void TextButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void TextButton::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void TextButton::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

QColor TextButton::effectiveColor() const
{
    return isEnabled() ? m_color : tavik::color(ColorRole::TextMuted);
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(m_label) + 2 * kPadX;
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    return QSize(int(std::ceil(w)), kHeight);
}

void TextButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = effectiveColor();
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_color, isDown() ? 0.16 : 0.08));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    qreal x = kPadX;
    if (!m_icon.isEmpty()) {
        paintIcon(p, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), m_icon, c);
        x += kIcon + kGap;
    }
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(c);
    const QString shown = fm.elidedText(m_label, Qt::ElideRight, width() - x - kPadX);
    p.drawText(QPointF(x, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), shown);
}

}  // namespace tavik

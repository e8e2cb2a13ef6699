#include "widgets/chip.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tavik {

namespace {
constexpr int kHeight = 32;
constexpr int kPadX = 12;
constexpr int kIcon = 16;
constexpr int kGap = 6;
constexpr qreal kRadius = 10;
}  // namespace

Chip::Chip(const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_accent(tavik::color(ColorRole::Gold))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::ChipLabel).font());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(label);
}

void Chip::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void Chip::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void Chip::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

void Chip::setSelected(bool selected)
{
    if (!isCheckable())
        setCheckable(true);
    setChecked(selected);
}

QColor Chip::fillColor() const
{
    if (isSelected())
        return withOpacity(m_accent, 0.16);
    return tavik::color(ColorRole::FieldFill);
}

QColor Chip::borderColor() const
{
    if (isSelected())
        return withOpacity(m_accent, 0.55);
    return tavik::color(ColorRole::Hairline);
}

QColor Chip::contentColor() const
{
    if (!isEnabled())
        return tavik::color(ColorRole::TextMuted);
    return isSelected() ? m_accent : tavik::color(ColorRole::TextSecondary);
}

QSize Chip::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(m_label) + 2 * kPadX;
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    return QSize(int(std::ceil(w)), kHeight);
}

void Chip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, kRadius, kRadius);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    const QColor c = contentColor();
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

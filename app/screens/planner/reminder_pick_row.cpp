/*
 * Paints a framed row by hand on top of QAbstractButton, which supplies the click, focus and
 * pressed state. The shown text lives in the button's own text property, so measuring and painting
 * read the same string, while the name given at construction goes only into the accessible name.
 */
#include "screens/planner/reminder_pick_row.h"

#include "screens/planner/reminder_editor_parts.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tavik::rem_edit {

PickRow::PickRow(const QString &nombre, const QString &icono, QWidget *parent)
    : QAbstractButton(parent), m_nombre(nombre), m_icono(icono)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::BodyMedium).withWeight(600).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
    setAccessibleName(nombre);
}

void PickRow::setTexto(const QString &texto)
{
    setText(texto);
    setAccessibleName(m_nombre + QStringLiteral(": ") + texto);
    updateGeometry();
    update();
}

QSize PickRow::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Padding 14, glyph 18, gap 10, the text and padding 14: a text 80 wide gives 136. Rounding up
    // keeps a fractional width from eliding the text.
    return QSize(int(std::ceil(14 + 18 + 10 + fm.horizontalAdvance(text()) + 14)), 48);
}

QSize PickRow::minimumSizeHint() const
{
    // Lets a layout make the row narrower than its text; paintEvent then elides it.
    return QSize(120, 48);
}

void PickRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool foco = hasFocus();
    p.setPen(QPen(foco ? color(ColorRole::Gold) : color(ColorRole::Hairline), foco ? 1.5 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 14, 14);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.04));
        p.drawRoundedRect(box, 14, 14);
    }
    paintIcon(p, QRectF(14, (height() - 18) / 2.0, 18, 18), m_icono, color(ColorRole::Gold));
    const QFontMetricsF fm(font());
    const qreal x = 14 + 18 + 10;
    p.setFont(font());
    p.setPen(color(ColorRole::TextPrimary));
    // drawText wants a baseline, so the line is centred by its full height and the ascent added.
    p.drawText(QPointF(x, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()),
               fm.elidedText(text(), Qt::ElideRight, width() - x - 14));
}

void PickRow::keyPressEvent(QKeyEvent *event)
{
    // Other keys, Space among them, keep the base class's handling.
    if (esClic(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace tavik::rem_edit

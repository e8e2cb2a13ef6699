/*
 * Draws one weekday dot of the routine's day picker and turns its clicks and keys into a signal.
 * The day number, 0 for Sunday to 6 for Saturday, picks both the letter shown and the full
 * accessible name. A click never changes the checked state, because nextCheckState does nothing:
 * the editor sheet updates its draft first and then calls setChecked, which turns the dot gold.
 */
#include "screens/planner/reminder_dia_dot.h"

#include "screens/planner/reminder_editor_parts.h"
#include "theme/tavik_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStringList>

namespace tavik::rem_edit {

namespace {

// The day number is the index, so Sunday has to stay first: 3 gives "Miércoles" here and "X" in
// letrasDias.
const QStringList &nombresDias()
{
    static const QStringList n{QStringLiteral("Domingo"), QStringLiteral("Lunes"),   QStringLiteral("Martes"),
                               QStringLiteral("Miércoles"), QStringLiteral("Jueves"), QStringLiteral("Viernes"),
                               QStringLiteral("Sábado")};
    return n;
}

const QStringList &letrasDias()
{
    static const QStringList l{QStringLiteral("D"), QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("X"),
                               QStringLiteral("J"), QStringLiteral("V"), QStringLiteral("S")};
    return l;
}

}  // namespace

DiaDot::DiaDot(int dia, QWidget *parent) : QAbstractButton(parent), m_dia(dia)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(36, 36);
    setText(letrasDias().value(dia));
    setAccessibleName(nombresDias().value(dia));
    setFont(textStyle(TextRole::ChipLabel).withSize(13).withWeight(700).font());
}

void DiaDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the whole 1-wide ring inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor letra = color(ColorRole::TextMuted);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold));
        p.drawEllipse(circle);
        letra = color(ColorRole::InkOnGold);
    } else {
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    // This wash goes over the fill but under the letter, and only keyboard focus gives it an
    // outline.
    if (underMouse() || isDown() || hasFocus()) {
        p.setPen(hasFocus() ? QPen(color(ColorRole::TextPrimary, 0.7), 1.5) : Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.setFont(font());
    p.setPen(letra);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void DiaDot::keyPressEvent(QKeyEvent *event)
{
    // click() emits the same clicked signal as the mouse, so the sheet needs no separate key
    // handling.
    if (esClic(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace tavik::rem_edit

/*
 * Draws the editor's chips, an icon and a label with an optional trailing cross, and turns keys
 * into clicks. Selection, the mark and the accent colour feed three small colour methods that
 * paintEvent uses. The removable state matters to width, painting and keys alike: sizeHint and
 * paintEvent have to reserve the same space for the cross, or the label and cross would not fit.
 */
#include "screens/planner/reminder_editor_chip.h"

#include "screens/planner/reminder_editor_parts.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/icon_label.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tavik::rem_edit {

namespace {

constexpr int kChipHeight = 34;
constexpr IconLabelMetrics kChipLine{.padX = 12, .iconSize = 15, .gap = 6};
constexpr int kCross = 14;     // the removable chip's trailing cross
constexpr int kCrossGap = 4;
constexpr qreal kChipRadius = 10;

}  // namespace

EditorChip::EditorChip(const QString &etiquetaTexto, const QString &icono, const QColor &acento, QWidget *parent)
    : QAbstractButton(parent), m_etiqueta(etiquetaTexto), m_icono(icono), m_acento(acento)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::ChipLabel).withSize(12).withWeight(700).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(kChipHeight);
    setText(etiquetaTexto);
    setAccessibleName(etiquetaTexto);
}

void EditorChip::setMarcado(bool on)
{
    m_marcado = on;
    update();
}

// The cross changes the preferred width by 18 (14 plus a gap of 4), so the layout has to be told
// as well as the painting.
void EditorChip::setQuitable(bool on)
{
    m_quitable = on;
    updateGeometry();
    update();
}

QColor EditorChip::rellenoColor() const
{
    return seleccionado() ? withOpacity(m_acento, 0.16) : QColor(Qt::transparent);
}

QColor EditorChip::bordeColor() const
{
    return seleccionado() ? withOpacity(m_acento, 0.5) : color(ColorRole::Hairline);
}

// The mark colours only the icon and label; fill and border still depend on selection alone.
QColor EditorChip::contenidoColor() const
{
    return seleccionado() || m_marcado ? m_acento : color(ColorRole::TextMuted);
}

QSize EditorChip::sizeHint() const
{
    const qreal w = iconLabelWidth(font(), m_etiqueta, m_icono, kChipLine) + (m_quitable ? kCross + kCrossGap : 0);
    // Rounded up so that a fractional text width is never cut: 71.2 plus 18 for the cross gives
    // 90, not 89.
    return QSize(int(std::ceil(w)), kChipHeight);
}

void EditorChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(bordeColor(), 1));
    p.setBrush(rellenoColor());
    p.drawRoundedRect(box, kChipRadius, kChipRadius);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kChipRadius, kChipRadius);
    }
    const QColor c = contenidoColor();
    const int trail = m_quitable ? kCross + kCrossGap : 0;
    // The label is laid out as if the chip ended before the cross. In a chip 100 wide it gets 82,
    // and the cross runs from 76 to 90, partly over the label's right padding.
    paintIconLabel(p, QSize(width() - trail, height()), font(), m_etiqueta, m_icono, c, kChipLine);
    if (m_quitable) {
        const qreal x = width() - kChipLine.padX - kCross + 2;
        paintIcon(p, QRectF(x, (height() - kCross) / 2.0, kCross, kCross), QStringLiteral("close"), c);
    }
}

void EditorChip::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace emit the ordinary clicked signal, which the sheet connects to removing
    // the hour. On a chip without a cross they go to Qt's own handling, unless esClic accepts
    // them.
    if (esClic(event) || (m_quitable && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace))) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace tavik::rem_edit

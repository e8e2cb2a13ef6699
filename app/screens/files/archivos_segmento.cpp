/*
 * Draws a checkable pill with an icon and a label, filled when checked and ringed when focused; it
 * knows nothing of scopes, and its owner decides which segment is checked.
 */
#include "screens/files/archivos_segmento.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavik {

ArchivosView::Segmento::Segmento(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize ArchivosView::Segmento::sizeHint() const
{
    // Left margin 12, icon 16 and gap 6 add up to 34, where paintEvent starts the text; 14 stays
    // free on the right. A label 60 wide asks for 108.
    return QSize(12 + 16 + 6 + QFontMetrics(textStyle(TextRole::LabelLarge).font()).horizontalAdvance(text()) + 14, 36);
}

void ArchivosView::Segmento::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold = tavik::color(ColorRole::Gold);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(gold, 0.22));
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 15, 15);
    }
    if (hasFocus()) {
        p.setPen(QPen(gold, 1));
        p.setBrush(Qt::NoBrush);
        // The extra half pixel puts the 1-pixel ring on whole pixels, so antialiasing doesn't blur
        // its straight edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 15, 15);
    }
    const QColor fg = isChecked() ? tavik::color(ColorRole::TextPrimary) : tavik::color(ColorRole::TextMuted);
    paintIcon(p, QRectF(12, (height() - 16) / 2.0, 16, 16), m_icon, fg);
    p.setFont(textStyle(TextRole::LabelLarge).font());
    p.setPen(fg);
    p.drawText(QRect(34, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace tavik

/*
 * Measures and paints the pill by hand and filters its input while it is busy. The setters store a
 * state that the size hints, paintEvent and the press handlers read, so a change of state takes
 * effect through a repaint or a new layout. The offsets in anchoCompleto and paintEvent describe
 * the same row of icon, label and chevron and have to change together.
 */
#include "screens/files/archivos_boton.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/spinner.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tavik {

ArchivosView::Boton::Boton(const QString &icon, const QString &label, QWidget *parent, bool dorado)
    : QAbstractButton(parent), m_icon(icon), m_dorado(dorado), m_spinner(new Spinner(14, 2, QColor(), this))
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which paintEvent needs because it reads underMouse().
    setAttribute(Qt::WA_Hover);
    m_spinner->setColor(tavik::color(ColorRole::Gold));
    m_spinner->hide();
}

void ArchivosView::Boton::setBusy(bool b)
{
    // The button stays enabled while busy; it is the press handlers that test this flag and hold
    // clicks back.
    m_busy = b;
    m_spinner->setVisible(b);
    update();
}

void ArchivosView::Boton::setCompacto(bool c)
{
    if (c == m_compacto)
        return;
    m_compacto = c;
    setToolTip(c ? text() : QString());
    // sizeHint() depends on the compact state, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int ArchivosView::Boton::anchoCompleto() const
{
    const QFontMetrics fm(fuente());
    // Left margin, icon, gap, label, chevron with its gap, right margin. A label 60 wide needs
    // 114, or 134 with the chevron; paintEvent then leaves 62 for the text, 2 more than it
    // measures.
    return 14 + 16 + 8 + fm.horizontalAdvance(text()) + (m_chevron ? 4 + 16 : 0) + 16;
}

QSize ArchivosView::Boton::sizeHint() const
{
    return m_compacto ? minimumSizeHint() : QSize(anchoCompleto(), 38);
}

QSize ArchivosView::Boton::minimumSizeHint() const
{
    return QSize(38, 38);
}

QFont ArchivosView::Boton::fuente() const
{
    return textStyle(TextRole::LabelLarge).font();
}

void ArchivosView::Boton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor gold = tavik::color(ColorRole::Gold);
    const bool hi = underMouse() || hasFocus();
    p.setPen(QPen(m_dorado ? withOpacity(gold, hasFocus() ? 0.9 : 0.55)
                           : (hasFocus() ? gold : tavik::color(ColorRole::Hairline)), 1));
    p.setBrush(m_dorado ? withOpacity(gold, hi ? 0.2 : 0.12) : tavik::color(ColorRole::TextPrimary, hi ? 0.08 : 0.04));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor fg = m_dorado ? gold : tavik::color(ColorRole::TextPrimary);
    // Compact, the icon stands in the middle of the circle and nothing else is drawn.
    const int ix = m_compacto ? (width() - 16) / 2 : 14;
    const QRectF ir(ix, (height() - 16) / 2.0, 16, 16);
    // The spinner is a child widget that draws itself, so it is just placed here; being 14 wide
    // against the icon's 16, it starts 1 further in to share its centre.
    if (m_busy)
        m_spinner->setGeometry(QRect(ix + 1, (height() - 14) / 2, 14, 14));
    else
        paintIcon(p, ir, m_icon, fg);
    if (m_compacto)
        return;
    p.setFont(fuente());
    p.setPen(fg);
    const int tx = 14 + 16 + 8;
    const int chev = m_chevron ? 20 : 0;
    p.drawText(QRect(tx, 0, width() - tx - 14 - chev, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_chevron)
        paintIcon(p, QRectF(width() - 14 - 16, (height() - 16) / 2.0, 16, 16), QStringLiteral("expand_more"), fg);
}

void ArchivosView::Boton::mousePressEvent(QMouseEvent *e)
{
    // The base class never sees the press, so the button does not go down and the release makes no
    // click.
    if (m_busy)
        return e->accept();
    QAbstractButton::mousePressEvent(e);
}

void ArchivosView::Boton::keyPressEvent(QKeyEvent *e)
{
    if (m_busy)
        return;
    // Return and Enter click on the press itself; other keys, Space among them, are left to the
    // base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

}  // namespace tavik

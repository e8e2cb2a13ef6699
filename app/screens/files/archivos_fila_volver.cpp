/*
 * Draws a clickable row with an upward arrow and a label, and fades a hover tint behind it.
 * Entering or leaving only flips m_encima and starts m_tick; each tick moves m_nivel towards the
 * target and repaints, and the timer stops on arrival.
 */
#include "screens/files/archivos_fila_volver.h"

#include "screens/files/archivos_columnas.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace tavik {

ArchivosView::FilaVolver::FilaVolver(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    m_tick.setInterval(16);
    QObject::connect(&m_tick, &QTimer::timeout, this, [this] {
        const qreal meta = m_encima ? 1.0 : 0.0;
        // The clamp makes the level land exactly on the target, which the equality test below
        // relies on. From 0, twelve steps of 0.08 reach about 0.96 and the thirteenth is cut to 1,
        // roughly 208 ms in all.
        m_nivel = meta > m_nivel ? std::min(meta, m_nivel + 0.08) : std::max(meta, m_nivel - 0.08);
        if (m_nivel == meta)
            m_tick.stop();
        update();
    });
}

void ArchivosView::FilaVolver::setEtiqueta(const QString &t)
{
    setText(t);
    setAccessibleName(t);
    update();
}

void ArchivosView::FilaVolver::enterEvent(QEnterEvent *)
{
    m_encima = true;
    m_tick.start();
}

void ArchivosView::FilaVolver::leaveEvent(QEvent *)
{
    m_encima = false;
    m_tick.start();
}

void ArchivosView::FilaVolver::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void ArchivosView::FilaVolver::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus shows the full tint at once, without the fade.
    const qreal n = hasFocus() ? 1.0 : m_nivel;
    if (n > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, 0.045 * n));
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 10, 10);
    }
    const QColor gold = tavik::color(ColorRole::Gold);
    const QRectF badge(kPadX, (height() - 30) / 2.0, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(gold, 0.14));
    p.drawRoundedRect(badge, 8, 8);
    // An inset of 6.5 on each side leaves a 17 by 17 glyph inside the badge of 30.
    paintIcon(p, badge.adjusted(6.5, 6.5, -6.5, -6.5), QStringLiteral("arrow_upward"), gold);
    p.setFont(textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(500).font());
    p.setPen(tavik::color(ColorRole::TextSecondary));
    p.drawText(QRect(kPadX + 42, 0, width() - kPadX - 42, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace tavik

/*
 * Paints and drives a button that is an icon plus a label, with a turning arc in place of the icon
 * while busy. The setters store state and ask for a repaint, and painting reads it all afresh. The
 * arc's timer depends on both the busy flag and the on-screen watch, and setBusy is the one place
 * that starts or stops it.
 */
#include "screens/store/sheet_button.h"

#include "widgets/enter_clicks.h"
#include "widgets/on_screen_watch.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

namespace tavik {

SheetButton::SheetButton(const QString &icon, const QString &label, Estilo estilo, ColorRole c, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_estilo(estilo), m_color(c)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spin.setInterval(30);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // 12 degrees each 30 ms makes a full turn in 30 ticks, about 0.9 s; the modulo keeps the
        // angle below 360.
        m_angle = (m_angle + 12) % 360;
        update();
    });
    // Passing the current flag back through setBusy re-decides the timer whenever visibility
    // changes, without altering the busy state.
    m_onScreen = new OnScreenWatch(this, [this](bool) { setBusy(m_busy); });
}

void SheetButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    update();
}

void SheetButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void SheetButton::setIconStyle(IconStyle style)
{
    m_iconStyle = style;
    update();
}

void SheetButton::setBusy(bool busy)
{
    // Stored even when off screen, so the watch can start the arc later.
    m_busy = busy;
    // It turns only while it can be seen.
    if (busy && m_onScreen->onScreen())
        m_spin.start();
    else
        m_spin.stop();
    update();
}

QSize SheetButton::sizeHint() const
{
    const QFontMetrics fm(textStyle(TextRole::ButtonLabel).withSize(14).font());
    // 70 is the 18 icon and the 8 gap used in painting, plus 22 of room on each side.
    return QSize(fm.horizontalAdvance(text()) + 70, 46);
}

void SheetButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor content;
    if (m_estilo == Estilo::Oro) {
        p.setPen(Qt::NoPen);
        // A busy gold button keeps its fill even when disabled, so work in progress does not look
        // like an unavailable action.
        p.setBrush(isEnabled() || m_busy ? color(ColorRole::Gold) : color(ColorRole::DisabledFill));
        content = isEnabled() || m_busy ? color(ColorRole::InkOnGold) : color(ColorRole::TextMuted);
    } else if (m_estilo == Estilo::Contorno) {
        const QColor c = isEnabled() ? color(m_color) : color(ColorRole::TextMuted);
        p.setPen(QPen(m_color == ColorRole::TextPrimary ? color(ColorRole::Hairline, 4) : withOpacity(c, 0.6), 1.2));
        p.setBrush(underMouse() ? withOpacity(c, 0.08) : QColor(Qt::transparent));
        content = c;
    } else {
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(color(ColorRole::FieldFill));
        content = color(ColorRole::TextPrimary);
    }
    p.drawRoundedRect(r, 14, 14);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_estilo == Estilo::Oro ? color(ColorRole::TextPrimary) : color(ColorRole::Gold), 1.5));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 13, 13);
    }
    const TextStyle st = textStyle(TextRole::ButtonLabel).withSize(14).withColor(content);
    const QFontMetricsF fm(st.font());
    const qreal tw = fm.horizontalAdvance(text());
    const qreal total = 18 + 8 + tw;
    // Icon, gap and label are centred as one group; the arc takes the icon's place, so the label
    // does not shift when busy changes.
    qreal x = (width() - total) / 2;
    if (m_busy) {
        const bool onGold = m_estilo == Estilo::Oro;
        p.setPen(QPen(onGold ? color(ColorRole::TextPrimary) : content, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // makes the 270 degree arc turn clockwise.
        p.drawArc(QRectF(x + 1, height() / 2.0 - 8, 16, 16), -m_angle * 16, 270 * 16);
    } else {
        paintIcon(p, QRectF(x, height() / 2.0 - 9, 18, 18), m_icon, content, m_iconStyle);
    }
    p.setFont(st.font());
    p.setPen(content);
    p.drawText(QRectF(x + 26, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void SheetButton::keyPressEvent(QKeyEvent *event)
{
    // Keys the helper does not take go to the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

}  // namespace tavik

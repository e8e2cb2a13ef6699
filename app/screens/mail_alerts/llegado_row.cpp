/*
 * Shows one arrived mail as a row that acts as a button only while a tap has an effect. The
 * constructor builds the child widgets, and set() later pushes new data into the same ones, both
 * using CorreoTextos for the wording and the local helpers for the read or unread look.
 * setTocable() stores the flag that hitButton(), keyPressEvent() and paintEvent() consult, so
 * mouse, keyboard and highlight agree. A new piece that depends on the mail has to be filled in
 * both the constructor and set().
 */
#include "screens/mail_alerts/llegado_row.h"

#include "screens/mail_alerts/correo_textos.h"
#include "theme/tavik_theme.h"
#include "widgets/dot.h"
#include "widgets/icon_view.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tavik {

namespace {

QColor dotColor(const CorreoLlegado &correo)
{
    return correo.visto ? tavik::color(ColorRole::TextMuted) : tavik::color(ColorRole::Success);
}

TextStyle fromStyle(const CorreoLlegado &correo)
{
    return correo.visto ? textStyle(TextRole::BodyMedium).withWeight(500).withColor(tavik::color(ColorRole::TextPrimary, 0.72))
                        : textStyle(TextRole::BodyMedium).withWeight(700).withColor(tavik::color(ColorRole::TextPrimary));
}

QString estado(const CorreoLlegado &correo)
{
    return correo.visto ? QStringLiteral("Leído") : QStringLiteral("Nuevo");
}

QColor estadoColor(const CorreoLlegado &correo)
{
    return correo.visto ? tavik::color(ColorRole::TextMuted) : tavik::color(ColorRole::Success);
}

}  // namespace

LlegadoRow::LlegadoRow(const CorreoAviso &aviso, const CorreoLlegado &correo, const QDate &hoy, QWidget *parent)
    : QAbstractButton(parent), m_aviso(aviso), m_correo(correo), m_hoy(hoy)
{
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTocable(CorreoTextos::tocable(correo));
    setAccessibleName(CorreoTextos::remitente(correo));
    // paintEvent() does not draw the button's own text; the sender seen on screen is the m_from
    // label.
    setText(CorreoTextos::remitente(correo));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(8, 10, 8, 10);
    h->setSpacing(12);
    m_dot = new Dot(dotColor(correo));
    h->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_from = new StyledLabel(CorreoTextos::remitente(correo), fromStyle(correo));
    m_from->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    first->addWidget(m_from, 0);
    m_estado = new Pill(estado(correo), estadoColor(correo));
    first->addWidget(m_estado, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the pill next to the sender.
    first->addStretch(1);
    texts->addLayout(first);
    m_subject = new StyledLabel(correo.asunto, textStyle(TextRole::BodyMedium).withSize(13).withColor(tavik::color(ColorRole::TextPrimary, 0.72)));
    texts->addWidget(m_subject);
    m_linea = new StyledLabel(CorreoTextos::lineaLlegada(Llegada{aviso, correo}, hoy),
                              textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted)));
    texts->addWidget(m_linea);
    h->addLayout(texts, 1);
    // Hidden, the icon takes no room (nor the gap before it).
    m_open = new IconView(QStringLiteral("open_in_new"), 18, tavik::color(ColorRole::TextMuted));
    h->addWidget(m_open, 0, Qt::AlignVCenter);
    // Must follow addWidget(), which gives the icon its parent: showing a widget without one would
    // open it as a separate window.
    m_open->setVisible(CorreoTextos::urlAbrible(correo).has_value());
}

void LlegadoRow::set(const CorreoAviso &aviso, const CorreoLlegado &correo, const QDate &hoy)
{
    // The date counts too: with the same mail, "hoy 9:00 a. m." has to become "ayer 9:00 a. m."
    // the next day.
    if (aviso == m_aviso && correo == m_correo && hoy == m_hoy)
        return;
    m_aviso = aviso;
    m_correo = correo;
    m_hoy = hoy;
    setTocable(CorreoTextos::tocable(correo));
    const QString remitente = CorreoTextos::remitente(correo);
    setAccessibleName(remitente);
    setText(remitente);
    m_dot->setColor(dotColor(correo));
    m_from->setText(remitente);
    m_from->setTextStyle(fromStyle(correo));
    m_estado->setText(estado(correo));
    m_estado->setColor(estadoColor(correo));
    m_subject->setText(correo.asunto);
    m_linea->setText(CorreoTextos::lineaLlegada(Llegada{aviso, correo}, hoy));
    m_open->setVisible(CorreoTextos::urlAbrible(correo).has_value());
    update();
}

void LlegadoRow::setTocable(bool tocable)
{
    m_tocable = tocable;
    // Without focus policy, Tab and clicks pass over a row that has nothing to do.
    setFocusPolicy(tocable ? Qt::StrongFocus : Qt::NoFocus);
    if (tocable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QSize LlegadoRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

bool LlegadoRow::hitButton(const QPoint &pos) const
{
    // QAbstractButton asks this before it reacts to a press, so false leaves the row inert under
    // the mouse.
    return m_tocable && rect().contains(pos);
}

void LlegadoRow::keyPressEvent(QKeyEvent *e)
{
    // Space is left to the base class. Return and Enter click here and go no further, so one key
    // press is not handled twice.
    if (m_tocable && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void LlegadoRow::paintEvent(QPaintEvent *)
{
    // At rest nothing is painted and the background behind shows through; the highlight lies under
    // the labels because child widgets paint after their parent.
    if (!m_tocable || !(underMouse() || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tavik::color(ColorRole::TextPrimary, 0.04));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

}  // namespace tavik

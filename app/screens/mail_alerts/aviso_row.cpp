/*
 * Builds a row once, left to right, and afterwards only rewrites its texts. The constructor fixes
 * the marker, the title's opacity and whether there are buttons; set() later replaces the stored
 * alert and day and the texts derived from them. Button clicks leave as signals without arguments,
 * so a receiver reads aviso() to learn which alert is meant.
 */
#include "screens/mail_alerts/aviso_row.h"

#include "screens/mail_alerts/correo_textos.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/dot.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include <QAbstractButton>
#include <QBoxLayout>

namespace tavik {

AvisoRow::AvisoRow(const CorreoAviso &aviso, bool activo, const QDate &hoy, QWidget *parent)
    : QWidget(parent), m_aviso(aviso), m_hoy(hoy)
{
    setAccessibleName(CorreoTextos::avisoQue(aviso));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(12);
    if (activo) {
        h->addWidget(new Dot(tavik::color(ColorRole::Sky)), 0, Qt::AlignVCenter);
    } else {
        auto *icon = new IconView(QStringLiteral("check_circle_outline"), 16, tavik::color(ColorRole::TextMuted));
        icon->setIconStyle(IconStyle::Rounded);
        h->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const TextStyle titleStyle = textStyle(TextRole::BodyMedium)
                                     .withWeight(600)
                                     .withColor(tavik::color(ColorRole::TextPrimary, activo ? 1.0 : 0.72));
    // The title and the accessible name come from the same text, so set() has to change both
    // together.
    m_title = new StyledLabel(CorreoTextos::avisoQue(aviso), titleStyle);
    texts->addWidget(m_title);
    m_detail = new StyledLabel(CorreoTextos::detalle(aviso, hoy),
                               textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted)));
    texts->addWidget(m_detail);
    // The stretch of 1 gives the texts the spare width, which keeps the buttons at the far end.
    h->addLayout(texts, 1);
    // In a finished row both button pointers stay null, so editButton() and cancelButton() return
    // null there.
    if (activo) {
        m_edit = new IconButton(QStringLiteral("edit"), tavik::color(ColorRole::TextSecondary), 36, 18);
        m_edit->setIconStyle(IconStyle::Outlined);
        m_edit->setToolTip(QStringLiteral("Editar"));
        m_edit->setAccessibleName(QStringLiteral("Editar"));
        m_cancel = new IconButton(QStringLiteral("close"), tavik::color(ColorRole::TextSecondary), 36, 18);
        m_cancel->setToolTip(QStringLiteral("Dejar de esperar"));
        m_cancel->setAccessibleName(QStringLiteral("Dejar de esperar"));
        h->addWidget(m_edit, 0, Qt::AlignVCenter);
        h->addWidget(m_cancel, 0, Qt::AlignVCenter);
        connect(m_edit, &QAbstractButton::clicked, this, &AvisoRow::editarPedido);
        connect(m_cancel, &QAbstractButton::clicked, this, &AvisoRow::cancelarPedido);
    }
}

void AvisoRow::set(const CorreoAviso &aviso, const QDate &hoy)
{
    // The day counts too, because the detail line is computed from it: an unchanged alert passed
    // with the next day's date still gets its detail rewritten.
    if (aviso == m_aviso && hoy == m_hoy)
        return;
    m_aviso = aviso;
    m_hoy = hoy;
    const QString que = CorreoTextos::avisoQue(aviso);
    setAccessibleName(que);
    m_title->setText(que);
    m_detail->setText(CorreoTextos::detalle(aviso, hoy));
}

}  // namespace tavik

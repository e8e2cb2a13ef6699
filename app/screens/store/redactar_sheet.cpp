/*
 * Lets the user pick which mail provider opens a prepared message. The web mail service holds the
 * choice: a click calls elegir(), and mostrar() then reads proveedor() back to select the chip and
 * word the note. The cambiado signal leads to the same mostrar(), so a change made elsewhere shows
 * here too. Without the service the chips are disabled.
 */
#include "screens/store/redactar_sheet.h"

#include "app_context.h"
#include "screens/store/nota_card.h"
#include "services/mail/correo_web.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/styled_label.h"

#include <QPair>
#include <QVBoxLayout>

namespace tavik {

RedactarModalContent::RedactarModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral("Cuando le pides a Tavik \"escribe un correo a...\", prepara el texto y lo abre en tu "
                               "cliente web favorito listo para enviar."));
    columna()->addWidget(new StyledLabel(QStringLiteral("Proveedor preferido:"), TextRole::LabelLarge, this));
    auto *host = new QWidget(this);
    auto *flow = new FlowLayout(host, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<ProveedorCorreo, QString>> opciones{
        {ProveedorCorreo::sistema, QStringLiteral("App de correo del sistema")},
        {ProveedorCorreo::gmail, QStringLiteral("Gmail")},
        {ProveedorCorreo::outlook, QStringLiteral("Outlook / Hotmail")},
        {ProveedorCorreo::yahoo, QStringLiteral("Yahoo")},
    };
    for (const auto &[prov, label] : opciones) {
        auto *chip = new Chip(label, host);
        chip->setSelectable(true);
        // The enum is stored as an int so that mostrar() can compare it with toInt(); both sides
        // must keep the same cast.
        chip->setProperty("proveedor", int(prov));
        chip->setEnabled(m_ctx.correoWeb != nullptr);
        // prov is a structured binding, which C++17 does not let a lambda capture by plain name;
        // the initialiser makes a copy that also outlives the loop.
        connect(chip, &QAbstractButton::clicked, this, [this, prov = prov] {
            if (m_ctx.correoWeb)
                m_ctx.correoWeb->elegir(prov);
            mostrar();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    columna()->addWidget(host);
    m_nota = new NotaCard(QString(), ColorRole::TextMuted, this);
    columna()->addWidget(m_nota);
    if (m_ctx.correoWeb)
        connect(m_ctx.correoWeb, &CorreoWeb::cambiado, this, &RedactarModalContent::mostrar);
    // Must come after the chips and m_nota are created, since mostrar() uses them all; it sets the
    // first selection and the note's first text.
    mostrar();
}

void RedactarModalContent::mostrar()
{
    // With no service Gmail stands as the selected chip, though none can be clicked.
    const ProveedorCorreo actual = m_ctx.correoWeb ? m_ctx.correoWeb->proveedor() : ProveedorCorreo::gmail;
    for (Chip *c : std::as_const(m_chips))
        c->setSelected(c->property("proveedor").toInt() == int(actual));
    // Only sistema gets the first wording; gmail, outlook and yahoo share the browser one. The
    // closing sentence about confirmation is added in both cases.
    m_nota->set((actual == ProveedorCorreo::sistema ? QStringLiteral("Abre el programa que ya usas")
                                                    : QStringLiteral("Abre la ventana de redactar en el navegador")) +
                    QStringLiteral(". Tavik nunca envía correos sin tu confirmación."),
                ColorRole::TextMuted);
}

}  // namespace tavik

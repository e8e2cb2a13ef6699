/*
 * Offers one chip per country and a note that states the current choice. The controller holds that
 * choice: a click passes the id to it, and mostrar() reads the country back, so chips and note
 * show the controller's value and not the click itself. The controller's changed signal runs the
 * same mostrar(), which keeps the sheet right when the country changes elsewhere.
 */
#include "screens/store/noticias_sheet.h"

#include "app_context.h"
#include "screens/store/nota_card.h"
#include "services/controller/tavik_controller.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/styled_label.h"

#include <QVBoxLayout>

namespace tavik {

// These ids are both what setCountry() receives and what mostrar() compares with the stored
// country, so changing the spelling of one would stop it matching a value saved earlier.
const QStringList &NoticiasModalContent::paises()
{
    static const QStringList list{QStringLiteral("colombia"), QStringLiteral("mexico"), QStringLiteral("argentina"),
                                  QStringLiteral("peru"), QStringLiteral("chile")};
    return list;
}

// Raises only the first letter: "mexico" gives "M" + "exico", so "Mexico", with no accent added.
QString NoticiasModalContent::nombrePais(const QString &id)
{
    if (id.isEmpty())
        return id;
    return id.left(1).toUpper() + id.mid(1);
}

NoticiasModalContent::NoticiasModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral("Selecciona tu país para que Tavik te presente el resumen de prensa y noticias "
                               "destacadas en el momento que se lo pidas o en su resumen matutino."));
    columna()->addWidget(new StyledLabel(QStringLiteral("País para noticias:"), TextRole::LabelLarge, this));
    auto *host = new QWidget(this);
    auto *flow = new FlowLayout(host, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &id : paises()) {
        auto *chip = new Chip(nombrePais(id), host);
        chip->setSelectable(true);
        chip->setEnabled(m_ctx.controller != nullptr);
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            if (m_ctx.controller)
                m_ctx.controller->setCountry(id);
            // Called directly as well as through the signal, so the selection is set from the
            // controller even if the click changes nothing there.
            mostrar();
        });
        // mostrar() finds the chip to select by this property, not by its visible label.
        chip->setProperty("pais", id);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    columna()->addWidget(host);
    m_nota = new NotaCard(QString(), ColorRole::Success, this);
    columna()->addWidget(m_nota);
    if (m_ctx.controller)
        connect(m_ctx.controller, &TavikController::changed, this, &NoticiasModalContent::mostrar);
    mostrar();
}

// Without a controller the country is empty, so no chip matches and the note asks for a choice. A
// stored country outside paises() also selects no chip, yet the note still names it: "brasil"
// would read "Brasil".
void NoticiasModalContent::mostrar()
{
    const QString actual = m_ctx.controller ? m_ctx.controller->proactivity().country : QString();
    for (Chip *c : std::as_const(m_chips))
        c->setSelected(c->property("pais").toString() == actual);
    if (actual.isEmpty())
        m_nota->set(QStringLiteral("Elige un país para recibir noticias."), ColorRole::Warning);
    else
        m_nota->set(QStringLiteral("Noticias configuradas para ") + nombrePais(actual) + QStringLiteral("."),
                    ColorRole::Success);
}

}  // namespace tavik

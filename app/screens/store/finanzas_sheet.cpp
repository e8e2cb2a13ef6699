/*
 * Shows sample phrases, the month's totals and a button that leads to the finance page. The totals
 * line follows the controller's changed signal through mostrar(), which hides it when there is no
 * controller or no summary. The button closes the sheet and then has the store view push the page.
 */
#include "screens/store/finanzas_sheet.h"

#include "app_context.h"
#include "screens/finance/finanzas_completa.h"
#include "screens/finance/finanzas_screen.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/sheet_button.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/pesos.h"
#include "widgets/styled_label.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

FinanzasModalContent::FinanzasModalContent(IntegracionesView &view, QWidget *parent)
    : SheetBody(parent), m_ctx(view.context())
{
    descripcion(QStringLiteral("Tavik anota tus gastos e ingresos por voz y los suma por categoría. El reporte de ayer "
                               "sale en el inicio de la app."));
    TextStyle st = textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary));
    st.lineHeight = 1.7;
    auto *prueba = new StyledLabel(QStringLiteral("Prueba diciendo:\n• \"Gasté veinte mil en el almuerzo\"\n• \"Me "
                                                  "pagaron dos millones\"\n• \"¿Cuánto gasté ayer?\"\n• \"Borra el "
                                                  "último gasto\""),
                                   st, this);
    prueba->setWrap(true);
    columna()->addWidget(prueba);
    m_mes = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), this);
    m_mes->setWrap(true);
    columna()->addWidget(m_mes);
    // The sheets' own gold button (never busy here): the shared one's glow paints a dark box
    // inside a sheet body.
    m_abrir = new SheetButton(QStringLiteral("account_balance_wallet"), QStringLiteral("Abrir Finanzas"),
                              SheetButton::Estilo::Oro, ColorRole::Gold, this);
    columna()->addWidget(m_abrir);
    // The finance page replaces the sheet: the sheet closes first, then the page opens over the
    // store with its back arrow.
    QPointer<IntegracionesView> vista(&view);
    // The view is held by a QPointer because it is not owned here and could be gone when the click
    // comes; the QPointer then reads null and no page is created. The sheet closes either way.
    connect(m_abrir, &QAbstractButton::clicked, this, [this, vista] {
        cerrarSheet();
        if (vista)
            vista->pushPage(crearFinanzasScreen(vista->context(), nullptr, /*conVolver=*/true));
    });
    if (m_ctx.controller)
        connect(m_ctx.controller, &TavikController::changed, this, &FinanzasModalContent::mostrar);
    // The first fill is done by hand, since changed only reports later updates.
    mostrar();
}

QString FinanzasModalContent::esteMes() const
{
    // isHidden() looks at the label's own hide() call, not at whether the sheet is on screen, so
    // the text can be read before the sheet is shown.
    return m_mes->isHidden() ? QString() : m_mes->text();
}

void FinanzasModalContent::mostrar()
{
    // The two branches mix a call and a fresh optional, so the reference binds to a temporary that
    // lives until the end of this method.
    const auto &res = m_ctx.controller ? m_ctx.controller->finResumen() : std::optional<FinResumen>{};
    if (!res) {
        m_mes->setText(QString());
        m_mes->hide();
        return;
    }
    m_mes->setText(QStringLiteral("Este mes: ") + pesos(res->mes.gastos) + QStringLiteral(" gastados · ") +
                   pesos(res->mes.ingresos) + QStringLiteral(" de ingresos"));
    m_mes->show();
}

}  // namespace tavik

/*
 * Asks for a city and hands it to the controller to store. The button's click and the field's
 * submitted signal both end in guardar(), which trims the text, refuses an empty one and locks the
 * button while the request runs. The reply arrives in a callback that closes the sheet and posts
 * the outcome on the window.
 */
#include "screens/store/clima_sheet.h"

#include "app_context.h"
#include "screens/store/sheet_button.h"
#include "services/controller/tavik_controller.h"
#include "widgets/notice.h"
#include "widgets/tavik_text_field.h"

#include <QVBoxLayout>

namespace tavik {

ClimaModalContent::ClimaModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral("Indica tu ciudad para que Tavik consulte la temperatura, probabilidad de lluvia y te "
                               "recomiende si llevar paraguas o chaqueta."));
    m_campo = new TavikTextField(QStringLiteral("Ciudad para el clima"), this);
    m_campo->setHint(QStringLiteral("Ej: Pereira, Bogotá, Madrid, Medellín"));
    m_campo->setText(m_ctx.controller ? m_ctx.controller->proactivity().city : QString());
    columna()->addWidget(m_campo);
    m_guardar = new SheetButton(QStringLiteral("check"), QStringLiteral("Guardar ciudad"), SheetButton::Estilo::Oro,
                                ColorRole::Gold, this);
    columna()->addWidget(m_guardar);
    connect(m_guardar, &QAbstractButton::clicked, this, &ClimaModalContent::guardar);
    connect(m_campo, &TavikTextField::submitted, this, [this] { guardar(); });
}

void ClimaModalContent::guardar()
{
    // The field can still submit while the button is disabled, so this flag is what stops a second
    // request.
    if (m_guardando)
        return;
    const QString city = m_campo->text().trimmed();
    if (city.isEmpty()) {
        Notice::post(this, QStringLiteral("Escribe el nombre de una ciudad."), NoticeKind::Error);
        return;
    }
    if (!m_ctx.controller)
        return;
    m_guardando = true;
    m_guardar->setBusy(true);
    m_guardar->setLabel(QStringLiteral("Guardando…"));
    m_guardar->setEnabled(false);
    m_ctx.controller->guardarCiudadEnServidor(city, this, [this, city](const std::optional<QString> &message) {
        if (!abierta())
            return;
        m_guardando = false;
        // Fetched before the sheet closes, while this body still sits inside the window, so the
        // notice has an anchor that outlasts the sheet.
        QWidget *window = this->window();
        cerrarSheet();
        // A set message is the error text to show; an empty optional means the city was stored.
        const QString text = message ? *message
                                     : QStringLiteral("Ciudad \"") + city +
                                           QStringLiteral("\" guardada. Tavik ya conoce el clima de tu ubicación.");
        Notice::post(window, text, message ? NoticeKind::Error : NoticeKind::Info);
    });
}

}  // namespace tavik

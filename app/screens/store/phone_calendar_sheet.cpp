/*
 * Asks for calendar permission, lists the device's calendars if it is granted, and shows the
 * result. check() stores the outcome in m_permitido, m_calendarios and m_loading, and mostrar()
 * rebuilds m_estado from those three. The constructor draws once before checking, which puts the
 * spinner up while the answer is pending. The permission button runs check() again, so a retry
 * follows the same path.
 */
#include "screens/store/phone_calendar_sheet.h"

#include "app_context.h"
#include "engine/method_channel.h"
#include "screens/store/nota_card.h"
#include "screens/store/sheet_button.h"
#include "screens/store/store_sheet_parts.h"
#include "services/calendar/phone_calendar_service.h"
#include "theme/tavik_theme.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"

#include <QVBoxLayout>

namespace tavik {

PhoneCalendarModalContent::PhoneCalendarModalContent(AppContext &ctx, QWidget *parent)
    : SheetBody(parent), m_ctx(ctx)
{
    m_estado = new QWidget(this);
    auto *l = new QVBoxLayout(m_estado);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    columna()->addWidget(m_estado);
    mostrar();
    check();
}

QStringList PhoneCalendarModalContent::filas() const
{
    return m_filas;
}

// Both outcomes end in fin: a refusal passes an empty list at once, a grant passes whatever
// listCalendars() returns. m_loading is cleared there and not set again, so a repeated check keeps
// the present content on screen until its answer arrives.
void PhoneCalendarModalContent::check()
{
    PhoneCalendarService servicio(m_ctx.channels);
    // servicio is a local that ends with check(), so the callback carries its own copy to make the
    // second call.
    servicio.ensurePermissions(this, [this, servicio](bool granted) {
        auto fin = [this, granted](const QList<QVariantMap> &cals) {
            if (!abierta())
                return;
            m_permitido = granted;
            m_calendarios = cals;
            m_loading = false;
            mostrar();
            // Emitted after the state is stored and drawn, so a slot connected to it can already
            // read filas() and permisosButton() for this result.
            Q_EMIT comprobado();
        };
        if (!granted) {
            fin({});
            return;
        }
        servicio.listCalendars(this, fin);
    });
}

// Has four outcomes: loading, calendars found, permission without calendars, and no permission.
// m_boton is set only in the last, and m_filas is filled only in the second; both are emptied
// first because they describe the cleared widgets.
void PhoneCalendarModalContent::mostrar()
{
    limpiar(m_estado);
    m_boton = nullptr;
    m_filas.clear();
    auto *l = static_cast<QVBoxLayout *>(m_estado->layout());
    if (m_loading) {
        auto *spin = new Spinner(28, 3, color(ColorRole::Gold), m_estado);
        spin->setAccessibleName(QStringLiteral("Cargando"));
        l->addWidget(spin, 0, Qt::AlignHCenter);
        return;
    }
    TextStyle st = textStyle(TextRole::BodyMedium);
    st.lineHeight = 1.45;
    auto *d = new StyledLabel(
        QStringLiteral("Permite leer los calendarios locales de tu dispositivo móvil sin requerir ninguna cuenta conectada."),
        st, m_estado);
    d->setWrap(true);
    l->addWidget(d);
    if (m_permitido && !m_calendarios.isEmpty()) {
        l->addWidget(new StyledLabel(QStringLiteral("Calendarios locales detectados:"), TextRole::TitleMedium, m_estado));
        // Shows two rows at most: with five calendars, i stops at 2, so filas() holds two names
        // while calendarios() still returns all five.
        for (int i = 0; i < m_calendarios.size() && i < 2; ++i) {
            const QVariantMap &m = m_calendarios[i];
            const QString nombre = PhoneCalendarService::nombreDe(m);
            m_filas.append(nombre);
            l->addWidget(fila(QStringLiteral("event_note"), ColorRole::Sky, nombre, {}, m_estado));
        }
    } else if (m_permitido) {
        l->addWidget(new NotaCard(QStringLiteral("No se encontraron calendarios locales en este dispositivo."),
                                  ColorRole::TextMuted, m_estado));
    } else {
        l->addWidget(new NotaCard(QStringLiteral("Faltan permisos de acceso al calendario del sistema."),
                                  ColorRole::Warning, m_estado));
        m_boton = new SheetButton(QStringLiteral("lock_open"), QStringLiteral("Conceder permisos de calendario"),
                                  SheetButton::Estilo::Oro, ColorRole::Gold, m_estado);
        connect(m_boton, &QAbstractButton::clicked, this, &PhoneCalendarModalContent::check);
        l->addWidget(m_boton);
    }
}

}  // namespace tavik

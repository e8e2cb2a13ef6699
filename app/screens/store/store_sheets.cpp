/*
 * Builds the settings sheet of one store entry and picks the body that goes inside it. The
 * constructor lays out the header, asks contenidoPara for a body matching the entry's id, and adds
 * the uninstall button when the entry is installed. Uninstalling goes through the shared Plugins
 * list, which notifies its listeners, and then closes the bottom sheet around this widget. The
 * frame keeps its own copy of the entry, so its accessor does not depend on the caller's object.
 */
#include "screens/store/store_sheets.h"

#include "app_context.h"
#include "screens/store/calendar_sheet.h"
#include "screens/store/clima_sheet.h"
#include "screens/store/finanzas_sheet.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/mail_sheet.h"
#include "screens/store/musica_sheet.h"
#include "screens/store/noticias_sheet.h"
#include "screens/store/notificaciones_sheet.h"
#include "screens/store/phone_calendar_sheet.h"
#include "screens/store/redactar_sheet.h"
#include "screens/store/workspace_sheet.h"
#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavik {

QWidget *contenidoPara(IntegracionesView &view, const IntegracionDef &entry)
{
    AppContext &ctx = view.context();
    const QString &id = entry.id;
    // The ids are compared exactly, case included, so a renamed catalogue id needs the same change
    // here or its sheet falls through to the empty body.
    if (id == QLatin1String("google_calendar"))
        return new CalendarModalContent(ctx, CalendarConfig::google());
    if (id == QLatin1String("outlook_calendar"))
        return new CalendarModalContent(ctx, CalendarConfig::outlook());
    if (id == QLatin1String("correo_web"))
        return new RedactarModalContent(ctx);
    if (id == QLatin1String("apple_mail"))
        return new MailModalContent(ctx);
    if (id == QLatin1String("workspace"))
        return new WorkspaceModalContent(ctx);
    if (id == QLatin1String("notificaciones_celular"))
        return new NotificacionesModalContent(view);
    if (id == QLatin1String("calendario_movil"))
        return new PhoneCalendarModalContent(ctx);
    if (id == QLatin1String("clima_local"))
        return new ClimaModalContent(ctx);
    if (id == QLatin1String("noticias_actualidad"))
        return new NoticiasModalContent(ctx);
    if (id == QLatin1String("finanzas"))
        return new FinanzasModalContent(view);
    if (id == QLatin1String("musica_streaming"))
        return new MusicaModalContent(ctx);
    // An unknown id still gets a widget, because the frame calls setParent on the result without a
    // null check.
    return new QWidget;
}

ModalAjustesIntegracion::ModalAjustesIntegracion(IntegracionesView &view, const IntegracionDef &entry, QWidget *parent)
    : QWidget(parent), m_entry(entry)
{
    setAccessibleName(entry.nombre);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 8, 24, 24);
    col->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new SoftIcon(entry.icono, color(entry.color), 44, 22, this);
    icon->setSizes(44, 22);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new StyledLabel(entry.nombre, textStyle(TextRole::TitleLarge).withSize(18), this));
    titles->addWidget(new StyledLabel(
        entry.categoria, textStyle(TextRole::LabelLarge).withSize(11.5).withColor(color(entry.color)), this));
    header->addLayout(titles, 1);
    m_close = new IconButton(QStringLiteral("close"), color(ColorRole::TextMuted), 36, 20, this);
    m_close->setAccessibleName(QStringLiteral("Cerrar"));
    header->addWidget(m_close, 0, Qt::AlignTop);
    col->addLayout(header);
    col->addSpacing(16);
    col->addWidget(new Divider(1, this));
    col->addSpacing(18);
    m_body = contenidoPara(view, entry);
    // The body arrives without this frame as its parent; from here on it is deleted together with
    // the frame.
    m_body->setParent(this);
    col->addWidget(m_body);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // The sheet is looked up at click time, and nothing happens when this widget is not inside
        // one, as when it is shown on its own.
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->dismiss();
    });
    // For an entry that is not installed, m_desinstalar stays null, so callers of desinstalar()
    // must check it.
    if (entry.instalada) {
        col->addSpacing(18);
        m_desinstalar = new TextButton(QStringLiteral("Desinstalar"), this);
        m_desinstalar->setIconName(QStringLiteral("delete_outline"));
        m_desinstalar->setColor(color(ColorRole::TextMuted));
        col->addWidget(m_desinstalar, 0, Qt::AlignHCenter);
        Preferences *prefs = view.context().prefs;
        // A copy, since the click comes long after the constructor and the reference to the entry
        // may no longer be valid then.
        const QString id = entry.id;
        connect(m_desinstalar, &QAbstractButton::clicked, this, [this, prefs, id] {
            Plugins::instancia().poner(prefs, id, false);
            // poner notifies before it returns, so a listener may already have closed the sheet;
            // isOpen keeps it from being dismissed twice.
            if (BottomSheet *sheet = BottomSheet::of(this))
                if (sheet->isOpen())
                    sheet->dismiss();
        });
    }
}

}  // namespace tavik

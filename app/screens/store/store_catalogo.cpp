/*
 * Holds the fixed list of the store's integrations, works out the state of each, and filters and
 * labels them for display. A snapshot of the services and the list of removed ids go into
 * integraciones, whose result feeds the category, filter and label functions; these keep no state.
 * The removed ids live in the single Plugins object, which signals after every replacement or
 * reset and is the part here that reads and writes preferences.
 */
#include "screens/store/store_catalogo.h"

#include "services/controller/tavik_controller.h"
#include "services/workspace/workspace_service.h"
#include "utils/preferences.h"

namespace tavik {

EstadoIntegraciones EstadoIntegraciones::de(const TavikController *controller, const WorkspaceService *workspace)
{
    EstadoIntegraciones e;
    // Either service may be null; its fields then keep the struct's defaults.
    if (workspace) {
        e.workspacePresente = true;
        e.workspaceListo = workspace->listo();
        e.workspaceSinError = !workspace->error().has_value();
    }
    if (controller) {
        e.ancsReady = controller->status().ancsReady;
        e.city = controller->proactivity().city;
        e.country = controller->proactivity().country;
        e.deviceId = controller->deviceId();
    }
    return e;
}

namespace store {

namespace {

QStringList palabras(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *p : list)
        out.append(QString::fromUtf8(p));
    return out;
}

IntegracionDef def(const char *id, const char *nombre, const char *categoria, const char *descripcion,
                   const char *icono, ColorRole color, QStringList pal, Plataforma plataforma)
{
    IntegracionDef d;
    d.id = QString::fromUtf8(id);
    d.nombre = QString::fromUtf8(nombre);
    d.categoria = QString::fromUtf8(categoria);
    d.descripcion = QString::fromUtf8(descripcion);
    d.icono = QString::fromUtf8(icono);
    d.color = color;
    d.palabras = std::move(pal);
    d.plataforma = plataforma;
    return d;
}

const QList<IntegracionDef> &base()
{
    // Built on first use and then shared by reference; integraciones works on a copy, so the table
    // itself never carries state.
    static const QList<IntegracionDef> catalogo{
        def("google_calendar", "Google Calendar", "Productividad",
            "Tavik lee tus reuniones y te avisa antes de cada una.", "calendar_month", ColorRole::Sky,
            palabras({"google", "calendar", "agenda", "reuniones", "eventos", "horario"}), Plataforma::todos),
        def("outlook_calendar", "Outlook", "Productividad",
            "Lo mismo que con Google, pero para tu calendario de Outlook.", "event_note", ColorRole::Sky,
            palabras({"outlook", "microsoft", "hotmail", "live", "calendar", "agenda", "reuniones", "eventos"}),
            Plataforma::todos),
        def("correo_web", "Redactar Correo", "Comunicación",
            "Dictas el correo y Tavik lo abre listo en Gmail, Outlook o tu webmail.", "edit_note", ColorRole::Gold,
            palabras({"correo", "email", "gmail", "outlook", "redactar", "webmail", "mensaje"}), Plataforma::todos),
        def("apple_mail", "Apple Mail", "Comunicación",
            "Lee tus buzones locales y envía archivos desde el Mail del Mac.", "alternate_email", ColorRole::Warning,
            palabras({"apple", "mail", "buzon", "mac", "adjuntos", "inbox"}), Plataforma::pc),
        def("workspace", "Workspace en Finder", "Productividad",
            "La carpeta del disco donde Tavik crea y ordena tus documentos.", "folder_special", ColorRole::Gold,
            palabras({"workspace", "finder", "carpetas", "archivos", "documentos", "proyectos"}), Plataforma::pc),
        def("notificaciones_celular", "Notificaciones del Teléfono", "Sistema & Móvil",
            "Tus alertas del celular aparecen en la cara de Tavik, por Bluetooth.", "notifications_active",
            ColorRole::Lavender,
            palabras({"notificaciones", "celular", "telefono", "bluetooth", "ancs", "whatsapp", "llamadas"}),
            Plataforma::movil),
        def("calendario_movil", "Calendario del Móvil", "Productividad",
            "Lee el calendario nativo del teléfono sin vincular ninguna cuenta.", "phone_android", ColorRole::Sky,
            palabras({"calendario", "movil", "ios", "android", "eventkit", "agenda local"}), Plataforma::movil),
        def("clima_local", "Clima y Pronóstico", "Sistema & Móvil", "Tavik te avisa si va a llover antes de que salgas.",
            "wb_sunny", ColorRole::Warning,
            palabras({"clima", "tiempo", "temperatura", "lluvia", "ciudad", "ubicacion", "meteo"}), Plataforma::todos),
        def("noticias_actualidad", "Noticias y Titulares", "Comunicación",
            "Los titulares del día de tu país, contados en la mañana.", "newspaper", ColorRole::Lavender,
            palabras({"noticias", "titulares", "periodico", "pais", "actualidad", "prensa"}), Plataforma::todos),
        def("finanzas", "Finanzas", "Finanzas",
            "Dile lo que gastas y lo que te entra. Tavik lleva las cuentas y te cuenta cómo va el mes.",
            "account_balance_wallet", ColorRole::Success,
            palabras({"finanzas", "gastos", "ingresos", "dinero", "plata", "presupuesto", "cuentas", "balance"}),
            Plataforma::todos),
        def("musica_streaming", "Música", "Productividad",
            "Pídele una canción por voz y la abre en YouTube. También pausa y salta lo que suene.", "music_note",
            ColorRole::Success,
            palabras({"musica", "spotify", "apple music", "cancion", "reproductor", "streaming", "audio"}),
            Plataforma::pc),
    };
    return catalogo;
}

// Tells whether an integration has what it needs to work, whether or not it is installed. Ids
// without a condition here fall through to true, so a new catalogue entry counts as active once
// installed unless it gets a rule.
bool regla(const QString &id, const EstadoIntegraciones &e)
{
    if (id == QLatin1String("workspace"))
        return e.workspacePresente && e.workspaceListo && e.workspaceSinError;
    if (id == QLatin1String("notificaciones_celular"))
        return e.ancsReady;
    if (id == QLatin1String("calendario_movil"))
        return false;
    if (id == QLatin1String("clima_local"))
        return !e.city.isEmpty();
    if (id == QLatin1String("noticias_actualidad"))
        return !e.country.isEmpty();
    if (id == QLatin1String("finanzas"))
        return !e.deviceId.isEmpty();
    return true;
}

}  // namespace

QList<IntegracionDef> integraciones(const EstadoIntegraciones &estado, const QStringList &quitados)
{
    // The list is copied before the loop writes to it, so changes in one call do not leak into the
    // next.
    QList<IntegracionDef> out = base();
    for (IntegracionDef &d : out) {
        d.instalada = !quitados.contains(d.id);
        // Active implies installed: removing an integration switches it off even when its
        // requirements are met.
        d.activa = d.instalada && regla(d.id, estado);
        d.premium = false;
    }
    return out;
}

QStringList categorias(const QList<IntegracionDef> &lista)
{
    // The catch-all comes first and the rest follow in order of first appearance, so the order of
    // the catalogue decides the order of the categories.
    QStringList out{kTodas};
    for (const IntegracionDef &d : lista) {
        if (!out.contains(d.categoria))
            out.append(d.categoria);
    }
    return out;
}

QString consulta(const QString &texto)
{
    // pasa lowers the catalogue's text but not the query, so queries must come through here first:
    // "  Gmail " becomes "gmail".
    return texto.trimmed().toLower();
}

bool pasa(const IntegracionDef &e, const QString &categoria, const QString &query, const QString &precio)
{
    if (categoria != kTodas && categoria != e.categoria)
        return false;
    // integraciones marks every entry as not premium, so this filter lets nothing through.
    if (precio == kPrecioPremium)
        return false;
    if (query.isEmpty())
        return true;
    if (e.nombre.toLower().contains(query) || e.descripcion.toLower().contains(query))
        return true;
    // The extra words catch what the name and description miss: "telefono" finds the phone
    // notifications, whose name has an accent.
    for (const QString &p : e.palabras) {
        if (p.toLower().contains(query))
            return true;
    }
    return false;
}

QList<IntegracionDef> filtrar(const QList<IntegracionDef> &lista, const QString &categoria, const QString &query,
                              const QString &precio)
{
    QList<IntegracionDef> out;
    for (const IntegracionDef &d : lista) {
        if (pasa(d, categoria, query, precio))
            out.append(d);
    }
    return out;
}

QString textoVacio(const QString &query, const QString &precio)
{
    // The premium message is for an untouched search only; with a query typed, the general one is
    // shown.
    if (precio == kPrecioPremium && query.isEmpty())
        return QStringLiteral("Todavía no hay plugins premium");
    return QStringLiteral("No encontramos plugins con ese filtro");
}

int columnas(qreal ancho)
{
    return ancho >= 1000 ? 3 : 2;
}

qreal anchoCarta(qreal ancho)
{
    const int c = columnas(ancho);
    // Takes the gaps of 10 between columns off before dividing: 1000 gives (1000 - 20) / 3, about
    // 326.7, and 500 gives (500 - 10) / 2 = 245.
    return (ancho - 10.0 * (c - 1)) / c;
}

bool porConfigurar(const IntegracionDef &e)
{
    // A removed integration is not pending, although it is inactive too.
    return e.instalada && !e.activa;
}

QString estadoTexto(const IntegracionDef &e)
{
    // Tested first, so a pending integration shows this instead of its platform.
    if (porConfigurar(e))
        return QStringLiteral("Por configurar");
    switch (e.plataforma) {
    case Plataforma::movil:
        return QStringLiteral("Móvil");
    case Plataforma::pc:
        return QStringLiteral("PC");
    case Plataforma::todos:
        break;
    }
    return QStringLiteral("PC y móvil");
}

QString plataformaIcono(Plataforma p)
{
    switch (p) {
    case Plataforma::movil:
        return QStringLiteral("smartphone");
    case Plataforma::pc:
        return QStringLiteral("desktop_mac");
    case Plataforma::todos:
        break;
    }
    return QStringLiteral("devices");
}

}  // namespace store

Plugins &Plugins::instancia()
{
    // Allocated once and never deleted, so it stays valid for callers that run late in shutdown.
    static Plugins *p = new Plugins;
    return *p;
}

void Plugins::set(const QStringList &lista)
{
    // Duplicates are dropped and the first occurrence keeps its place. The signal goes out even
    // when the result equals the old list.
    QStringList unicos;
    for (const QString &id : lista) {
        if (!unicos.contains(id))
            unicos.append(id);
    }
    m_quitados = unicos;
    Q_EMIT cambiado();
}

void Plugins::cargar(Preferences *prefs)
{
    // Without preferences the list in memory stays as it is; with them, a missing key replaces it
    // with an empty list, which means nothing is removed.
    if (!prefs)
        return;
    set(prefs->stringList(store::kClaveQuitados).value_or(QStringList{}));
}

void Plugins::poner(Preferences *prefs, const QString &id, bool instalar)
{
    // The list holds what was removed, so installing takes the id out and uninstalling adds it.
    // Repeating either leaves the list unchanged.
    QStringList copia = m_quitados;
    if (instalar)
        copia.removeAll(id);
    else if (!copia.contains(id))
        copia.append(id);
    set(copia);
    // Listeners have already been told by now, so a slot that reads the preferences still sees the
    // old list. Without preferences the change lives in memory only.
    if (prefs)
        prefs->setStringList(store::kClaveQuitados, copia);
}

void Plugins::reiniciar()
{
    // Resets memory only; the stored list is untouched and comes back with the next cargar.
    m_quitados.clear();
    Q_EMIT cambiado();
}

}  // namespace tavik

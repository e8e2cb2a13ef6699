/*
 * Tracks four macOS permissions (folders, accessibility, automation, music player), tells which
 * are granted, and asks the owner for them. A check runs from init() through revisar(): probe
 * answers go through the pure rules in reglas_permisos, and marcar() stores the resulting states
 * and notifies. The asks run from pedirUno() or pedirTodos() through pedir() and end in marcar()
 * too. Both kinds of run lean on a saved list of names once granted, which tells a withdrawn
 * permission from one never given. The answers arrive through callbacks, so m_revisando and
 * m_ocupado keep a second check or ask from starting meanwhile.
 */
#include "services/permissions/permisos_service.h"

#include "platform/permisos_sistema.h"
#include "platform/process_runner.h"
#include "utils/clock.h"
#include "utils/preferences.h"
#include "utils/unhandled.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

#include <dirent.h>

namespace tavik {

namespace {

// Preference keys. Renaming one makes stored answers unreadable: the introduction would show again
// and earlier grants would count as never given.
const QString kVersion = QStringLiteral("permisosVersion");
const QString kDados = QStringLiteral("permisosDados");
const QString kSystemEvents = QStringLiteral("com.apple.systemevents");
const QString kSpotify = QStringLiteral("com.spotify.client");
const QString kMusic = QStringLiteral("com.apple.Music");
// Folder names as they are on disk; macOS translates them only for display.
const QStringList kCarpetas = {QStringLiteral("Downloads"), QStringLiteral("Documents"), QStringLiteral("Desktop")};

// Empty when HOME is not set; both folder routines test for that before they build a path.
QString home()
{
    return qEnvironmentVariable("HOME");
}

// Opens the folder for listing (links not followed into) and, with `leer`, reads its first
// entry. True when the listing worked.
bool listar(const QString &path, bool leer)
{
    const QByteArray native = QFile::encodeName(path);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return false;
    // The entry is dropped and a failed read changes nothing: opendir alone decides the result, so
    // an empty folder counts as listed.
    if (leer)
        (void)::readdir(dir);
    ::closedir(dir);
    return true;
}

// Lets the folder routines pass over a missing folder instead of taking it for a refused one.
// QFileInfo follows links, so a link to a folder counts.
bool existeCarpeta(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

}  // namespace

// These names are also what the saved list holds and is compared with, so a changed text no longer
// matches grants stored by earlier runs.
QString nombrePermiso(PermisoId id)
{
    switch (id) {
    case PermisoId::carpetas:
        return QStringLiteral("carpetas");
    case PermisoId::accesibilidad:
        return QStringLiteral("accesibilidad");
    case PermisoId::automatizacion:
        return QStringLiteral("automatizacion");
    case PermisoId::reproductor:
        return QStringLiteral("reproductor");
    }
    return {};
}

// The order matters: pedirTodos() asks in it, and newly granted names join the saved list in it.
QList<PermisoId> todosLosPermisos()
{
    return {PermisoId::carpetas, PermisoId::accesibilidad, PermisoId::automatizacion, PermisoId::reproductor};
}

PermisoInfo PermisoInfo::con(PermisoEstado otro) const
{
    PermisoInfo copia = *this;
    copia.estado = otro;
    return copia;
}

// Pairs the owner's texts with a pending state, which stands until a check or an ask marks another
// one.
PermisoInfo PermisoInfo::inicial(PermisoId id)
{
    switch (id) {
    case PermisoId::carpetas:
        return {id, QStringLiteral("Tus carpetas"),
                QStringLiteral("Descargas, Documentos y Escritorio, para poder buscar y abrir archivos."),
                PermisoEstado::pendiente};
    case PermisoId::accesibilidad:
        return {id, QStringLiteral("Controlar la música"),
                QStringLiteral("Para pausar o pasar canción con la tecla del sistema, en cualquier reproductor "
                               "(incluido el navegador)."),
                PermisoEstado::pendiente};
    case PermisoId::automatizacion:
        return {id, QStringLiteral("Controlar el sistema"),
                QStringLiteral("Para abrir apps y saber qué reproductor está sonando."), PermisoEstado::pendiente};
    case PermisoId::reproductor:
        return {id, QStringLiteral("Música"),
                QStringLiteral("Play, pausa y volumen sobre el reproductor que tengas abierto."),
                PermisoEstado::pendiente};
    }
    return {};
}

namespace reglas_permisos {

// Turns an automation status into a state. An app that is not running gives no verdict, so the
// saved list decides: kNoCorre with "automatizacion" in `dados` gives concedido, and with an empty
// list pendiente. A status matching none of the three tests is pendiente.
PermisoEstado porEstado(qint64 s, const QString &nombre, const QStringList &dados)
{
    if (s == kConcedido)
        return PermisoEstado::concedido;
    if (s == kDenegado)
        return PermisoEstado::denegado;
    if (s == kNoCorre)
        return dados.contains(nombre) ? PermisoEstado::concedido : PermisoEstado::pendiente;
    return PermisoEstado::pendiente;
}

// The probe says just yes or no. The saved list splits the no: denegado if the permission was
// granted once, pendiente if it never was.
PermisoEstado accesibilidad(bool confiable, const QStringList &dados)
{
    if (confiable)
        return PermisoEstado::concedido;
    return dados.contains(nombrePermiso(PermisoId::accesibilidad)) ? PermisoEstado::denegado
                                                                   : PermisoEstado::pendiente;
}

// One granted player is enough, wherever it stands in the list: {kDenegado, kConcedido} gives
// concedido. Without a grant, one refusal makes the whole denegado; an empty list gives pendiente.
PermisoEstado reproductor(const QList<qint64> &estados, const QStringList &dados)
{
    bool denegado = false;
    for (const qint64 s : estados) {
        const PermisoEstado e = porEstado(s, nombrePermiso(PermisoId::reproductor), dados);
        if (e == PermisoEstado::concedido)
            return e;
        denegado = denegado || e == PermisoEstado::denegado;
    }
    return denegado ? PermisoEstado::denegado : PermisoEstado::pendiente;
}

// True when a permission granted before is now gone. Automation needs an explicit kDenegado, since
// other statuses do not prove a withdrawal. Folders and player take no part, so losing them does
// not bring the introduction back.
bool seQuito(bool confiable, qint64 sistemaEvents, const QStringList &dados)
{
    return (dados.contains(nombrePermiso(PermisoId::accesibilidad)) && !confiable)
        || (dados.contains(nombrePermiso(PermisoId::automatizacion)) && sistemaEvents == kDenegado);
}

// Builds the list to save: `previa` without duplicates, then the names granted now. A name in
// `previa` stays even if its permission is refused today; seQuito() depends on that. Example:
// {"automatizacion", "automatizacion"} with folders granted gives {"automatizacion", "carpetas"}.
QStringList dados(const QStringList &previa, const QMap<PermisoId, PermisoInfo> &permisos)
{
    QStringList lista;
    for (const QString &n : previa)
        if (!lista.contains(n))
            lista << n;
    for (const PermisoId id : todosLosPermisos()) {
        const QString n = nombrePermiso(id);
        if (permisos.value(id).estado == PermisoEstado::concedido && !lista.contains(n))
            lista << n;
    }
    return lista;
}

// Lets revisar() skip the write to the preferences when the saved list already holds every current
// grant.
bool hayNuevos(const QStringList &dados, const QMap<PermisoId, PermisoInfo> &permisos)
{
    for (const PermisoInfo &info : permisos)
        if (info.estado == PermisoEstado::concedido && !dados.contains(nombrePermiso(info.id)))
            return true;
    return false;
}

// A script that did not start or ended with an error counts as refused, whatever the cause. With
// `esperaTrue` the output decides further; it is trimmed because osascript ends it with a line
// break: "true\n" gives concedido, "false\n" pendiente.
PermisoEstado deScript(bool arranco, int exitCode, const QByteArray &salida, bool esperaTrue)
{
    if (!arranco || exitCode != 0)
        return PermisoEstado::denegado;
    if (esperaTrue && salida.trimmed() != "true")
        return PermisoEstado::pendiente;
    return PermisoEstado::concedido;
}

// Without an id the address leads to the pane for full disk access. Automation and player share a
// pane, as both are permissions to control another app.
QString direccionAjustes(std::optional<PermisoId> id)
{
    QString ancla = QStringLiteral("Privacy_AllFiles");
    if (id) {
        switch (*id) {
        case PermisoId::accesibilidad:
            ancla = QStringLiteral("Privacy_Accessibility");
            break;
        case PermisoId::automatizacion:
        case PermisoId::reproductor:
            ancla = QStringLiteral("Privacy_Automation");
            break;
        case PermisoId::carpetas:
            ancla = QStringLiteral("Privacy_FilesAndFolders");
            break;
        }
    }
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + ancla;
}

}  // namespace reglas_permisos

const QString PermisosService::kMensajeReproductor = QStringLiteral(
    "Abre Spotify o Música y vuelve a tocar Pedir. El permiso es para una app concreta, y a una app cerrada "
    "macOS no le puede preguntar nada.");
const QString PermisosService::kMensajeAccesibilidad = QStringLiteral(
    "Se abrió el panel de Ajustes. Activa \"Tavik Workspace\" ahí: Accesibilidad es el único permiso que no se "
    "concede desde el diálogo.");

PermisosService::PermisosService(Preferences *prefs, QObject *parent)
    : PermisosService(prefs, CanalWorkspace(), nullptr, parent)
{
}

PermisosService::PermisosService(Preferences *prefs, const CanalWorkspace &canal, PermisosSistema *sistema,
                                 QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_canal(canal)
    , m_sistema(sistema)
{
    // Without a given `sistema` the object makes and owns one. The runner comes first because the
    // system form receives its pointer.
    if (!m_sistema) {
        m_propioRunner = std::make_unique<QtProcessRunner>();
        m_propioSistema = crearPermisosSistema(m_propioRunner.get());
        m_sistema = m_propioSistema.get();
    }
    // Every id gets its entry here, so marcar() finds the texts to carry over; a missing entry
    // would yield an empty PermisoInfo.
    for (const PermisoId id : todosLosPermisos())
        m_permisos.insert(id, PermisoInfo::inicial(id));
}

PermisosService::~PermisosService() = default;

// A stored version below 2, or none at all, shows the introduction; pedirTodos() and saltar()
// store 2. The check started here can still turn m_mostrar on later, when a permission was
// withdrawn.
void PermisosService::init()
{
    const auto version = m_prefs ? m_prefs->integer(kVersion) : std::optional<qint64>{};
    m_mostrar = version.value_or(0) < 2;
    emit changed();
    revisar();
}

QStringList PermisosService::dadosGuardados() const
{
    return m_prefs ? m_prefs->stringList(kDados).value_or(QStringList{}) : QStringList{};
}

// Merges the current grants into `previa`. With nullopt the saved list is replaced by the current
// grants alone, so names of lost permissions drop out and seQuito() stops reporting them.
void PermisosService::guardarDados(const std::optional<QStringList> &previa)
{
    if (m_prefs)
        m_prefs->setStringList(kDados, reglas_permisos::dados(previa.value_or(QStringList{}), m_permisos));
}

void PermisosService::marcar(PermisoId id, PermisoEstado estado)
{
    auto nuevos = m_permisos;
    nuevos.insert(id, m_permisos.value(id).con(estado));
    m_permisos = nuevos;
    emit changed();
}

// Anything but a true of type bool counts as not granted, including no answer from the channel.
// `pedir` tells the channel whether to ask the owner or just look.
void PermisosService::probarAccesibilidad(bool pedir, std::function<void(bool)> done)
{
    m_canal.invocarCanal(QStringLiteral("accesibilidad"), QVariantMap{{QStringLiteral("pedir"), pedir}}, this,
                         [done](const std::optional<QVariant> &a) {
                             done(a && a->typeId() == QMetaType::Bool && a->toBool());
                         });
}

void PermisosService::estadoAutomatizacion(const QString &bundle, std::function<void(qint64)> done)
{
    m_canal.invocarCanal(QStringLiteral("automatizacionEstado"), QVariantMap{{QStringLiteral("bundle"), bundle}},
                         this, [done](const std::optional<QVariant> &a) {
                             // The value kept when no answer comes or it is not a number. A
                             // fractional number is cut to its whole part.
                             qint64 s = reglas_permisos::kPreguntaria;
                             if (a) {
                                 const int t = a->typeId();
                                 if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt
                                     || t == QMetaType::ULongLong)
                                     s = a->toLongLong();
                                 else if (t == QMetaType::Double)
                                     s = qint64(a->toDouble());
                             }
                             done(s);
                         });
}

void PermisosService::appCorriendo(const QString &bundle, std::function<void(bool)> done)
{
    m_canal.invocarCanal(QStringLiteral("appCorriendo"), QVariantMap{{QStringLiteral("bundle"), bundle}}, this,
                         [done](const std::optional<QVariant> &a) {
                             done(a && a->typeId() == QMetaType::Bool && a->toBool());
                         });
}

// Any outcome other than Finished is passed to deScript() as not started, and so ends as denegado.
void PermisosService::osa(const QString &script, bool esperaTrue, Estado done)
{
    m_sistema->osascript(script, this, [done, esperaTrue](const ProcessOutcome &o) {
        done(reglas_permisos::deScript(o.kind == ProcessOutcome::Kind::Finished, o.exitCode, o.standardOutput,
                                       esperaTrue));
    });
}

// Looks from the strongest sign to the weakest: access to the privacy database settles it at once;
// otherwise the saved list and then the folders decide. One listed folder is enough for concedido.
PermisoEstado PermisosService::estadoCarpetas(const QStringList &dados) const
{
    const QString h = home();
    if (h.isEmpty())
        return PermisoEstado::pendiente;
    if (m_sistema->abreBasePrivacidad(h))
        return PermisoEstado::concedido;
    // Must come before the folders are opened: opening a protected one can make macOS show its
    // question, and a check must not ask.
    if (!dados.contains(nombrePermiso(PermisoId::carpetas)))
        return PermisoEstado::pendiente;
    for (const QString &nombre : kCarpetas) {
        const QString path = QDir(h).filePath(nombre);
        if (existeCarpeta(path) && listar(path, false))
            return PermisoEstado::concedido;
    }
    return PermisoEstado::denegado;
}

// Music is queried only if Spotify alone does not give concedido; then both statuses are judged
// together, so a refusal from Spotify still counts when Music gives no grant.
void PermisosService::estadoReproductor(const QStringList &dados, Estado done)
{
    QPointer<PermisosService> self(this);
    estadoAutomatizacion(kSpotify, [self, dados, done](qint64 spotify) {
        if (!self)
            return;
        if (reglas_permisos::reproductor({spotify}, dados) == PermisoEstado::concedido) {
            done(PermisoEstado::concedido);
            return;
        }
        self->estadoAutomatizacion(kMusic, [dados, done, spotify](qint64 music) {
            done(reglas_permisos::reproductor({spotify, music}, dados));
        });
    });
}

// Runs the probes one after another and marks the four states. A call during a running check
// returns at once, without calling its `done`.
void PermisosService::revisar(std::function<void()> done)
{
    if (m_revisando)
        return;
    m_revisando = true;
    emit changed();

    QPointer<PermisosService> self(this);
    // The single place that clears m_revisando. Each path below has to end here, or later checks
    // would return at once.
    auto terminar = [self, done]() {
        if (!self)
            return;
        self->m_revisando = false;
        self->m_revisadoEn = Clock::current().now();
        emit self->changed();
        if (done)
            done();
    };

    probarAccesibilidad(false, [self, terminar](bool confiable) {
        self->estadoAutomatizacion(kSystemEvents, [self, terminar, confiable](qint64 sistemaEvents) {
            try {
                // One reading of the saved list serves the whole check, so the rules compare the
                // new states with what was known before it.
                const QStringList dados = self->dadosGuardados();
                self->marcar(PermisoId::carpetas, self->estadoCarpetas(dados));
                self->marcar(PermisoId::accesibilidad, reglas_permisos::accesibilidad(confiable, dados));
                self->marcar(PermisoId::automatizacion,
                             reglas_permisos::porEstado(sistemaEvents, nombrePermiso(PermisoId::automatizacion), dados));
                self->estadoReproductor(dados, [self, terminar, confiable, sistemaEvents, dados](PermisoEstado r) {
                    // Needs its own try: the outer one does not cover a callback that runs on a
                    // later turn, and terminar() must still be reached.
                    try {
                        self->marcar(PermisoId::reproductor, r);
                        if (reglas_permisos::seQuito(confiable, sistemaEvents, dados))
                            self->m_mostrar = true;
                        // Merges into the old list, so a withdrawn name stays in it and the next
                        // check reports it again.
                        if (reglas_permisos::hayNuevos(dados, self->m_permisos))
                            self->guardarDados(dados);
                        emit self->changed();
                    } catch (const std::exception &e) {
                        reportUnhandled(e);
                    }
                    terminar();
                });
            } catch (const std::exception &e) {
                reportUnhandled(e);
                terminar();
            }
        });
    });
}

// Reading the folders is itself the request: macOS asks when a protected one is opened. No
// question is needed where carpetasSinPuerta() answers true.
void PermisosService::pedirCarpetas(Estado done)
{
    const QString h = home();
    bool alguna = m_sistema->carpetasSinPuerta();
    if (!alguna && !h.isEmpty()) {
        for (const QString &nombre : kCarpetas) {
            const QString path = QDir(h).filePath(nombre);
            // No early exit after a success, because macOS may ask for each folder separately; one
            // that opens is enough for concedido.
            if (existeCarpeta(path) && listar(path, true))
                alguna = true;
        }
    }
    // Answered on a later turn like every other ask.
    QMetaObject::invokeMethod(
        this, [done, alguna]() { done(alguna ? PermisoEstado::concedido : PermisoEstado::denegado); },
        Qt::QueuedConnection);
}

// Asks each running player in turn. With Spotify closed and Music answering, `i` goes 0, 1, 2 and
// the result is concedido; with neither running it is pendiente. A refusal ends the routine at
// once, even if the other player was reached before.
void PermisosService::pedirReproductor(Estado done)
{
    struct Estado_ {
        QStringList nombres = {QStringLiteral("Spotify"), QStringLiteral("Music")};
        int i = 0;
        bool alcanzado = false;
    };
    auto estado = std::make_shared<Estado_>();
    auto paso = std::make_shared<std::function<void()>>();
    QPointer<PermisosService> self(this);
    // The step function holds itself only through a weak reference, so nothing is kept alive
    // in a cycle once the routine ends.
    std::weak_ptr<std::function<void()>> pasoDebil = paso;
    *paso = [self, estado, pasoDebil, done]() {
        if (!self)
            return;
        if (estado->i >= estado->nombres.size()) {
            done(estado->alcanzado ? PermisoEstado::concedido : PermisoEstado::pendiente);
            return;
        }
        // The index moves on before the scripts run, so a skipped player is not tried again.
        const QString nombre = estado->nombres.at(estado->i++);
        // The pending callbacks hold this strong reference. Without it the step function would die
        // when pedirReproductor() returns, and the second player would never be tried.
        auto siguiente = pasoDebil.lock();
        const QString corre = QStringLiteral("tell application \"System Events\" to (name of processes) contains \"")
                            + nombre + QStringLiteral("\"");
        self->osa(corre, true, [self, estado, siguiente, nombre, done](PermisoEstado e) {
            if (!self || !siguiente)
                return;
            // A closed player is skipped, since a script addressed to it would launch it. A failed
            // query lands here too.
            if (e != PermisoEstado::concedido) {
                (*siguiente)();
                return;
            }
            const QString toca = QStringLiteral("tell application \"") + nombre + QStringLiteral("\" to get player state");
            self->osa(toca, false, [estado, siguiente, done](PermisoEstado r) {
                if (r == PermisoEstado::denegado) {
                    done(PermisoEstado::denegado);
                    return;
                }
                estado->alcanzado = true;
                (*siguiente)();
            });
        });
    };
    (*paso)();
}

// Only asks and reports: marking the state, saving it and holding m_ocupado are up to the callers.
void PermisosService::pedir(PermisoId id, Estado done)
{
    switch (id) {
    case PermisoId::carpetas:
        pedirCarpetas(std::move(done));
        return;
    case PermisoId::accesibilidad:
        // Not yet trusted means pendiente, not denegado: the owner still has to switch it on in
        // Settings.
        probarAccesibilidad(true, [done](bool confiable) {
            done(confiable ? PermisoEstado::concedido : PermisoEstado::pendiente);
        });
        return;
    case PermisoId::automatizacion:
        // The count is not used; sending System Events any command makes macOS ask for the
        // automation permission.
        osa(QStringLiteral("tell application \"System Events\" to count processes"), false, std::move(done));
        return;
    case PermisoId::reproductor:
        pedirReproductor(std::move(done));
        return;
    }
}

// Answers with a message for the owner, or nullopt when there is nothing to say. A call while
// another ask runs also gets nullopt.
void PermisosService::pedirUno(PermisoId id, std::function<void(std::optional<QString>)> done)
{
    auto answer = [done](std::optional<QString> mensaje) {
        if (done)
            done(std::move(mensaje));
    };
    if (m_ocupado) {
        answer(std::nullopt);
        return;
    }
    QPointer<PermisosService> self(this);
    auto preguntar = [self, id, answer]() {
        if (!self)
            return;
        // Tested again because the queries for a running player take time, and another ask may
        // have begun meanwhile. m_ocupado is taken from here on, so a player ask that ends in a
        // message never holds it.
        if (self->m_ocupado) {
            answer(std::nullopt);
            return;
        }
        self->m_ocupado = true;
        emit self->changed();
        self->pedir(id, [self, id, answer](PermisoEstado e) {
            if (!self)
                return;
            // Marked before saving, as guardarDados() reads the grants from m_permisos. Passing
            // the saved list keeps the names of the other permissions.
            self->marcar(id, e);
            self->guardarDados(self->dadosGuardados());
            self->m_ocupado = false;
            emit self->changed();
            if (id == PermisoId::accesibilidad && e != PermisoEstado::concedido)
                answer(kMensajeAccesibilidad);
            else
                answer(std::nullopt);
        });
    };
    // The player permission belongs to one app, which must be open to be asked about; the other
    // three need no such test.
    if (id != PermisoId::reproductor) {
        preguntar();
        return;
    }
    appCorriendo(kSpotify, [self, preguntar, answer](bool spotify) {
        if (spotify) {
            preguntar();
            return;
        }
        self->appCorriendo(kMusic, [preguntar, answer](bool music) {
            if (music)
                preguntar();
            else
                answer(kMensajeReproductor);
        });
    });
}

// Goes to the next permission only once the previous one has answered, so their questions do not
// overlap. Indices 0 to 3 ask; 4 calls `done`, which must not be empty.
void PermisosService::pedirSiguiente(int indice, std::function<void()> done)
{
    const auto ids = todosLosPermisos();
    if (indice >= ids.size()) {
        done();
        return;
    }
    QPointer<PermisosService> self(this);
    const PermisoId id = ids.at(indice);
    pedir(id, [self, id, indice, done](PermisoEstado e) {
        if (!self)
            return;
        self->marcar(id, e);
        self->pedirSiguiente(indice + 1, done);
    });
}

// While another ask runs this returns without calling `done`.
void PermisosService::pedirTodos(std::function<void()> done)
{
    if (m_ocupado)
        return;
    m_ocupado = true;
    emit changed();
    QPointer<PermisosService> self(this);
    pedirSiguiente(0, [self, done]() {
        if (!self)
            return;
        // Stored whatever the answers were: the introduction counts as seen even if the owner
        // refused everything.
        if (self->m_prefs)
            self->m_prefs->setInteger(kVersion, 2);
        // All four states are fresh at this point, so the list is rebuilt from them instead of
        // merged with the old one.
        self->guardarDados(std::nullopt);
        self->m_mostrar = false;
        self->m_ocupado = false;
        emit self->changed();
        if (done)
            done();
    });
}

// Closes the introduction without asking. Saving just the current grants also forgets withdrawn
// ones; otherwise the next check would show the introduction again.
void PermisosService::saltar()
{
    if (m_prefs)
        m_prefs->setInteger(kVersion, 2);
    guardarDados(std::nullopt);
    m_mostrar = false;
    emit changed();
}

void PermisosService::abrirAjustes(std::optional<PermisoId> id, std::function<void()> done)
{
    m_sistema->abrirAjustes(reglas_permisos::direccionAjustes(id), this, [done]() {
        if (done)
            done();
    });
}

}  // namespace tavik

/*
 * Turns a spoken name into something to show or launch and answers the robot with the outcome. The
 * lookup helpers share one normal form of text, so tables and file names compare alike. A find
 * runs a plain workspace search and then a tolerant one; an open tries standard folders, known
 * sites and, when no kind is given, applications before the same pair of searches. One object
 * shared by the three handlers holds the collaborators, and its asynchronous steps hand the
 * responder along until the branch that ends the order calls it.
 */
#include "services/orders/ordenes_buscar.h"

#include "platform/app_launcher.h"
#include "platform/url_launcher.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"
#include "services/workspace/workspace_service.h"
#include "utils/log.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace tavik {

namespace ordenes_buscar {

QString plano(const QString &texto)
{
    // Lower-casing comes before the folds because the table lists only small letters: " MÚSICA "
    // becomes "música" and then "musica". Inner spaces stay, so a name of two words needs a key of
    // two words.
    QString out = texto.trimmed().toLower();
    static const QList<QPair<QChar, QChar>> folds = {
        {QChar(0x00E1), QLatin1Char('a')}, {QChar(0x00E9), QLatin1Char('e')}, {QChar(0x00ED), QLatin1Char('i')},
        {QChar(0x00F3), QLatin1Char('o')}, {QChar(0x00FA), QLatin1Char('u')}, {QChar(0x00FC), QLatin1Char('u')},
        {QChar(0x00F1), QLatin1Char('n')}};
    for (const auto &[from, to] : folds)
        out.replace(from, to);
    return out;
}

QString sinExt(const QString &nombre)
{
    // The test covers both special cases: -1 when there is no dot, and 0 when the only dot leads
    // the name, where cutting would leave nothing. In "a.b.txt" the last dot is at 3, which leaves
    // "a.b".
    const qsizetype dot = nombre.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? nombre : nombre.left(dot);
}

std::optional<QString> carpetaConocida(const QString &q)
{
    // Keys must be written as plano() returns them, lower case and without accents, or they can
    // never match. "Imágenes" is looked up as "imagenes" and gives Pictures; the values are the
    // folder names on disk.
    static const QHash<QString, QString> tabla = {
        {QStringLiteral("descargas"), QStringLiteral("Downloads")},
        {QStringLiteral("downloads"), QStringLiteral("Downloads")},
        {QStringLiteral("documentos"), QStringLiteral("Documents")},
        {QStringLiteral("mis documentos"), QStringLiteral("Documents")},
        {QStringLiteral("documents"), QStringLiteral("Documents")},
        {QStringLiteral("escritorio"), QStringLiteral("Desktop")},
        {QStringLiteral("desktop"), QStringLiteral("Desktop")},
        {QStringLiteral("imagenes"), QStringLiteral("Pictures")},
        {QStringLiteral("fotos"), QStringLiteral("Pictures")},
        {QStringLiteral("pictures"), QStringLiteral("Pictures")},
        {QStringLiteral("musica"), QStringLiteral("Music")},
        {QStringLiteral("music"), QStringLiteral("Music")},
        {QStringLiteral("videos"), QStringLiteral("Movies")},
        {QStringLiteral("peliculas"), QStringLiteral("Movies")},
    };
    const QString home = qEnvironmentVariable("HOME");
    const auto it = tabla.constFind(plano(q));
    if (home.isEmpty() || it == tabla.constEnd())
        return std::nullopt;
    const QString path = home + QLatin1Char('/') + it.value();
    // A table match alone is not enough: without the directory the caller gets no folder and goes
    // on to its other ways of opening the name.
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

std::optional<QUrl> sitioConocido(const QString &q)
{
    static const QHash<QString, QString> tabla = {
        {QStringLiteral("youtube"), QStringLiteral("https://www.youtube.com")},
        {QStringLiteral("youtube music"), QStringLiteral("https://music.youtube.com")},
        {QStringLiteral("gmail"), QStringLiteral("https://mail.google.com")},
        {QStringLiteral("correo"), QStringLiteral("https://mail.google.com")},
        {QStringLiteral("google"), QStringLiteral("https://www.google.com")},
        {QStringLiteral("whatsapp"), QStringLiteral("https://web.whatsapp.com")},
        {QStringLiteral("whatsapp web"), QStringLiteral("https://web.whatsapp.com")},
        {QStringLiteral("netflix"), QStringLiteral("https://www.netflix.com")},
        {QStringLiteral("facebook"), QStringLiteral("https://www.facebook.com")},
        {QStringLiteral("instagram"), QStringLiteral("https://www.instagram.com")},
        {QStringLiteral("chatgpt"), QStringLiteral("https://chatgpt.com")},
        {QStringLiteral("google drive"), QStringLiteral("https://drive.google.com")},
        {QStringLiteral("drive"), QStringLiteral("https://drive.google.com")},
        {QStringLiteral("calendario de google"), QStringLiteral("https://calendar.google.com")},
        {QStringLiteral("google maps"), QStringLiteral("https://maps.google.com")},
        {QStringLiteral("maps"), QStringLiteral("https://maps.google.com")},
    };
    // The whole phrase has to match, so "google maps" and "google" reach their own entries and
    // "abre google" reaches none. Keys follow the same spelling rule as the folder table.
    const auto it = tabla.constFind(plano(q));
    if (it == tabla.constEnd())
        return std::nullopt;
    return QUrl(it.value());
}

QString appConocida(const QString &q)
{
    // Some keys also stand in the folder or site tables, such as "fotos", "musica" and "correo".
    // abrir() consults those tables first, so an entry here takes effect for such a word only when
    // the earlier step did not apply.
    static const QHash<QString, QString> tabla = {
        {QStringLiteral("calculadora"), QStringLiteral("Calculator")},
        {QStringLiteral("telefono"), QStringLiteral("Phone")},
        {QStringLiteral("mensajes"), QStringLiteral("Messages")},
        {QStringLiteral("fotos"), QStringLiteral("Photos")},
        {QStringLiteral("notas"), QStringLiteral("Notes")},
        {QStringLiteral("recordatorios"), QStringLiteral("Reminders")},
        {QStringLiteral("calendario"), QStringLiteral("Calendar")},
        {QStringLiteral("correo"), QStringLiteral("Mail")},
        {QStringLiteral("contactos"), QStringLiteral("Contacts")},
        {QStringLiteral("musica"), QStringLiteral("Music")},
        {QStringLiteral("reloj"), QStringLiteral("Clock")},
        {QStringLiteral("mapas"), QStringLiteral("Maps")},
        {QStringLiteral("clima"), QStringLiteral("Weather")},
        {QStringLiteral("tiempo"), QStringLiteral("Weather")},
        {QStringLiteral("bolsa"), QStringLiteral("Stocks")},
        {QStringLiteral("podcasts"), QStringLiteral("Podcasts")},
        {QStringLiteral("libros"), QStringLiteral("Books")},
        {QStringLiteral("atajos"), QStringLiteral("Shortcuts")},
        {QStringLiteral("vista previa"), QStringLiteral("Preview")},
        {QStringLiteral("buscar"), QStringLiteral("FindMy")},
        {QStringLiteral("ajustes"), QStringLiteral("System Settings")},
        {QStringLiteral("preferencias"), QStringLiteral("System Settings")},
        {QStringLiteral("configuracion"), QStringLiteral("System Settings")},
        {QStringLiteral("terminal"), QStringLiteral("Terminal")},
        {QStringLiteral("monitor de actividad"), QStringLiteral("Activity Monitor")},
        {QStringLiteral("navegador"), QStringLiteral("Safari")},
        {QStringLiteral("camara"), QStringLiteral("Photo Booth")},
        {QStringLiteral("grabadora"), QStringLiteral("Voice Memos")},
        {QStringLiteral("notas de voz"), QStringLiteral("Voice Memos")},
    };
    // An unknown name yields an empty string, which abrirApp() reads as having no second name to
    // try.
    return tabla.value(plano(q));
}

// Sorts a copy, so the caller's list keeps its order. For "informe", /a/b/c/informe.pdf comes
// before /a/informe final.pdf because an exact name outweighs depth; between two exact names the
// path with fewer slashes wins, and at equal depth the newer one.
QList<WsFile> ordenados(const QList<WsFile> &hits, const QString &q)
{
    const QString wanted = plano(q);
    QList<WsFile> out = hits;
    auto exact = [&wanted](const WsFile &f) { return plano(sinExt(f.name())) == wanted; };
    // Each criterion decides only when the earlier ones tie, which keeps the comparison a
    // consistent ordering as the sort requires. Entries equal in all three stay in the order the
    // search gave them.
    std::stable_sort(out.begin(), out.end(), [&](const WsFile &a, const WsFile &b) {
        const bool ea = exact(a);
        const bool eb = exact(b);
        if (ea != eb)
            return ea;
        const qsizetype da = a.path.count(QLatin1Char('/'));
        const qsizetype db = b.path.count(QLatin1Char('/'));
        if (da != db)
            return da < db;
        return a.modified > b.modified;
    });
    return out;
}

}  // namespace ordenes_buscar

namespace {

using namespace ordenes_buscar;
using Respuesta = PcActions::Respuesta;

// Holds the collaborators for the three orders and owns none of them. Its callbacks capture a bare
// this, so the object has to stay alive until pending searches and launches have ended.
class OrdenesBuscar {
public:
    OrdenesBuscar(PcActions &actions, WorkspaceService &workspace, UrlLauncher *urls, AppLauncher *apps)
        : m_actions(&actions)
        , m_workspace(&workspace)
        , m_urls(urls)
        , m_apps(apps)
    {
    }

    // Shows what matches without opening it. An empty word is refused before any search starts.
    void buscar(const QString &q, const Respuesta &responder)
    {
        if (q.isEmpty()) {
            responder(respuestas::noEntendi());
            return;
        }
        // Both searches end here, so the order gets one answer whichever of them finds something.
        // The panel is filled before the count is announced.
        auto alFinal = [this, q, responder](const QList<WsFile> &hits) {
            if (hits.isEmpty()) {
                responder(respuestas::noEncontreNada(true));
                return;
            }
            mostrar(hits, q);
            responder(respuestas::encontre(hits.size()));
        };
        m_workspace->buscar(q, WsScope::workspace, m_actions, [this, q, alFinal](const QList<WsFile> &hits) {
            if (!hits.isEmpty()) {
                alFinal(hits);
                return;
            }
            // Reached only when the plain search found nothing, so approximate matches are never
            // mixed with plain ones. The empty filter sets no restriction on the kind of entry.
            m_workspace->buscarTolerante(q, {}, m_actions, alFinal);
        });
    }

    // Tries the meanings of a name from the most specific to the broadest, and the first that
    // applies takes over the order. "musica" therefore opens the Music folder when it exists,
    // before the application of that name is considered. Once a folder or site is chosen, a
    // failure to open it is answered as such and does not fall through to the next meaning.
    void abrir(const QString &q, const QString &tipo, const Respuesta &responder)
    {
        if (q.isEmpty()) {
            responder(respuestas::noEntendi());
            return;
        }
        if (const std::optional<QString> folder = carpetaConocida(q)) {
            abrirRuta(*folder, responder);
            return;
        }
        // Asking for a folder or a file means something on disk, so a folder called "drive" is
        // searched for instead of opening the web site.
        const bool restringido = tipo == QLatin1String("carpeta") || tipo == QLatin1String("archivo");
        if (const std::optional<QUrl> site = sitioConocido(q); site && !restringido) {
            abrirUrl(site->toString(), q, responder);
            return;
        }
        // Without a kind the application is tried before the files. With a kind the search goes
        // first, and elegir() tries the application only if nothing is found.
        if (tipo.isEmpty()) {
            abrirApp(q, [this, q, tipo, responder](bool opened) {
                if (opened)
                    responder(respuestas::listo());
                else
                    buscarParaAbrir(q, tipo, responder);
            });
            return;
        }
        buscarParaAbrir(q, tipo, responder);
    }

    // Serves both the known sites and the "abrir_url" order, so the same address check covers the
    // two. The title is used only in the answer.
    void abrirUrl(const QString &url, const QString &titulo, const Respuesta &responder)
    {
        // Tolerant parsing still leaves the scheme empty when the text is a bare host name, so
        // such text is refused by the test below rather than completed.
        const QUrl parsed(url, QUrl::TolerantMode);
        // Only web addresses open: the robot's text must not start other handlers.
        if (!parsed.isValid() || parsed.scheme().isEmpty() || !allowsWebUrl(parsed) || !m_urls) {
            responder(respuestas::noPudeHacerlo());
            return;
        }
        // Stays false when the launcher throws a standard exception, so that case and a plain
        // refusal share one answer.
        bool opened = false;
        try {
            opened = m_urls->abrir(parsed);
        } catch (const std::exception &e) {
            logDebug(QStringLiteral("PC abrir_url: ") + parsed.toString() + QStringLiteral(" -> ")
                     + QString::fromStdString(e.what()));
        }
        // Answering outside the try block keeps an exception from the responder from being logged
        // as a launcher failure.
        responder(opened ? respuestas::urlAbierta(titulo) : respuestas::noPudeHacerlo());
    }

private:
    void mostrar(const QList<WsFile> &hits, const QString &q)
    {
        // The panel callback is optional; without it the order is still answered.
        if (!m_actions->mostrarResultados)
            return;
        try {
            m_actions->mostrarResultados(hits, q);
        } catch (...) {
            // The panel's trouble does not change the answer.
        }
    }

    // Finds entries of the wanted kind and leaves the choice to elegir(). A kind other than
    // "carpeta" or "archivo", including an empty one, accepts both files and folders.
    void buscarParaAbrir(const QString &q, const QString &tipo, const Respuesta &responder)
    {
        auto sirve = [tipo](const WsFile &f) {
            if (tipo == QLatin1String("carpeta"))
                return f.isDir;
            if (tipo == QLatin1String("archivo"))
                return !f.isDir;
            return true;
        };
        auto conHits = [this, q, tipo, responder](const QList<WsFile> &hits) { elegir(hits, q, tipo, responder); };
        m_workspace->buscar(q, WsScope::workspace, m_actions, [this, q, sirve, conHits](const QList<WsFile> &all) {
            // The plain search takes no filter, so the kind is checked here. If "fotos" is asked
            // for as a file and only a folder matches, the list ends up empty and the tolerant
            // search gets its turn.
            QList<WsFile> hits;
            for (const WsFile &f : all)
                if (sirve(f))
                    hits.append(f);
            if (!hits.isEmpty()) {
                conHits(hits);
                return;
            }
            m_workspace->buscarTolerante(q, sirve, m_actions, conHits);
        });
    }

    void elegir(const QList<WsFile> &hits, const QString &q, const QString &tipo, const Respuesta &responder)
    {
        if (hits.size() == 1) {
            abrirRuta(hits.constFirst().path, responder);
            return;
        }
        if (hits.isEmpty()) {
            // With no kind given, abrir() has already tried the application, so trying again would
            // only repeat the failure.
            if (tipo.isEmpty()) {
                responder(respuestas::noEncontreNada(false));
                return;
            }
            abrirApp(q, [responder](bool opened) {
                responder(opened ? respuestas::listo() : respuestas::noEncontreNada(false));
            });
            return;
        }
        // Several hits still open directly when exactly one bears the name. "informe" picks
        // "informe.pdf" over "informe viejo.pdf", but "informe.pdf" and "informe.docx" both match,
        // so the owner gets the sorted list to choose from.
        const QString wanted = plano(q);
        QList<WsFile> exact;
        for (const WsFile &f : hits)
            if (plano(sinExt(f.name())) == wanted)
                exact.append(f);
        if (exact.size() == 1) {
            abrirRuta(exact.constFirst().path, responder);
            return;
        }
        mostrar(ordenados(hits, q), q);
        responder(respuestas::variasElige());
    }

    void abrirRuta(const QString &ruta, const Respuesta &responder)
    {
        // The path is captured by value because the outcome may arrive after the caller's hit list
        // is gone.
        m_workspace->abrir(ruta, m_actions, [ruta, responder](bool opened) {
            if (opened) {
                responder(respuestas::listo());
                return;
            }
            logDebug(QStringLiteral("PC abrir: NSWorkspace no pudo con ") + ruta);
            responder(respuestas::noPudeHacerlo());
        });
    }

    // The name as said, then the application the table gives for it.
    void abrirApp(const QString &nombre, std::function<void(bool)> done)
    {
        if (!m_apps) {
            done(false);
            return;
        }
        m_apps->abrirApp(nombre, m_actions, [this, nombre, done](bool opened) {
            const QString mapped = appConocida(nombre);
            // Stops when the name worked or no different name remains. "Terminal" maps to itself
            // and is not tried twice, while "calculadora" gets a second try as "Calculator", whose
            // outcome is final.
            if (opened || mapped.isEmpty() || mapped == nombre) {
                done(opened);
                return;
            }
            m_apps->abrirApp(mapped, m_actions, done);
        });
    }

    // The first two come from references and are used without a check; the launchers may be null
    // and are tested before use.
    PcActions *m_actions;
    WorkspaceService *m_workspace;
    UrlLauncher *m_urls;
    AppLauncher *m_apps;
};

}  // namespace

void instalarOrdenesBuscar(PcActions &actions, WorkspaceService &workspace, UrlLauncher *urls, AppLauncher *apps)
{
    // Each handler holds a share of the object, which keeps it alive after this function returns.
    auto ordenes = std::make_shared<OrdenesBuscar>(actions, workspace, urls, apps);
    actions.setManejador(QStringLiteral("buscar_archivo"), [ordenes](const QStringList &args, Respuesta r) {
        ordenes->buscar(args.value(0), r);
    });
    // A missing argument reads as an empty string, so an order without a kind takes the route that
    // tries applications early.
    actions.setManejador(QStringLiteral("abrir"), [ordenes](const QStringList &args, Respuesta r) {
        ordenes->abrir(args.value(0), args.value(1), r);
    });
    actions.setManejador(QStringLiteral("abrir_url"), [ordenes](const QStringList &args, Respuesta r) {
        ordenes->abrirUrl(args.value(0), args.value(1), r);
    });
}

}  // namespace tavik

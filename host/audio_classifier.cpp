/*
 * Turns an audio snapshot into one answer: whether something plays, whether a meeting is on, and
 * the winning class with its application. Processes that play without recording are kept by
 * soloSalida, typed by identifier and ranked by the numeric order of ClaseAudio. A browser's type
 * says little, so its window title decides: the caller asks navegadoresPorLeer which titles to
 * fetch, then passes them to estado, which also updates the per-browser memory used when a title
 * tells nothing. When the snapshot lists no processes, the device flags answer instead.
 */
#include "host/audio_classifier.h"

#include <QSet>
#include <QStringList>

namespace tavik {

namespace {

// Behind the function-local statics below: each set is built on the first call and then lives to
// the end of the program, so the returned references stay valid.
QSet<QString> setOf(std::initializer_list<const char *> items)
{
    QSet<QString> set;
    for (const char *item : items)
        set.insert(QString::fromUtf8(item));
    return set;
}

// macOS bundle identifiers, compared exactly.
const QSet<QString> &appsDeMusica()
{
    static const QSet<QString> set = setOf({
        "com.spotify.client", "com.apple.Music", "com.apple.iTunes", "com.tidal.desktop",
        "com.aspiro.tidal", "com.deezer.deezer-desktop", "com.soundcloud.desktop",
        "org.videolan.vlc.music", "com.apple.podcasts", "fm.last.Last.fm", "com.amazon.music",
        "tv.plex.plexamp",
    });
    return set;
}

const QSet<QString> &appsDeVideo()
{
    static const QSet<QString> set = setOf({
        "com.apple.TV", "com.apple.QuickTimePlayerX", "com.colliderli.iina", "org.videolan.vlc",
        "com.netflix.Netflix", "com.google.ios.youtube",
    });
    return set;
}

const QSet<QString> &navegadores()
{
    static const QSet<QString> set = setOf({
        "com.apple.Safari", "com.google.Chrome", "com.microsoft.edgemac", "org.mozilla.firefox",
        "com.brave.Browser", "company.thebrowser.Browser", "com.operasoftware.Opera",
        "com.vivaldi.Vivaldi",
    });
    return set;
}

// The same kinds of application on Linux, as the audio server names them: desktop or Flatpak
// application ids and executable names, compared in lower case.
const QSet<QString> &musicaLinux()
{
    static const QSet<QString> set = setOf({
        "spotify", "com.spotify.client", "rhythmbox", "org.gnome.rhythmbox3", "lollypop",
        "org.gnome.lollypop", "amarok", "elisa", "org.kde.elisa", "strawberry",
        "org.strawberrymusicplayer.strawberry", "clementine", "audacious", "quodlibet",
        "io.github.quodlibet.quodlibet", "gnome-music", "org.gnome.music", "tidal-hifi",
        "com.mastermindzh.tidal-hifi", "plexamp", "deadbeef", "cmus",
    });
    return set;
}

const QSet<QString> &videoLinux()
{
    static const QSet<QString> set = setOf({
        "vlc", "org.videolan.vlc", "mpv", "io.mpv.mpv", "totem", "org.gnome.totem", "celluloid",
        "io.github.celluloid_player.celluloid", "smplayer", "haruna", "org.kde.haruna", "dragon",
        "parole", "kodi", "tv.kodi.kodi", "clapper", "com.github.rafostar.clapper",
    });
    return set;
}

const QSet<QString> &navegadoresLinux()
{
    static const QSet<QString> set = setOf({
        "firefox", "firefox-esr", "firefox-bin", "org.mozilla.firefox", "librewolf",
        "io.gitlab.librewolf-community", "chromium", "chromium-browser", "org.chromium.chromium",
        "chrome", "google-chrome", "com.google.chrome", "brave", "brave-browser", "com.brave.browser",
        "vivaldi", "vivaldi-bin", "com.vivaldi.vivaldi", "opera", "com.opera.opera", "msedge",
        "microsoft-edge", "com.microsoft.edge", "epiphany", "org.gnome.epiphany", "falkon",
        "org.kde.falkon",
    });
    return set;
}

// Decodes as UTF-8 because entries may hold accented letters, such as "álbum completo".
QStringList listOf(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Entries in this and the next two lists must be lower case, since claseDeTitulo lowers the title
// before searching it.
const QStringList &palabrasDeVideo()
{
    static const QStringList list = listOf(
        {"tiktok", "facebook", "instagram", "twitch", "netflix", "disney", "prime video", "reddit", "linkedin"});
    return list;
}

// Plain "youtube" is in none of the lists, so a YouTube title is classed only by its other words,
// while "youtube music" counts as music.
const QStringList &serviciosDeMusica()
{
    static const QStringList list = listOf({"youtube music", "spotify", "soundcloud", "bandcamp", "deezer", "tidal",
                                            "apple music", "last.fm", "mixcloud", "audiomack"});
    return list;
}

// The opening bracket in "(remix" and "[remix" is part of the match: a bare "remix" in a title
// does not count.
const QStringList &marcasDeMusica()
{
    static const QStringList list = listOf(
        {"official video", "official audio", "official music", "video oficial", "audio oficial", "video official",
         "lyric", "letra", "(remix", "[remix", "ft.", "feat.", "live session", "acoustic", "acustico",
         "álbum completo", "full album", "playlist"});
    return list;
}

// Plain case-sensitive substring search, so a word also matches inside a longer one.
bool contieneAlguna(const QString &texto, const QStringList &lista)
{
    for (const QString &palabra : lista) {
        if (texto.contains(palabra))
            return true;
    }
    return false;
}

// Navegador is only the provisional class of a browser; clasificar replaces it when a title or the
// memory gives a better answer.
ClaseAudio claseDeTipo(TipoDeApp tipo)
{
    switch (tipo) {
    case TipoDeApp::Musica:
        return ClaseAudio::Musica;
    case TipoDeApp::Video:
        return ClaseAudio::Video;
    case TipoDeApp::Navegador:
        return ClaseAudio::Navegador;
    case TipoDeApp::Otra:
        break;
    }
    return ClaseAudio::Desconocido;
}

// Fallback without process lists. Output and input both active count as a meeting and not as
// playing, so the class is Nada; output alone gives Desconocido with an empty app, as no process
// can be named.
EstadoAudio respuestaDeDispositivos(const AudioSnapshot &snapshot)
{
    EstadoAudio estado;
    estado.sonando = snapshot.dispositivoSalida && !snapshot.dispositivoEntrada;
    estado.reunion = snapshot.dispositivoSalida && snapshot.dispositivoEntrada;
    estado.clase = estado.sonando ? ClaseAudio::Desconocido : ClaseAudio::Nada;
    return estado;
}

}  // namespace

QString nombreDeClase(ClaseAudio clase)
{
    switch (clase) {
    case ClaseAudio::Nada:
        return QStringLiteral("nada");
    case ClaseAudio::Desconocido:
        return QStringLiteral("desconocido");
    case ClaseAudio::Video:
        return QStringLiteral("video");
    case ClaseAudio::Navegador:
        return QStringLiteral("navegador");
    case ClaseAudio::Musica:
        return QStringLiteral("musica");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("nada");
}

// Example: "Tema (Official Video) - YouTube" has no video word but matches "official video", so it
// is Musica; "Spotify playlist : reddit" is Video, because "reddit" is tested first.
std::optional<ClaseAudio> claseDeTitulo(const QString &titulo)
{
    const QString texto = titulo.toLower();
    // A video word wins over every music word.
    if (contieneAlguna(texto, palabrasDeVideo()))
        return ClaseAudio::Video;
    if (contieneAlguna(texto, serviciosDeMusica()) || contieneAlguna(texto, marcasDeMusica()))
        return ClaseAudio::Musica;
    return std::nullopt;
}

// Tries the identifier as given against the macOS sets, then lowered against the Linux ones:
// "Firefox" misses the first three and is found as "firefox". An empty or unlisted identifier is
// Otra.
TipoDeApp tipoDeApp(const QString &id)
{
    if (id.isEmpty())
        return TipoDeApp::Otra;
    if (appsDeMusica().contains(id))
        return TipoDeApp::Musica;
    if (navegadores().contains(id))
        return TipoDeApp::Navegador;
    if (appsDeVideo().contains(id))
        return TipoDeApp::Video;
    const QString lower = id.toLower();
    if (musicaLinux().contains(lower))
        return TipoDeApp::Musica;
    if (navegadoresLinux().contains(lower))
        return TipoDeApp::Navegador;
    if (videoLinux().contains(lower))
        return TipoDeApp::Video;
    return TipoDeApp::Otra;
}

QVariantMap EstadoAudio::toMap() const
{
    return QVariantMap{
        {QStringLiteral("sonando"), sonando},
        {QStringLiteral("reunion"), reunion},
        {QStringLiteral("clase"), nombreDeClase(clase)},
        {QStringLiteral("app"), app},
    };
}

QList<qint64> AudioClassifier::soloSalida(const AudioSnapshot &snapshot)
{
    QList<qint64> solo;
    for (qint64 pid : snapshot.salida) {
        if (!snapshot.entrada.contains(pid))
            solo.append(pid);
    }
    return solo;
}

// Titles are keyed by identifier, so one process per browser is enough: if 10 and 12 both belong
// to "firefox", only ("firefox", 10) is returned.
QList<QPair<QString, qint64>> AudioClassifier::navegadoresPorLeer(const AudioSnapshot &snapshot)
{
    QList<QPair<QString, qint64>> out;
    if (snapshot.salida.isEmpty() && snapshot.entrada.isEmpty())
        return out;
    QSet<QString> vistos;
    for (qint64 pid : soloSalida(snapshot)) {
        const AudioApp app = snapshot.apps.value(pid);
        if (app.isEmpty() || tipoDeApp(app.id) != TipoDeApp::Navegador || vistos.contains(app.id))
            continue;
        vistos.insert(app.id);
        out.append({app.id, pid});
    }
    return out;
}

EstadoAudio AudioClassifier::nadaSonando()
{
    return EstadoAudio{};
}

// The device-flag path returns before the memory is touched. Otherwise the memory is emptied as
// soon as no process plays without recording, so an old title cannot class a later playback.
EstadoAudio AudioClassifier::estado(const AudioSnapshot &snapshot, const QHash<QString, QString> &titulos)
{
    if (snapshot.salida.isEmpty() && snapshot.entrada.isEmpty())
        return respuestaDeDispositivos(snapshot);

    const QList<qint64> solo = soloSalida(snapshot);
    EstadoAudio estado;
    estado.sonando = !solo.isEmpty();
    if (solo.isEmpty())
        m_claseRecordada.clear();
    const auto [clase, app] = clasificar(solo, snapshot, titulos);
    estado.clase = clase;
    estado.app = app;
    // One process in both lists makes a meeting, independently of sonando: with output {10, 20}
    // and input {20}, both flags are true and the class comes from 10 alone.
    for (qint64 pid : snapshot.salida) {
        if (snapshot.entrada.contains(pid)) {
            estado.reunion = true;
            break;
        }
    }
    return estado;
}

// Follows the same branches as estado, so both agree on the flag; a snapshot with only recording
// processes is not playing.
bool AudioClassifier::sonando(const AudioSnapshot &snapshot)
{
    if (!snapshot.salida.isEmpty())
        return !soloSalida(snapshot).isEmpty();
    if (!snapshot.entrada.isEmpty())
        return false;
    return snapshot.dispositivoSalida && !snapshot.dispositivoEntrada;
}

// Highest class wins. A browser with no telling title (3) beats a video player (2), but once its
// title says video it ties, and the earlier process stays. Processes without application data are
// skipped, so the result can be Nada while something plays.
QPair<ClaseAudio, QString> AudioClassifier::clasificar(const QList<qint64> &pids, const AudioSnapshot &snapshot,
                                                       const QHash<QString, QString> &titulos)
{
    QPair<ClaseAudio, QString> mejor{ClaseAudio::Nada, QString()};
    for (qint64 pid : pids) {
        const AudioApp app = snapshot.apps.value(pid);
        if (app.isEmpty())
            continue;
        const TipoDeApp tipo = tipoDeApp(app.id);
        ClaseAudio clase = claseDeTipo(tipo);
        if (tipo == TipoDeApp::Navegador)
            clase = claseDeNavegador(app.id, titulos).value_or(ClaseAudio::Navegador);
        // On a tie the earlier process stays.
        if (static_cast<int>(clase) > static_cast<int>(mejor.first))
            mejor = {clase, app.name};
    }
    return mejor;
}

// A class found in the current title is stored and returned. With no title, or one without known
// words, the last stored class is used; the plain Navegador fallback is left to the caller and is
// never stored.
std::optional<ClaseAudio> AudioClassifier::claseDeNavegador(const QString &id, const QHash<QString, QString> &titulos)
{
    const auto titulo = titulos.constFind(id);
    if (titulo != titulos.constEnd()) {
        if (const auto clase = claseDeTitulo(*titulo)) {
            m_claseRecordada.insert(id, *clase);
            return clase;
        }
    }
    const auto recordada = m_claseRecordada.constFind(id);
    if (recordada != m_claseRecordada.constEnd())
        return *recordada;
    return std::nullopt;
}

}  // namespace tavik

/*
 * Turns found entries into what the results panel shows, with functions that keep no state between
 * calls. An entry's folder flag and extension give a Tipo, and the Tipo gives an icon name. The
 * whole list gives the title, while a path gives its parent folder by text alone, without touching
 * the disk. The selection rule is plain arithmetic on an index and a row count.
 */
#include "screens/panels/resultados_vista.h"

#include <QHash>

#include <algorithm>
#include <QStringList>

namespace tavik::resultados_vista {

Tipo tipoDe(const WsFile &entrada)
{
    if (entrada.isDir)
        return Tipo::carpeta;
    // Built on the first call and reused. The lookup is exact and the keys are lower case without
    // a dot, so an extension given as "PDF" or ".pdf" would land in otro.
    static const QHash<QString, Tipo> porExtension = [] {
        QHash<QString, Tipo> h;
        const auto add = [&h](Tipo t, const char *exts) {
            for (const QString &e : QString::fromLatin1(exts).split(QLatin1Char(' ')))
                h.insert(e, t);
        };
        add(Tipo::documento, "doc docx rtf pages odt");
        add(Tipo::hoja, "xls xlsx csv numbers ods");
        add(Tipo::presentacion, "ppt pptx key odp");
        add(Tipo::pdf, "pdf");
        add(Tipo::imagen, "png jpg jpeg gif heic webp svg tiff bmp");
        add(Tipo::audio, "mp3 wav m4a aac flac ogg");
        add(Tipo::video, "mp4 mov avi mkv m4v");
        add(Tipo::nota, "md txt markdown");
        add(Tipo::codigo, "dart py js ts go c h cpp sh json html css");
        return h;
    }();
    return porExtension.value(entrada.ext(), Tipo::otro);
}

QString icono(Tipo tipo)
{
    switch (tipo) {
    case Tipo::carpeta:
        return QStringLiteral("folder");
    case Tipo::documento:
        return QStringLiteral("description");
    case Tipo::hoja:
        return QStringLiteral("table_chart");
    case Tipo::presentacion:
        return QStringLiteral("slideshow");
    case Tipo::pdf:
        return QStringLiteral("picture_as_pdf");
    case Tipo::imagen:
        return QStringLiteral("image");
    case Tipo::audio:
        return QStringLiteral("music_note");
    case Tipo::video:
        return QStringLiteral("movie");
    case Tipo::nota:
        return QStringLiteral("sticky_note_2");
    case Tipo::codigo:
        return QStringLiteral("code");
    case Tipo::otro:
        break;
    }
    return QStringLiteral("insert_drive_file");
}

QString titulo(const QList<WsFile> &entradas)
{
    // One file among the folders is enough to make the title say "archivos". all_of is true for an
    // empty list, which therefore reads "Encontré 0 carpetas".
    const bool carpetas = std::all_of(entradas.begin(), entradas.end(), [](const WsFile &f) { return f.isDir; });
    const qsizetype n = entradas.size();
    if (carpetas)
        return n == 1 ? QStringLiteral("Encontré una carpeta")
                      : QStringLiteral("Encontré ") + QString::number(n) + QStringLiteral(" carpetas");
    return n == 1 ? QStringLiteral("Encontré un archivo")
                  : QStringLiteral("Encontré ") + QString::number(n) + QStringLiteral(" archivos");
}

QString subtitulo(const QString &consulta)
{
    return QStringLiteral("\u201C") + consulta + QStringLiteral("\u201D");
}

QString carpetaDe(const QString &path)
{
    // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b". The size check keeps a lone
    // "/" whole.
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // For "/a" the slash is at 0 and left(0) would be empty, so the root is returned by hand.
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

int seleccionTras(int seleccion, int total)
{
    // Index 4 with 3 rows gives 0. A total of 0 also gives 0, so the result does not prove that a
    // row exists.
    return seleccion >= 0 && seleccion < total ? seleccion : 0;
}

}  // namespace tavik::resultados_vista

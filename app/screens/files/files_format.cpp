/*
 * Turns workspace entries, folder paths and counts into the Spanish text, icon names, colours,
 * menu rows and breadcrumbs that a screen shows. Functions keep no state between calls; the
 * two-argument date form even takes today as a parameter, so only the one-argument form reads the
 * clock. Labels, icons and colours each switch on the entry's kind, with a fallback for kinds that
 * have none of their own. The trail and parent functions share one helper that cuts a folder into
 * segments below the root, and an empty folder string stands for the root throughout.
 */
#include "screens/files/files_format.h"

#include "utils/clock.h"
#include "utils/hora_corta.h"

#include <QStringList>

namespace tavik {

namespace {

// `bytes / unidad` with one decimal, halves up, worked out in integers so that no binary
// fraction or printf rounding mode can change a tie.
QString unDecimal(qint64 bytes, qint64 unidad)
{
    // Doubling both sides lets the added unidad act as one half before the division truncates. For
    // 1,310,720 bytes in MiB: (26,214,400 + 1,048,576) / 2,097,152 = 13 tenths, shown as "1.3".
    const qint64 decimas = (bytes * 10 * 2 + unidad) / (2 * unidad);  // round(bytes*10/unidad)
    return QString::number(decimas / 10) + QLatin1Char('.') + QString::number(decimas % 10);
}

}  // namespace

// The unit is chosen from the raw byte count, before any rounding. Zero and negative sizes both
// give the dash.
QString tamanoLegible(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * kKiB;
    constexpr qint64 kGiB = 1024 * kMiB;
    if (bytes < 1)
        return QStringLiteral("—");
    if (bytes < kKiB)
        return QString::number(bytes) + QStringLiteral(" B");
    // Adding half a unit before dividing rounds to the nearest KB: 1536 gives (3072 + 1024) / 2048
    // = 2.
    if (bytes < kMiB)
        return QString::number((bytes * 2 + kKiB) / (2 * kKiB)) + QStringLiteral(" KB");
    if (bytes >= kGiB) {
        // Tenths of a GiB without overflowing: split into whole GiB and the rest.
        const qint64 enteros = bytes / kGiB;
        const qint64 resto = bytes % kGiB;
        // Rounding happens on the remainder only, and its carry must reach the whole part, so both
        // are summed as tenths before being split again. A size of 1.96 GiB gives 10 + 10 = 20
        // tenths, shown as "2.0 GB".
        qint64 decimas = enteros * 10 + (resto * 20 + kGiB) / (2 * kGiB);
        return QString::number(decimas / 10) + QLatin1Char('.') + QString::number(decimas % 10)
            + QStringLiteral(" GB");
    }
    return unDecimal(bytes, kMiB) + QStringLiteral(" MB");
}

QString cuandoLegible(const QDateTime &t, const QDate &hoy)
{
    static const char *const kMeses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                         "jul", "ago", "sep", "oct", "nov", "dic"};
    // Both days must be local for the count to follow the calendar rather than elapsed hours: a
    // file saved at 23:50 reads "Ayer" twenty minutes later.
    const QDateTime local = t.toLocalTime();
    const QDate dia = local.date();
    // Positive for past days and negative for future ones, which match none of the tests below and
    // fall through to the date form.
    const qint64 n = dia.daysTo(hoy);
    if (n == 0)
        return QStringLiteral("Hoy, ") + horaCorta(local.time());
    if (n == 1)
        return QStringLiteral("Ayer, ") + horaCorta(local.time());
    if (n >= 2 && n <= 6)
        return QStringLiteral("Hace %1 días").arg(n);
    // QDate months run from 1 to 12, hence the minus one for the table.
    QString texto = QString::number(dia.day()) + QLatin1Char(' ') + QLatin1String(kMeses[dia.month() - 1]);
    if (dia.year() != hoy.year())
        texto += QLatin1Char(' ') + QString::number(dia.year()).rightJustified(4, QLatin1Char('0'));
    return texto;
}

QString cuandoLegible(const QDateTime &t)
{
    // Converted to local time before the date is taken, because near midnight the UTC date can be
    // a different day.
    return cuandoLegible(t, Clock::current().now().toLocalTime().date());
}

QString tipoDe(const WsFile &f)
{
    switch (f.kind()) {
    case WsKind::carpeta: return QStringLiteral("Carpeta");
    case WsKind::documento: return QStringLiteral("Documento");
    case WsKind::hoja: return QStringLiteral("Hoja de cálculo");
    case WsKind::presentacion: return QStringLiteral("Presentación");
    case WsKind::pdf: return QStringLiteral("PDF");
    case WsKind::imagen: return QStringLiteral("Imagen");
    case WsKind::audio: return QStringLiteral("Audio");
    case WsKind::video: return QStringLiteral("Video");
    case WsKind::nota: return QStringLiteral("Nota");
    case WsKind::codigo: return QStringLiteral("Código");
    // Leaves the switch so that the extension decides the label: "zip" becomes "ZIP".
    case WsKind::otro: break;
    }
    const QString ext = f.ext();
    return ext.isEmpty() ? QStringLiteral("Archivo") : ext.toUpper();
}

QString iconoDe(const WsFile &f)
{
    switch (f.kind()) {
    case WsKind::carpeta: return QStringLiteral("folder");
    case WsKind::documento: return QStringLiteral("description");
    case WsKind::hoja: return QStringLiteral("table_chart");
    case WsKind::presentacion: return QStringLiteral("slideshow");
    case WsKind::pdf: return QStringLiteral("picture_as_pdf");
    case WsKind::imagen: return QStringLiteral("image");
    case WsKind::audio: return QStringLiteral("mic");
    case WsKind::video: return QStringLiteral("movie");
    case WsKind::nota: return QStringLiteral("sticky_note_2");
    case WsKind::codigo: return QStringLiteral("code");
    case WsKind::otro: break;
    }
    return QStringLiteral("insert_drive_file");
}

// Several kinds share a role, such as image and audio, so a colour alone doesn't identify a kind.
ColorRole rolColorDe(WsKind kind)
{
    switch (kind) {
    case WsKind::carpeta: return ColorRole::Gold;
    case WsKind::documento: return ColorRole::Sky;
    case WsKind::hoja: return ColorRole::Success;
    case WsKind::presentacion: return ColorRole::Warning;
    case WsKind::pdf: return ColorRole::Error;
    case WsKind::imagen: return ColorRole::Lavender;
    case WsKind::audio: return ColorRole::Lavender;
    case WsKind::video: return ColorRole::Sky;
    case WsKind::nota: return ColorRole::Warning;
    case WsKind::codigo: return ColorRole::TextMuted;
    case WsKind::otro: break;
    }
    return ColorRole::TextMuted;
}

QColor colorDe(const WsFile &f)
{
    return color(rolColorDe(f.kind()));
}

QString _carpetaCorta(const QString &path)
{
    const int corte = path.lastIndexOf(QLatin1Char('/'));
    QString carpeta = corte < 0 ? QString() : path.left(corte);
    // For an entry directly under "/", the text before the slash is empty, which would look the
    // same as a path with no folder at all.
    if (corte == 0)
        carpeta = QStringLiteral("/");
    // Segments of the folder, the root "/" counting as the first.
    QStringList segmentos = carpeta.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool absoluta = carpeta.startsWith(QLatin1Char('/'));
    // "/Users/usuario" counts 3 and stays whole; "/Users/usuario/Documents/Proyectos" counts 5 and
    // keeps its last two segments.
    const qsizetype cuenta = segmentos.size() + (absoluta ? 1 : 0);
    if (cuenta > 3)
        return QStringLiteral("…/") + segmentos.mid(segmentos.size() - 2).join(QLatin1Char('/'));
    return carpeta;
}

QString _limpiar(const QString &typed)
{
    // Only the ends are trimmed, and a blank name comes back empty, so callers have to handle that
    // case.
    QString out = typed.trimmed();
    out.replace(QLatin1Char('/'), QLatin1Char('-'));
    out.replace(QLatin1Char(':'), QLatin1Char('-'));
    return out;
}

QString resumenBusqueda(qsizetype count, const QString &typed, WsScope scope)
{
    if (count == 0)
        return QStringLiteral("Sin resultados para \"") + typed + QLatin1Char('"');
    return QString::number(count) + QStringLiteral(" resultado") + (count == 1 ? QString() : QStringLiteral("s"))
        + (scope == WsScope::maquina ? QStringLiteral(" en tus carpetas") : QStringLiteral(" en el workspace"));
}

QString textoTraidos(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No trajiste nada.");
    return QString::number(count) + QStringLiteral(" archivo") + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" en Recibidos.");
}

// Order and duplicates are kept and addresses aren't validated: "a; b,,c" gives a, b, c.
QStringList destinatarios(const QString &para)
{
    QStringList out;
    QString p = para;
    p.replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString &piece : p.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// The order of the appends is the order of the rows, independent of the enum's order. Mailing is
// offered for files only, and renaming or deleting only inside the workspace.
QList<ItemMenuArchivo> menuDe(const WsFile &f, bool dentro)
{
    QList<ItemMenuArchivo> items;
    items.append({AccionArchivo::abrir, QStringLiteral("open_in_new"),
                  f.isDir ? QStringLiteral("Abrir en Finder") : QStringLiteral("Abrir"), false, false});
    items.append({AccionArchivo::revelar, QStringLiteral("folder_open"), QStringLiteral("Mostrar en Finder"), false, false});
    items.append({AccionArchivo::copiarRuta, QStringLiteral("link"), QStringLiteral("Copiar ruta"), false, false});
    if (!f.isDir)
        items.append({AccionArchivo::correo, QStringLiteral("mail"), QStringLiteral("Enviar por correo"), false, false});
    if (dentro) {
        items.append({AccionArchivo::renombrar, QStringLiteral("drive_file_rename_outline"), QStringLiteral("Renombrar"),
                      false, true});
        items.append({AccionArchivo::borrar, QStringLiteral("delete"), QStringLiteral("Mandar a la Papelera"), true, false});
    }
    return items;
}

namespace {
// Segments of the folder below the root; both "/w/A/B" under root "/w" and the relative "A/B" give
// A, B.
QStringList segmentosBajo(const QString &root, const QString &carpeta)
{
    if (carpeta.isEmpty())
        return {};
    QString rel = carpeta;
    // The slash is part of the test so that root "/w" doesn't match a sibling such as "/work".
    if (carpeta.startsWith(root + QLatin1Char('/')))
        rel = carpeta.mid(root.size() + 1);
    return rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
}  // namespace

QList<Miga> migasDe(const QString &root, const QString &carpeta)
{
    const QStringList segs = segmentosBajo(root, carpeta);
    QList<Miga> out;
    out.append({QStringLiteral("Tavik"), QString(), segs.isEmpty()});
    QString ruta = root;
    for (int i = 0; i < segs.size(); ++i) {
        // The path grows by one segment per turn, so each crumb opens its own level: root "/w"
        // with "/w/A/B" gives "/w/A", then "/w/A/B". Only the last is marked current.
        ruta += QLatin1Char('/') + segs[i];
        out.append({segs[i], ruta, i == segs.size() - 1});
    }
    return out;
}

QString tituloDe(const QString &carpeta)
{
    if (carpeta.isEmpty())
        return QStringLiteral("Archivos");
    // Skipping empty sections makes a trailing slash harmless: "A/B/" still gives "B".
    return carpeta.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

QString carpetaPadre(const QString &root, const QString &carpeta)
{
    const QStringList segs = segmentosBajo(root, carpeta);
    // One segment means the parent is the root, which is returned as an empty string and not as
    // the root's path; nombrePadre relies on that to choose "Tavik".
    if (segs.size() <= 1)
        return QString();
    return root + QLatin1Char('/') + segs.mid(0, segs.size() - 1).join(QLatin1Char('/'));
}

QString nombrePadre(const QString &root, const QString &carpeta)
{
    const QString padre = carpetaPadre(root, carpeta);
    return padre.isEmpty() ? QStringLiteral("Tavik") : tituloDe(padre);
}

}  // namespace tavik

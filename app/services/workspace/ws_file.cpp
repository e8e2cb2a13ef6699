/*
 * Cuts an entry's name and extension out of its path text, without touching the disk, and from the
 * extension and the folder flag tells its kind and whether the app edits it.
 */
#include "services/workspace/ws_file.h"

#include <QHash>

namespace tavik {

QString WsFile::name() const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString WsFile::ext() const
{
    const QString n = name();
    // The last dot counts: "a.tar.GZ" gives "gz", and "notas." gives an empty extension.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return n.mid(dot + 1).toLower();
}

bool WsFile::editableEnLaApp() const
{
    if (isDir)
        return false;
    // This list is separate from the kinds: csv is a hoja and json is codigo, yet both open here.
    const QString e = ext();
    return e == QLatin1String("md") || e == QLatin1String("txt") || e == QLatin1String("csv")
        || e == QLatin1String("markdown") || e == QLatin1String("json");
}

WsKind WsFile::kindDe(bool isDir, const QString &ext)
{
    // Tested first, so a folder called "fotos.png" is not an imagen.
    if (isDir)
        return WsKind::carpeta;
    static const QHash<QString, WsKind> porExtension = [] {
        QHash<QString, WsKind> m;
        const auto add = [&m](WsKind kind, std::initializer_list<const char *> exts) {
            // An extension listed twice would keep the kind added last.
            for (const char *e : exts)
                m.insert(QString::fromLatin1(e), kind);
        };
        add(WsKind::documento, {"doc", "docx", "rtf", "pages", "odt"});
        add(WsKind::hoja, {"xls", "xlsx", "csv", "numbers", "ods"});
        add(WsKind::presentacion, {"ppt", "pptx", "key", "odp"});
        add(WsKind::pdf, {"pdf"});
        add(WsKind::imagen, {"png", "jpg", "jpeg", "gif", "heic", "webp", "svg", "tiff", "bmp"});
        add(WsKind::audio, {"mp3", "wav", "m4a", "aac", "flac", "ogg"});
        add(WsKind::video, {"mp4", "mov", "avi", "mkv", "m4v"});
        add(WsKind::nota, {"md", "txt", "markdown"});
        add(WsKind::codigo, {"dart", "py", "js", "ts", "go", "c", "h", "cpp", "sh", "json", "html", "css"});
        return m;
    }();
    // The lookup is exact, so "PNG" would give otro.
    return porExtension.value(ext, WsKind::otro);
}

}  // namespace tavik

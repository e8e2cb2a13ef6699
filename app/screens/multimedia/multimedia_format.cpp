/*
 * Stateless helpers that turn track data into what the view shows; results depend only on the
 * arguments, and inputs are left unchanged. Folder ordering is the one with several stages: the
 * sort asks menorPorCodigo about each pair, which maps the first differing code units through
 * enOrden before comparing them.
 */
#include "screens/multimedia/multimedia_format.h"


#include <algorithm>

namespace tavik {

EtiquetaEstado MultimediaFormat::etiqueta(const QString &estado, const QString &mensaje)
{
    if (estado == estado_pista::subiendo)
        return {QStringLiteral("Subiendo\u2026"), ColorRole::Sky};
    if (estado == estado_pista::enCola)
        return {QStringLiteral("En cola"), ColorRole::TextMuted};
    if (estado == estado_pista::procesando)
        return {QStringLiteral("Convirtiendo\u2026"), ColorRole::Warning};
    if (estado == estado_pista::listo)
        return {QStringLiteral("Esperando a Tavik"), ColorRole::Warning};
    if (estado == estado_pista::enTavik)
        return {QStringLiteral("En Tavik"), ColorRole::Success};
    // Reached by any state not matched above, so an unknown state also reads as an error. The
    // message matters only here.
    return {mensaje.isEmpty() ? QStringLiteral("Error") : QStringLiteral("Error: ") + mensaje, ColorRole::Error};
}

namespace {

// By code point: UTF-16 order would put characters beyond U+FFFF (coded by surrogates,
// U+D800..U+DFFF) before U+E000..U+FFFF. Moving the surrogates above U+FFFF and U+E000..U+FFFF
// down under them makes the code units compare as the code points do, with nothing converted.
char32_t enOrden(char16_t unidad)
{
    // For example, U+FF5E maps to 0xF75E and the lead surrogate 0xD83D to 0xF83D, so the character
    // beyond U+FFFF sorts last, as its code point requires.
    if (unidad < 0xD800)
        return unidad;
    return unidad >= 0xE000 ? char32_t(unidad) - 0x800 : char32_t(unidad) + 0x2000;
}

bool menorPorCodigo(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return enOrden(x) < enOrden(y);
    }
    // With no difference in the shared length, the shorter name goes first: "Rock" before "Rock
    // 2".
    return a.size() < b.size();
}

}  // namespace

QStringList MultimediaFormat::ordenChips(QStringList carpetas)
{
    std::stable_sort(carpetas.begin(), carpetas.end(), menorPorCodigo);
    return carpetas;
}

QList<PistaSd> MultimediaFormat::visibles(const QList<PistaSd> &pistas, const std::optional<QString> &carpeta)
{
    // No choice differs from a chosen empty name, which keeps only tracks whose folder is empty.
    if (!carpeta)
        return pistas;
    QList<PistaSd> out;
    for (const PistaSd &p : pistas)
        if (p.carpeta == *carpeta)
            out.append(p);
    return out;
}

QString MultimediaFormat::textoSoltar(const std::optional<QString> &carpeta)
{
    return QStringLiteral("Suelta para subir a ") + (carpeta ? *carpeta : QStringLiteral("Tavik"));
}

QString MultimediaFormat::avisoRecorte(const QStringList &carpetas)
{
    const QString resto = QStringLiteral(": subo solo parte de sus canciones.");
    if (carpetas.size() == 1)
        return QStringLiteral("«") + carpetas.first() + QStringLiteral("» es muy grande") + resto;
    // An empty list also gets this plural sentence.
    return QStringLiteral("Esas carpetas son muy grandes") + resto;
}

QString MultimediaFormat::filtroAudio()
{
    QStringList patrones;
    const QStringList extensiones{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"),
                                  QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("aac")};
    for (const QString &e : extensiones)
        patrones << QStringLiteral("*.") + e;
    // The upper-case patterns follow all the lower-case ones: six extensions give twelve patterns.
    for (const QString &e : extensiones)
        patrones << QStringLiteral("*.") + e.toUpper();
    return QStringLiteral("Audio (") + patrones.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace tavik

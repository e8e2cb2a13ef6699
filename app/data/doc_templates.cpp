/*
 * Builds the fixed table of new-document templates and the text that goes into them. Each row
 * carries a generator that takes the title and creation time and gives a DocGenerado: the
 * structured notes get Markdown from _idea, _reunion, _tareas and _bitacora, while the Office and
 * PDF rows pass their text to DocBuilder. The helpers texto and binario wrap the results, and only
 * binario can turn one into a failure. The table is made on the first call to kPlantillas, and
 * plantillaPorId searches that same table.
 */
#include "data/doc_templates.h"

#include "services/workspace/doc_builder.h"
#include "utils/hora_corta.h"

#include <QStringList>

namespace tavik {

namespace {

// Lines joined with, and each ended by, a line feed.
QString lineas(const QStringList &lines)
{
    // An empty entry becomes a blank line, so the bodies below space their sections with QString()
    // entries.
    QString out;
    for (const QString &line : lines)
        out += line + QLatin1Char('\n');
    return out;
}

// There is no failure path for text: whatever bytes come back, even none, count as a success.
DocGenerado texto(const QString &body)
{
    return DocGenerado::listo(DocBuilder::texto(body));
}

// An empty array is the writer's only sign of failure here, so it must not reach listo(), where
// ok() would be true with nothing to save. The csv row skips this check.
DocGenerado binario(const QByteArray &bytes)
{
    return bytes.isEmpty() ? DocGenerado::fallo(mensajeDocumentoFallido()) : DocGenerado::listo(bytes);
}

QList<PlantillaDoc> construir()
{
    using E = EdicionDoc;
    const QString ideas = QStringLiteral("Ideas");
    const QString notas = QStringLiteral("Notas");
    const QString documentos = QStringLiteral("Documentos");
    const QString md = QStringLiteral("md");

    // Rows are positional and must follow the field order of PlantillaDoc; the bool before the
    // generator is requiereModeloImagen. Only the image row sets it, and its generator fails for
    // any title, so callers have to test the flag first. The generators capture nothing and depend
    // on their arguments alone.
    return {
        {QStringLiteral("idea"), QStringLiteral("Idea"), QStringLiteral("Con las preguntas que la vuelven accionable"),
         QStringLiteral("lightbulb_outline"), 0xFFC6A15B, md, ideas, E::enLaApp, false,
         [](const QString &t, const QDateTime &c) { return texto(_idea(t, c)); }},
        {QStringLiteral("reunion"), QStringLiteral("Nota de reunión"), QStringLiteral("Puntos, decisiones y pendientes"),
         QStringLiteral("groups"), 0xFF4FC3F7, md, notas, E::enLaApp, false,
         [](const QString &t, const QDateTime &c) { return texto(_reunion(t, c)); }},
        {QStringLiteral("tareas"), QStringLiteral("Lista de tareas"), QStringLiteral("Hoy, esta semana y algún día"),
         QStringLiteral("checklist"), 0xFF3DB87A, md, notas, E::enLaApp, false,
         [](const QString &t, const QDateTime &c) { return texto(_tareas(t, c)); }},
        {QStringLiteral("bitacora"), QStringLiteral("Bitácora"), QStringLiteral("Qué pasó, qué aprendí, qué sigue"),
         QStringLiteral("menu_book"), 0xFF9B7FE8, md, notas, E::enLaApp, false,
         [](const QString &t, const QDateTime &c) { return texto(_bitacora(t, c)); }},
        {QStringLiteral("nota"), QStringLiteral("Nota en blanco"), QStringLiteral("Markdown, sin estructura"),
         QStringLiteral("notes"), 0xFFF5A623, md, notas, E::enLaApp, false,
         [](const QString &t, const QDateTime &) { return texto(QStringLiteral("# ") + t + QStringLiteral("\n\n")); }},
        {QStringLiteral("txt"), QStringLiteral("Texto plano"), QStringLiteral("Un .txt, nada más"),
         QStringLiteral("text_snippet_outlined"), 0xFFF5A623, QStringLiteral("txt"), notas, E::enLaApp, false,
         [](const QString &t, const QDateTime &) { return texto(t + QStringLiteral("\n\n")); }},
        {QStringLiteral("docx"), QStringLiteral("Documento de Word"), QStringLiteral("Se abre en Word o Pages"),
         QStringLiteral("description"), 0xFF4FC3F7, QStringLiteral("docx"), documentos, E::appDelSistema, false,
         [](const QString &t, const QDateTime &c) {
             // Two paragraphs, the credit line closed with a full stop and an empty one after it;
             // the title travels separately.
             return binario(DocBuilder::docx({_creditoPlantilla(c) + QLatin1Char('.'), QString()}, t));
         }},
        {QStringLiteral("xlsx"), QStringLiteral("Hoja de cálculo"), QStringLiteral("Se abre en Excel o Numbers"),
         QStringLiteral("table_chart"), 0xFF3DB87A, QStringLiteral("xlsx"), documentos, E::appDelSistema, false,
         [](const QString &t, const QDateTime &) { return binario(DocBuilder::xlsx(t)); }},
        {QStringLiteral("pptx"), QStringLiteral("Presentación"), QStringLiteral("Se abre en PowerPoint o Keynote"),
         QStringLiteral("slideshow"), 0xFFF5A623, QStringLiteral("pptx"), documentos, E::appDelSistema, false,
         [](const QString &t, const QDateTime &c) {
             // The first slide takes the typed title and the credit without a full stop; the
             // second has a fixed title and one empty line.
             return binario(DocBuilder::pptx({PptSlide{t, {_creditoPlantilla(c)}},
                                              PptSlide{QStringLiteral("Segunda lámina"), {QString()}}}));
         }},
        {QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("Documento listo para compartir"),
         QStringLiteral("picture_as_pdf"), 0xFFEF5350, QStringLiteral("pdf"), documentos, E::appDelSistema, false,
         [](const QString &t, const QDateTime &c) {
             return binario(DocBuilder::pdf({_creditoPlantilla(c) + QLatin1Char('.')}, t));
         }},
        {QStringLiteral("csv"), QStringLiteral("CSV"), QStringLiteral("Tabla en texto plano"),
         QStringLiteral("dataset"), 0xFF3DB87A, QStringLiteral("csv"), documentos, E::enLaApp, false,
         [](const QString &, const QDateTime &) { return DocGenerado::listo(DocBuilder::csv()); }},
        {QStringLiteral("imagen"), QStringLiteral("Imagen"), QStringLiteral("Generada a partir de una descripción"),
         QStringLiteral("image_outlined"), 0xFF9B7FE8, QStringLiteral("png"), QStringLiteral("Imágenes"),
         E::appDelSistema, true,
         [](const QString &, const QDateTime &) { return DocGenerado::fallo(mensajeImagenSinPlantilla()); }},
    };
}

}  // namespace

// The reference stays good until the process ends, since the list is a function static and is
// handed out as const.
const QList<PlantillaDoc> &kPlantillas()
{
    // Built once, on the first call; the language makes this initialisation safe when several
    // threads arrive together.
    static const QList<PlantillaDoc> plantillas = construir();
    return plantillas;
}

// The match is exact, case included: "pdf" finds a row, "PDF" does not. Ids must stay unique,
// because the first match wins. The pointer refers to the shared table, so the caller must not
// delete it.
const PlantillaDoc *plantillaPorId(const QString &id)
{
    for (const PlantillaDoc &p : kPlantillas())
        if (p.id == id)
            return &p;
    return nullptr;
}

// Used as DocGenerado::error, so it must never be empty: ok() takes an empty error for success.
QString mensajeImagenSinPlantilla()
{
    return QStringLiteral("La imagen la genera el modelo, no una plantilla.");
}

QString mensajeDocumentoFallido()
{
    return QStringLiteral("No se pudo crear el documento.");
}

// Converts to local time before taking the date, so an instant given in UTC can fall on the
// neighbouring day: 02:00 UTC on 6 March is still "5 de marzo" at UTC-6.
QString _fecha(const QDateTime &t)
{
    static const char *const meses[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                        "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
    const QDate d = t.toLocalTime().date();
    // An invalid date has month 0, which would index the table at -1 below.
    if (!d.isValid())
        return QString();
    // Months count from 1 and the table from 0, so March (3) reads entry 2. The names are plain
    // ASCII, as QLatin1String needs here.
    return QString::number(d.day()) + QStringLiteral(" de ") + QLatin1String(meses[d.month() - 1])
        + QStringLiteral(" de ") + QString::number(d.year());
}

// Has no closing full stop; the Word and PDF rows add their own. An invalid time leaves the
// sentence without its date.
QString _creditoPlantilla(const QDateTime &t)
{
    return QStringLiteral("Creado por Tavik el ") + _fecha(t);
}

// Two empty entries after a heading leave room to write the answer before the next heading.
QString _idea(const QString &titulo, const QDateTime &t)
{
    return lineas({
        QStringLiteral("# ") + titulo,
        QString(),
        QStringLiteral("> Anotada el ") + _fecha(t) + QStringLiteral(" a las ") + horaCorta(t),
        QString(),
        QStringLiteral("## En una línea"),
        QString(),
        QString(),
        QStringLiteral("## Por qué vale la pena"),
        QString(),
        QString(),
        QStringLiteral("## Cómo se ve si funciona"),
        QString(),
        QString(),
        QStringLiteral("## Primer paso concreto"),
        QString(),
        QString(),
        QStringLiteral("## Cabos sueltos"),
        QStringLiteral("-"),
    });
}

// Participants and subject are left for the owner to fill in; "- [ ]" is an unticked Markdown
// task.
QString _reunion(const QString &titulo, const QDateTime &t)
{
    return lineas({
        QStringLiteral("# ") + titulo,
        QString(),
        QStringLiteral("- **Fecha:** ") + _fecha(t) + QStringLiteral(", ") + horaCorta(t),
        QStringLiteral("- **Participantes:**"),
        QStringLiteral("- **Tema:**"),
        QString(),
        QStringLiteral("## Puntos tratados"),
        QStringLiteral("-"),
        QString(),
        QStringLiteral("## Decisiones"),
        QStringLiteral("-"),
        QString(),
        QStringLiteral("## Pendientes"),
        QStringLiteral("- [ ]"),
    });
}

// Uses only the date, not the hour. The underscores set it in italics.
QString _tareas(const QString &titulo, const QDateTime &t)
{
    return lineas({
        QStringLiteral("# ") + titulo,
        QString(),
        QStringLiteral("_") + _fecha(t) + QStringLiteral("_"),
        QString(),
        QStringLiteral("## Hoy"),
        QStringLiteral("- [ ]"),
        QString(),
        QStringLiteral("## Esta semana"),
        QStringLiteral("- [ ]"),
        QString(),
        QStringLiteral("## Algún día"),
        QStringLiteral("- [ ]"),
    });
}

// One pair of underscores encloses both date and hour. The body ends right after the last heading,
// ready for typing.
QString _bitacora(const QString &titulo, const QDateTime &t)
{
    return lineas({
        QStringLiteral("# ") + titulo,
        QString(),
        QStringLiteral("_") + _fecha(t) + QStringLiteral(", ") + horaCorta(t) + QStringLiteral("_"),
        QString(),
        QStringLiteral("## Qué pasó"),
        QString(),
        QString(),
        QStringLiteral("## Qué aprendí"),
        QString(),
        QString(),
        QStringLiteral("## Qué sigue"),
    });
}

}  // namespace tavik

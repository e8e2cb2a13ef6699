#pragma once

// The kinds of new document that the Files screen's "Nuevo" menu offers, in menu order: what the
// row shows, the new file's extension and workspace folder, where it opens, and the generator
// that turns the typed title and the creation time into the file's bytes. Also the Markdown
// bodies of the note templates and the date text they use.

#include "app_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>

#include <functional>

namespace tavik {

enum class EdicionDoc {
    enLaApp,        // opened in the app's own text editor
    appDelSistema,  // opened with the system's default application
};

// What a generator gives: the file's bytes, or the message to show when it cannot make them.
struct TAVIK_APP_EXPORT DocGenerado {
    QByteArray bytes;
    QString error;

    bool ok() const { return error.isEmpty(); }
    static DocGenerado listo(QByteArray bytes) { return {std::move(bytes), QString()}; }
    static DocGenerado fallo(QString message) { return {QByteArray(), std::move(message)}; }
};

struct TAVIK_APP_EXPORT PlantillaDoc {
    // titulo: the trimmed name the owner typed; creado: local time when the owner confirmed it.
    using Generador = std::function<DocGenerado(const QString &titulo, const QDateTime &creado)>;

    QString id;
    QString titulo;          // menu title; also the file name the name dialog proposes
    QString subtitulo;       // one line under the title
    QString icon;            // Material Symbols ligature ("_outlined": the unfilled style)
    QRgb color = 0;          // ARGB accent of the row
    QString extension;       // without the dot
    QString carpeta;         // workspace subfolder that receives the file
    EdicionDoc edicion = EdicionDoc::enLaApp;
    bool requiereModeloImagen = false;  // the content comes from the image service
    Generador generar;
};

// The twelve templates in menu order.
TAVIK_APP_EXPORT const QList<PlantillaDoc> &kPlantillas();
// The template with that id, nullptr when there is none.
TAVIK_APP_EXPORT const PlantillaDoc *plantillaPorId(const QString &id);

// The image template's generator answers this: the image comes from the image service.
TAVIK_APP_EXPORT QString mensajeImagenSinPlantilla();
// When an Office or PDF writer fails (out of memory).
TAVIK_APP_EXPORT QString mensajeDocumentoFallido();

// "5 de marzo de 2025": day and year without leading zeros, month in Spanish, lower case.
TAVIK_APP_EXPORT QString _fecha(const QDateTime &t);
// "Creado por Tavik el " followed by the date.
TAVIK_APP_EXPORT QString _creditoPlantilla(const QDateTime &t);

// The Markdown bodies; every line ends with a line feed. The title goes in unchanged.
TAVIK_APP_EXPORT QString _idea(const QString &titulo, const QDateTime &t);
TAVIK_APP_EXPORT QString _reunion(const QString &titulo, const QDateTime &t);
TAVIK_APP_EXPORT QString _tareas(const QString &titulo, const QDateTime &t);
TAVIK_APP_EXPORT QString _bitacora(const QString &titulo, const QDateTime &t);

}  // namespace tavik

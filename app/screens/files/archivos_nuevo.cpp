// How files arrive in the Files screen: the "Nuevo" menu and its create flow (a name, then the
// generated content, the exclusive create, then open), and "Traer archivos".

#include "screens/files/archivos_view.h"

#include "app_context.h"
#include "screens/files/archivos_dialogos.h"
#include "screens/files/archivos_menu.h"
#include "services/workspace/imagen_service.h"
#include "services/workspace/workspace_service.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"

#include <QFileInfo>
#include <QPointer>

namespace tavik {

QWidget *ArchivosView::abrirMenuNuevo(const QPoint &globalPos)
{
    auto *menu = new MenuEmergente(this, QStringLiteral("Nuevo"));
    QPointer<ArchivosView> self(this);
    for (const PlantillaDoc &pl : kPlantillas()) {
        const bool img = pl.requiereModeloImagen;
        // The entry keeps only the id and looks the template up again when chosen, so its callback
        // holds no reference into the list walked here. An id no longer found does nothing.
        const QString id = pl.id;
        menu->addItem(pl.icon, QColor::fromRgba(pl.color), pl.titulo, tavik::color(ColorRole::TextPrimary),
                      img ? QStringLiteral("Requiere un modelo de imagen") : pl.subtitulo,
                      img ? tavik::color(ColorRole::Warning) : tavik::color(ColorRole::TextMuted), [self, id] {
                          if (!self)
                              return;
                          if (const PlantillaDoc *p = plantillaPorId(id))
                              self->crear(*p);
                      });
        // The separators hang on these two ids, so moving or renaming those templates moves or
        // drops the dividing lines.
        if (pl.id == QLatin1String("txt") || pl.id == QLatin1String("csv"))
            menu->addSeparator();
    }
    menu->popupAt(globalPos);
    return menu;
}
// Runs as a chain of callbacks, each started by the answer before it. A plain template goes from
// name to content to file; an image template first checks for a model and asks for a description,
// then joins the same path at the name.
void ArchivosView::crear(const PlantillaDoc &plantilla)
{
    if (!_ws)
        return;
    // Copied because the callbacks run after this call has returned, when the caller's reference
    // may no longer hold.
    const PlantillaDoc pl = plantilla;
    // Step 2 onwards: the name, the content, the exclusive create, then open.
    auto pedirNombre = [this, pl](const QString &descripcion) {
        auto *d = PedirTextoDialog::open(this, QStringLiteral("Nombre del archivo"), pl.titulo,
                                         QStringLiteral("Nuevo: ") + pl.titulo);
        // An invalid answer or a blank name ends the flow without a notice. The view is the
        // connection's context, so a dialog closing after the view is destroyed calls nothing.
        connect(d, &DialogoArchivos::closed, this, [this, pl, descripcion](const QVariant &answer) {
            if (!answer.isValid() || answer.toString().trimmed().isEmpty() || !_ws)
                return;
            const QString nombre = answer.toString();
            // The cleaned name is used only for the file; the generator below gets the name as
            // typed, merely trimmed.
            const QString archivo = _limpiar(nombre) + QLatin1Char('.') + pl.extension;
            // The folder being shown wins; at the root, where _carpeta is empty, the template's
            // own folder is used.
            const QString carpeta = _carpeta.isEmpty() ? pl.carpeta : _carpeta;
            auto escribir = [this, pl, archivo, carpeta](const QByteArray &bytes) {
                _ws->crearArchivo(carpeta, archivo, bytes, this, [this, pl](const QString &ruta, const QString &error) {
                    if (!error.isEmpty()) {
                        aviso(error, true);
                        return;
                    }
                    // A document edited in the app goes straight to the editor, without the
                    // "Creado" notice; the others are opened through the workspace service and
                    // announced.
                    if (pl.edicion == EdicionDoc::enLaApp) {
                        editar(ruta);
                        return;
                    }
                    _ws->abrir(ruta, this, {});
                    aviso(QStringLiteral("Creado: ") + QFileInfo(ruta).fileName());
                });
            };
            if (pl.requiereModeloImagen) {
                if (!_ctx.imagen) {
                    aviso(ImageGenService::mensajeSinModelo(), true);
                    return;
                }
                // Nothing is written until the image has arrived, so a failed generation leaves no
                // file behind.
                _ctx.imagen->generar(descripcion, this, [this, escribir](const ImagenResultado &r) {
                    if (!r.ok()) {
                        aviso(r.estado == ImagenResultado::Estado::sinModelo ? ImageGenService::mensajeSinModelo()
                                                                             : r.mensaje,
                              true);
                        return;
                    }
                    escribir(r.bytes);
                });
                return;
            }
            // A template without a generator becomes a failed result, so both cases leave through
            // the same error check.
            const DocGenerado doc = pl.generar ? pl.generar(nombre.trimmed(), Clock::current().now().toLocalTime())
                                               : DocGenerado::fallo(mensajeDocumentoFallido());
            if (!doc.ok()) {
                aviso(doc.error, true);
                return;
            }
            escribir(doc.bytes);
        });
    };
    if (!pl.requiereModeloImagen) {
        pedirNombre(QString());
        return;
    }
    if (!_ctx.imagen) {
        aviso(ImageGenService::mensajeSinModelo(), true);
        return;
    }
    // This answer may be out of date by the time the name is given, which is why generar's result
    // is checked for a missing model again.
    _ctx.imagen->disponible(this, [this, pedirNombre](bool si) {
        if (!si) {
            aviso(ImageGenService::mensajeSinModelo(), true);
            return;
        }
        auto *d = PedirTextoDialog::open(this, QStringLiteral("Qué quieres que dibuje Tavik"), QString(),
                                         QStringLiteral("Describir la imagen"), 3);
        connect(d, &DialogoArchivos::closed, this, [pedirNombre](const QVariant &answer) {
            if (!answer.isValid() || answer.toString().trimmed().isEmpty())
                return;
            pedirNombre(answer.toString());
        });
    });
}

void ArchivosView::traer()
{
    if (!_ws)
        return;
    // Only the outcome is reported here; the rows are refreshed when the service signals cambiado.
    _ws->importar(this, [this](const QStringList &rutas, const QString &error) {
        if (!error.isEmpty()) {
            aviso(error, true);
            return;
        }
        aviso(textoTraidos(rutas.size()));
    });
}

}  // namespace tavik

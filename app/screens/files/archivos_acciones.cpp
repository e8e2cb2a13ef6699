// The row menu of the Files screen and what its entries do.

#include "screens/files/archivos_view.h"

#include "app_context.h"
#include "screens/files/archivos_dialogos.h"
#include "screens/files/archivos_menu.h"
#include "services/workspace/workspace_service.h"
#include "theme/tavik_theme.h"
#include "widgets/notice.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace tavik {

// Builds the menu from what menuDe returns for `f`, pops it up at `globalPos` and hands it back to
// the caller. Choosing an entry leads to accion() with that entry's action.
QWidget *ArchivosView::abrirMenu(const WsFile &f, const QPoint &globalPos)
{
    auto *menu = new MenuEmergente(this, f.name());
    const QColor normal = tavik::color(ColorRole::TextSecondary);
    const QColor blanco = tavik::color(ColorRole::TextPrimary);
    const QColor rojo = tavik::color(ColorRole::Error);
    // Becomes null when the view is destroyed, so an entry triggered after that does nothing
    // instead of calling into a dead view.
    QPointer<ArchivosView> self(this);
    for (const ItemMenuArchivo &item : menuDe(f, dentro(f))) {
        if (item.separadorAntes)
            menu->addSeparator();
        const AccionArchivo a = item.accion;
        // Each entry captures its own copy of `f`, so it does not depend on the caller's reference
        // staying valid.
        menu->addItem(item.icono, item.peligro ? rojo : normal, item.etiqueta, item.peligro ? rojo : blanco, QString(),
                      QColor(), [self, a, f] {
                          if (self)
                              self->accion(a, f);
                      });
    }
    menu->popupAt(globalPos);
    return menu;
}
// Carries out one menu entry. Without a workspace service nothing happens, not even copying the
// path. The cases that open a dialog return at once; their work is done in the handler of the
// dialog's closed signal.
void ArchivosView::accion(AccionArchivo a, const WsFile &f)
{
    if (!_ws)
        return;
    QPointer<ArchivosView> self(this);
    switch (a) {
    case AccionArchivo::abrir:
        // Both conditions are needed for the built-in editor: an editable file outside the
        // workspace still goes to the service's abrir.
        if (f.editableEnLaApp() && f.insideWorkspace)
            editar(f.path);
        else
            _ws->abrir(f.path, this, {});
        return;
    case AccionArchivo::revelar:
        _ws->revelar(f.path, this, {});
        return;
    case AccionArchivo::copiarRuta:
        QGuiApplication::clipboard()->setText(f.path);
        aviso(QStringLiteral("Ruta copiada."));
        return;
    case AccionArchivo::correo: {
        auto *d = CorreoDialog::open(this, _ctx.mail, f);
        // With the view as context object, Qt drops the connection when the view is destroyed, so
        // the handler never runs on a dangling `this`. A valid answer is the text of the notice;
        // an invalid one shows nothing.
        connect(d, &DialogoArchivos::closed, this, [this](const QVariant &answer) {
            if (answer.isValid())
                Notice::postWidth(this, answer.toString(), NoticeKind::Dark, Notice::kWidthCorreo);
        });
        return;
    }
    case AccionArchivo::renombrar: {
        auto *d = PedirTextoDialog::open(this, QStringLiteral("Nombre"), f.name(), QStringLiteral("Renombrar"));
        connect(d, &DialogoArchivos::closed, this, [this, f](const QVariant &answer) {
            // `_ws` is tested again because the dialog may close long after the check at the top
            // of accion(). An invalid answer or a name of blanks leaves the file as it is.
            if (!answer.isValid() || answer.toString().trimmed().isEmpty() || !_ws)
                return;
            // Compared after _limpiar, so an edit that the cleaning undoes counts as no change and
            // starts no rename.
            const QString nuevo = _limpiar(answer.toString());
            if (nuevo == f.name())
                return;  // the same name: nothing to do
            _ws->renombrar(f.path, nuevo, this, [this](const QString &, const QString &error) {
                if (!error.isEmpty())
                    aviso(error, true);
            });
        });
        return;
    }
    case AccionArchivo::borrar: {
        auto *d = ConfirmarPapeleraDialog::open(this, f.name());
        connect(d, &DialogoArchivos::closed, this, [this, f](const QVariant &answer) {
            // The answer must be both valid and true; a dialog closed without an answer deletes
            // nothing.
            if (!(answer.isValid() && answer.toBool()) || !_ws)
                return;
            // `f` is captured by value through both lambdas, so its name is still at hand for the
            // notice once the service reports back.
            _ws->borrar(f.path, this, [this, f](const QString &error) {
                if (error.isEmpty())
                    aviso(f.name() + QStringLiteral(" está en la Papelera."));
                else
                    aviso(error, true);
            });
        });
        return;
    }
    }
}

// Runs in three steps, each started by the callback of the one before: read the file, edit its
// text in a dialog, save the answer. A failed read ends it before any dialog opens.
void ArchivosView::editar(const QString &path)
{
    if (!_ws)
        return;
    _ws->leerParaEditar(path, this, [this, path](const TextoArchivo &archivo, const QString &error) {
        if (!error.isEmpty()) {
            aviso(QStringLiteral("No se pudo leer: ") + error, true);
            return;
        }
        auto *d = EditorDialog::open(this, QFileInfo(path).fileName(), archivo.texto());
        // `archivo`, as it was read, is kept until the save, since guardarEditado needs it beside
        // the new text.
        connect(d, &DialogoArchivos::closed, this, [this, path, archivo](const QVariant &answer) {
            if (!answer.isValid() || !_ws)
                return;
            // Only what was edited changes: the rest of the file keeps its bytes.
            _ws->guardarEditado(path, archivo, answer.toString(), this, [this](const QString &, const QString &error) {
                if (error.isEmpty())
                    aviso(QStringLiteral("Guardado."));
                else
                    aviso(error, true);
            });
        });
    });
}

}  // namespace tavik

#pragma once

// The delete-choice panel: the items the robot offers to delete, with check boxes, "Borrar N"
// for the ticked ones and "Borrar todos (N)" for every live one. Deletion goes through the
// controller's borrarElegidos; deleted rows stay, marked "Borrado"; when nothing is left the
// panel closes itself 900 ms after the last successful deletion (unless a new list arrived
// meanwhile). A new list while the panel stays clears the ticks and keeps the deleted marks of
// the ids still listed, so "Borrar" never deletes an id of an older list. It fills the 560 by
// 460 floating window. Escape closes it.
//
// The rows are a painted list over a model, so an order with thousands of options builds and
// scrolls in time linear in their number. The list is one stop of the keyboard: the arrows move
// between rows and Space ticks the current one. Assistive technology sees each row as a list
// item named after its label, checked while ticked or deleted; its "Toggle" action ticks it.

#include "app_export.h"
#include "app_context.h"
#include "screens/panels/organizar_comun.h"
#include "services/panels/panel_controller.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QAbstractItemView;

namespace tavik {

class GoldButton;
class IconButton;
class StyledLabel;
namespace panel_borrar_detalle {
class Lista;
class Modelo;
}

namespace panel_borrar_vista {
TAVIK_APP_EXPORT QString titulo(const QString &etiqueta);
TAVIK_APP_EXPORT QString botonBorrar(int elegidos);
TAVIK_APP_EXPORT QString botonTodos(int vivas);
TAVIK_APP_EXPORT QString icono(const QString &dom);
}  // namespace panel_borrar_vista

class TAVIK_APP_EXPORT PanelBorrar : public organizar_comun::PanelFlotante {
    Q_OBJECT
public:
    PanelBorrar(AppContext &context, const QString &etiqueta, const QList<OpcionBorrar> &opciones,
                QWidget *parent = nullptr);

    // A new list while the panel stays.
    void setDatos(const QString &etiqueta, const QList<OpcionBorrar> &opciones);

    const QStringList &elegidos() const { return m_elegidos; }
    const QSet<QString> &borrados() const { return m_borrados; }
    bool borrando() const { return m_borrando; }
    const QString &error() const { return m_error; }
    QStringList vivas() const;

    void alternar(const QString &id);
    void borrarElegidos();
    void borrarTodos();

    // How long the panel waits before closing itself once nothing is left (900 ms).
    static void setCierreMs(int ms);

    // For tests and the gallery.
    QString tituloMostrado() const;
    QString errorMostrado() const;
    QAbstractItemView *lista() const;
    int filas() const;
    // Where row `i` is drawn, in the list's viewport.
    QRect rectDeFila(int i) const;
    bool filaBorrada(int i) const;
    bool filaMarcada(int i) const;
    QString iconoDeFila(int i) const;
    QAbstractButton *botonBorrar() const;
    QAbstractButton *botonTodos() const;
    QAbstractButton *botonCerrar() const;

signals:
    // A deletion ended ("" on success).
    void borrado(const QString &error);

private:
    friend class panel_borrar_detalle::Modelo;

    void borrar(const QStringList &ids);
    // Ticks or clears one id (nothing for a deleted one).
    void marcar(const QString &id, bool elegida);
    // The list's selection changed from outside the panel (keys, assistive technology).
    void seleccionCambiada(const QList<int> &elegidas, const QList<int> &soltadas);
    // Every row, the selection and the buttons from the state.
    void refrescar();
    // The rows of one id and the buttons.
    void refrescarId(const QString &id);
    void refrescarBotones();
    void seleccionar(const QList<int> &filas, bool elegidas);
    int cuantasVivas() const;  // vivas().size()
    bool elegida(int fila) const;
    bool borrada(int fila) const;

    QString m_etiqueta;
    QList<OpcionBorrar> m_opciones;
    QHash<QString, QList<int>> m_filasDeId;  // the rows showing each id
    QStringList m_elegidos;                  // in the order they were ticked
    QSet<QString> m_elegidosSet;
    QSet<QString> m_borrados;
    bool m_borrando = false;
    QString m_error;
    int m_lista = 0;  // counts the lists shown, so a late close spares a newer list
    bool m_sincronizando = false;  // the panel itself is setting the list's selection

    StyledLabel *m_titulo = nullptr;
    IconButton *m_cerrar = nullptr;
    panel_borrar_detalle::Modelo *m_modelo = nullptr;
    panel_borrar_detalle::Lista *m_vista = nullptr;
    StyledLabel *m_errorLabel = nullptr;
    GoldButton *m_borrar = nullptr;
    organizar_comun::BotonContorno *m_todos = nullptr;
};

}  // namespace tavik

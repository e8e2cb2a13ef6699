#pragma once

// The delete-choice panel: the items the robot offers to delete, with check boxes, "Borrar N"
// for the ticked ones and "Borrar todos (N)" for every live one. Deletion goes through the
// controller's borrarElegidos; deleted rows stay, marked "Borrado"; when nothing is left the
// panel closes itself 900 ms after the last successful deletion (unless a new list arrived
// meanwhile). A new list while the panel stays clears the ticks and keeps the deleted marks of
// the ids still listed, so "Borrar" never deletes an id of an older list. It fills the 560 by
// 460 floating window. Escape closes it.

#include "app_export.h"
#include "app_context.h"
#include "screens/panels/organizar_comun.h"
#include "services/panels/panel_controller.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace tavik {

class GoldButton;
class IconButton;
class StyledLabel;
namespace panel_borrar_detalle {
class Fila;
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
    QList<QWidget *> filas() const;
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
    void borrar(const QStringList &ids);
    void reconstruirFilas();
    void refrescar();

    QString m_etiqueta;
    QList<OpcionBorrar> m_opciones;
    QStringList m_elegidos;
    QSet<QString> m_borrados;
    bool m_borrando = false;
    QString m_error;
    int m_lista = 0;  // counts the lists shown, so a late close spares a newer list

    StyledLabel *m_titulo = nullptr;
    IconButton *m_cerrar = nullptr;
    QWidget *m_contenido = nullptr;
    QVBoxLayout *m_filasLayout = nullptr;
    QList<panel_borrar_detalle::Fila *> m_filas;
    StyledLabel *m_errorLabel = nullptr;
    GoldButton *m_borrar = nullptr;
    organizar_comun::BotonContorno *m_todos = nullptr;
};

}  // namespace tavik

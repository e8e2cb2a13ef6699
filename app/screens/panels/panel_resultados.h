#pragma once

// The results panel: the entries a find or open order found, one selected, with "Abrir" and
// "Abrir carpeta". It fills the 560 by 430 floating window while the panel controller shows the
// results panel. Opening and revealing go through the host channel ("openPath", "reveal").
//
// Keys: Up/Down move the selection, Return opens the selected entry, Escape closes the panel.
// A new list from the controller while the panel stays replaces the entries and keeps the
// selection (back to the first row when it falls outside) and the marks.
//
// The rows are a painted list over a model, so a search with thousands of hits builds and
// scrolls in time that depends on the rows in sight, not on their number. Assistive technology
// sees each row as a list item named after the entry, described by its folder (and "Abierto"
// once opened), selected while it is the panel's selection.

#include "app_export.h"
#include "app_context.h"
#include "screens/panels/organizar_comun.h"
#include "services/workspace/ws_file.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QAbstractItemView;

namespace tavik {

class GoldButton;
class IconButton;
class StyledLabel;

namespace panel_resultados_detalle {
class Lista;
class Modelo;
}  // namespace panel_resultados_detalle

class TAVIK_APP_EXPORT PanelResultados : public organizar_comun::PanelFlotante {
    Q_OBJECT
public:
    PanelResultados(AppContext &context, const QList<WsFile> &resultados, const QString &consulta,
                    QWidget *parent = nullptr);

    // Replaces the entries and the words; the selection and the marks carry over.
    void setDatos(const QList<WsFile> &resultados, const QString &consulta);

    const QList<WsFile> &resultados() const { return m_resultados; }
    const QString &consulta() const { return m_consulta; }
    int seleccion() const { return m_seleccion; }
    const QSet<QString> &abiertos() const { return m_abiertos; }

    void seleccionar(int indice);
    // Opens the selected entry; the row gets its check mark once the host has answered.
    void abrir();
    // Shows the selected entry in the file manager.
    void abrirCarpeta();

    // For tests and the gallery.
    QString tituloMostrado() const;
    QString subtituloMostrado() const;
    QAbstractItemView *lista() const;
    int filas() const;
    // Where row `i` is drawn, in the list's viewport.
    QRect rectDeFila(int i) const;
    // What row `i` shows: the gold tint, the check mark, the "fuera de Tavik" pill.
    bool filaSeleccionada(int i) const;
    bool filaMarcada(int i) const;
    bool filaConPill(int i) const;
    QAbstractButton *botonAbrir() const;
    QAbstractButton *botonAbrirCarpeta() const;
    QAbstractButton *botonCerrar() const;

signals:
    // The host answered an open or reveal of this path (whatever it answered).
    void ejecutado(const QString &metodo, const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class panel_resultados_detalle::Modelo;

    // Every row's state and the list's selection from the panel's.
    void refrescarFilas();
    void ejecutar(const QString &metodo, const QString &path, bool marcar);

    QList<WsFile> m_resultados;
    QString m_consulta;
    int m_seleccion = 0;
    QSet<QString> m_abiertos;
    bool m_sincronizando = false;  // the panel itself is setting the list's selection

    StyledLabel *m_titulo = nullptr;
    StyledLabel *m_subtitulo = nullptr;
    IconButton *m_cerrar = nullptr;
    panel_resultados_detalle::Modelo *m_modelo = nullptr;
    panel_resultados_detalle::Lista *m_vista = nullptr;
    GoldButton *m_abrir = nullptr;
    organizar_comun::BotonContorno *m_abrirCarpeta = nullptr;
};

}  // namespace tavik

#pragma once

// The floating-panel mode of the main window: which panel is wanted and the data it shows.
// The root view watches changed() and shows only the wanted panel while tipo() is not ninguno.

#include "app_export.h"
#include "services/workspace/ws_file.h"
#include "utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tavik {

enum class PanelTipo { ninguno, resultados, ordenar, confirmar, borrar };

// One item the robot offers to delete.
struct TAVIK_APP_EXPORT OpcionBorrar {
    QString id;
    QString dom;
    QString label;
    QString cuando;

    static OpcionBorrar fromJson(const Json &map);
    friend bool operator==(const OpcionBorrar &, const OpcionBorrar &) = default;
};

class TAVIK_APP_EXPORT PanelController : public QObject {
    Q_OBJECT
public:
    explicit PanelController(QObject *parent = nullptr);

    PanelTipo tipo() const { return m_tipo; }
    const QList<WsFile> &resultados() const { return m_resultados; }
    const QString &consulta() const { return m_consulta; }
    const QList<OpcionBorrar> &opciones() const { return m_opciones; }
    const QString &etiqueta() const { return m_etiqueta; }

    void mostrarResultados(const QList<WsFile> &lista, const QString &consulta);
    void mostrarOrden();
    void pedirPermiso();
    void mostrarBorrar(const QString &etiqueta, const QList<OpcionBorrar> &opciones);
    void cerrar();

signals:
    void changed();

private:
    void abrir(PanelTipo tipo);

    PanelTipo m_tipo = PanelTipo::ninguno;
    QList<WsFile> m_resultados;
    QString m_consulta;
    QList<OpcionBorrar> m_opciones;
    QString m_etiqueta;
};

}  // namespace tavik

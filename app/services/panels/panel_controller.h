#pragma once

// The floating-panel mode of the main window: which panel is wanted and the data it shows.
// The root view watches changed() and shows only the wanted panel while tipo() is not ninguno.
//
// Opening a panel turns the one main window into a small fixed window without title bar,
// floating at the top centre of the display under the pointer; closing gives the window back
// its saved frame and visibility. The window steps run one at a time, each on a later turn of
// the event loop, in the order they were asked for: a close that arrives while an open is still
// adjusting the window runs after it, so the window never stays frameless or off its frame.
// Any close of the window itself (Alt+F4, its close button) leaves panel mode the same way, so
// the window never comes back later as a frameless panel.

#include "app_export.h"
#include "engine/window_manager.h"
#include "services/workspace/ws_file.h"
#include "utils/json_fwd.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace tavik {

class Sonido;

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
    ~PanelController() override;

    // The main window's manager (the host's). Without one the mode still changes and no window
    // step runs. A close request of its window calls cerrar().
    void setWindowManager(engine::WindowManager *windowManager);
    engine::WindowManager *windowManager() const { return m_window; }

    PanelTipo tipo() const { return m_tipo; }
    const QList<WsFile> &resultados() const { return m_resultados; }
    const QString &consulta() const { return m_consulta; }
    const QList<OpcionBorrar> &opciones() const { return m_opciones; }
    const QString &etiqueta() const { return m_etiqueta; }
    const std::optional<QRect> &marcoGuardado() const { return m_marcoGuardado; }
    bool estabaVisible() const { return m_estabaVisible; }
    // Window steps still waiting to run.
    bool ajustando() const { return !m_pasos.empty(); }

    // Stores the entries and the search words, then opens the results panel.
    void mostrarResultados(const QList<WsFile> &lista, const QString &consulta);
    // Opens the panel of a finished tidying run.
    void mostrarOrden();
    // Opens the panel that asks to confirm a tidying run.
    void pedirPermiso();
    // Stores the title and the items, then opens the delete-choice panel.
    void mostrarBorrar(const QString &etiqueta, const QList<OpcionBorrar> &opciones);
    // Leaves panel mode and gives the window back; nothing when no panel shows.
    void cerrar();

    // Plays the panel sound once, without waiting; failures are ignored.
    static void sonar();
    // The sound facility sonar() uses (not owned; must outlive its use). Null goes back to this
    // system's own form.
    static void setSonido(Sonido *sonido);

    // The fixed window size of a panel kind.
    static QSize tamano(PanelTipo tipo);
    // Top-left corner of a window of `ventana` size at the top centre of `visible`.
    static QPoint colocacion(const QRect &visible, const QSize &ventana);

signals:
    void changed();
    // Every window step asked for so far has run (or its sequence ended on a failure).
    void ventanaAjustada();

private:
    // One window step; false ends the rest of its sequence.
    struct Paso {
        int secuencia;
        std::function<bool(engine::WindowManager &)> accion;
    };

    void abrir(PanelTipo tipo);
    void encolar(const QList<std::function<bool(engine::WindowManager &)>> &pasos);
    void programar();
    void siguientePaso();

    PanelTipo m_tipo = PanelTipo::ninguno;
    QList<WsFile> m_resultados;
    QString m_consulta;
    QList<OpcionBorrar> m_opciones;
    QString m_etiqueta;
    std::optional<QRect> m_marcoGuardado;
    bool m_estabaVisible = true;

    QPointer<engine::WindowManager> m_window;
    std::deque<Paso> m_pasos;
    int m_secuencias = 0;
    bool m_programado = false;
};

}  // namespace tavik

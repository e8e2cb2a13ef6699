#pragma once

// The macOS privacy permissions the orders need: probed without asking, asked when the owner
// chooses, remembered. mostrar() tells the root view to show the permissions screen.
//
// Probes go through the workspace channel ("accesibilidad", "automatizacionEstado",
// "appCorriendo"); the privacy database, scripts and System Settings through the system's
// PermisosSistema. "permisosDados" remembers the permissions seen granted, so that a grant that
// is later taken away counts as refused and brings the screen back.

#include "app_export.h"
#include "services/workspace/workspace_canal.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavik {

class Preferences;
class PermisosSistema;
class ProcessRunner;

enum class PermisoId { carpetas, accesibilidad, automatizacion, reproductor };
enum class PermisoEstado { pendiente, concedido, denegado };

// The stored name of a permission ("carpetas", ...).
TAVIK_APP_EXPORT QString nombrePermiso(PermisoId id);
TAVIK_APP_EXPORT QList<PermisoId> todosLosPermisos();

struct TAVIK_APP_EXPORT PermisoInfo {
    PermisoId id = PermisoId::carpetas;
    QString titulo;
    QString descripcion;
    PermisoEstado estado = PermisoEstado::pendiente;

    PermisoInfo con(PermisoEstado otro) const;
    // The record of a permission as it stands at creation (pendiente).
    static PermisoInfo inicial(PermisoId id);
    friend bool operator==(const PermisoInfo &, const PermisoInfo &) = default;
};

// The rules of the check, with no I/O: each takes what the probes answered and the remembered
// list of granted permissions.
namespace reglas_permisos {
inline constexpr qint64 kConcedido = 0;
inline constexpr qint64 kDenegado = -1743;
inline constexpr qint64 kNoCorre = -600;
inline constexpr qint64 kPreguntaria = -1744;

// The state of an automation status `s` for the remembered name `nombre`.
TAVIK_APP_EXPORT PermisoEstado porEstado(qint64 s, const QString &nombre, const QStringList &dados);
// The accessibility state from the probe.
TAVIK_APP_EXPORT PermisoEstado accesibilidad(bool confiable, const QStringList &dados);
// The player state from the statuses of Spotify and Music, in that order.
TAVIK_APP_EXPORT PermisoEstado reproductor(const QList<qint64> &estados, const QStringList &dados);
// Whether a permission that had been granted was taken away.
TAVIK_APP_EXPORT bool seQuito(bool confiable, qint64 sistemaEvents, const QStringList &dados);
// The new remembered list: `previa` (in order, without repeats) and then the granted ones it lacks.
TAVIK_APP_EXPORT QStringList dados(const QStringList &previa, const QMap<PermisoId, PermisoInfo> &permisos);
// Whether some permission is granted now whose name is not remembered.
TAVIK_APP_EXPORT bool hayNuevos(const QStringList &dados, const QMap<PermisoId, PermisoInfo> &permisos);
// The result of a script: exit status and, with `esperaTrue`, its output.
TAVIK_APP_EXPORT PermisoEstado deScript(bool arranco, int exitCode, const QByteArray &salida, bool esperaTrue);
// The System Settings address of a permission's pane (Full Disk Access without one).
TAVIK_APP_EXPORT QString direccionAjustes(std::optional<PermisoId> id);
}  // namespace reglas_permisos

class TAVIK_APP_EXPORT PermisosService : public QObject {
    Q_OBJECT
public:
    static const QString kMensajeReproductor;
    static const QString kMensajeAccesibilidad;

    // Without a channel every probe reads as its default; without a system facility this
    // system's own form is used.
    explicit PermisosService(Preferences *prefs, QObject *parent = nullptr);
    PermisosService(Preferences *prefs, const CanalWorkspace &canal, PermisosSistema *sistema,
                    QObject *parent = nullptr);
    ~PermisosService() override;

    void setCanal(const CanalWorkspace &canal) { m_canal = canal; }

    // Reads the stored state, then checks; the screen shows until it has been completed once.
    void init();
    // Checks the four permissions without asking, unless a check runs. `done` (optional) runs
    // when this check ended (not for a call that returned at once).
    void revisar(std::function<void()> done = {});
    // Asks for one permission; `done` gets a message for the owner, or nothing.
    void pedirUno(PermisoId id, std::function<void(std::optional<QString>)> done = {});
    // Asks for all four in order and completes the permissions screen.
    void pedirTodos(std::function<void()> done = {});
    // Completes the permissions screen without asking.
    void saltar();
    // Opens the System Settings pane of a permission (Full Disk Access without one).
    void abrirAjustes(std::optional<PermisoId> id = std::nullopt, std::function<void()> done = {});

    bool mostrar() const { return m_mostrar; }
    bool ocupado() const { return m_ocupado; }
    bool revisando() const { return m_revisando; }
    const std::optional<QDateTime> &revisadoEn() const { return m_revisadoEn; }
    const QMap<PermisoId, PermisoInfo> &permisos() const { return m_permisos; }
    QList<PermisoInfo> items() const { return m_permisos.values(); }
    PermisoEstado estado(PermisoId id) const { return m_permisos.value(id).estado; }

signals:
    void changed();

private:
    using Estado = std::function<void(PermisoEstado)>;

    QStringList dadosGuardados() const;
    void guardarDados(const std::optional<QStringList> &previa);
    void marcar(PermisoId id, PermisoEstado estado);

    // Probes and asks; each answers once, on a later turn.
    void probarAccesibilidad(bool pedir, std::function<void(bool)> done);
    void estadoAutomatizacion(const QString &bundle, std::function<void(qint64)> done);
    void appCorriendo(const QString &bundle, std::function<void(bool)> done);
    void osa(const QString &script, bool esperaTrue, Estado done);
    PermisoEstado estadoCarpetas(const QStringList &dados) const;
    void estadoReproductor(const QStringList &dados, Estado done);
    void pedir(PermisoId id, Estado done);
    void pedirCarpetas(Estado done);
    void pedirReproductor(Estado done);
    void pedirSiguiente(int indice, std::function<void()> done);

    Preferences *m_prefs;
    CanalWorkspace m_canal;
    std::unique_ptr<ProcessRunner> m_propioRunner;
    std::unique_ptr<PermisosSistema> m_propioSistema;
    PermisosSistema *m_sistema;

    QMap<PermisoId, PermisoInfo> m_permisos;
    bool m_ocupado = false;
    bool m_mostrar = true;
    bool m_revisando = false;
    std::optional<QDateTime> m_revisadoEn;
};

}  // namespace tavik

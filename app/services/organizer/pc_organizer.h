#pragma once

// Tidies one folder: the loose files at its top level go into category folders inside it
// ("Documentos", "Imágenes", "Comprimidos"...), every move is recorded in the manifest
// ".tavik-orden.json" of that folder, and an undo puts everything back.
//
// The file work runs on a worker thread; the answers come back on the object's thread. Moves
// never replace an existing file (the next free name is taken, and the rename itself refuses to
// replace). The manifest is written atomically (a link planted at its name is replaced, never
// written through), with the planned moves and marked as in progress, before the first file
// moves, so a run cut short (even by a killed process) can still be undone; it is written again
// with the moves actually made when the run ends. The next run of a folder whose last run was
// cut short carries that run's moves that were made into its own, so one undo puts back the
// files of both; a finished run's manifest is replaced by the next run's. An undo only accepts
// moves whose origin lies directly in the tidied folder and whose destination lies directly in
// one of its category folders (never through a link, never with ".."), and does nothing while a
// run or another undo is in progress. A manifest that cannot be read as one (a link at its name
// included) changes nothing.

#include "app_export.h"
#include "services/orders/pc_resultado.h"
#include "utils/json_fwd.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace tavik {

class WorkspaceService;

struct TAVIK_APP_EXPORT OrgMovimiento {
    QString origen;
    QString destino;
    QString monton;

    Json toJson() const;
    // One move read back; none unless a map with non-empty "origen" and "destino".
    static std::optional<OrgMovimiento> desde(const Json &valor);
    friend bool operator==(const OrgMovimiento &, const OrgMovimiento &) = default;
};

class TAVIK_APP_EXPORT PcOrganizer : public QObject {
    Q_OBJECT
public:
    static inline const QString kManifiesto = QStringLiteral(".tavik-orden.json");
    // Files changed less than this before a run stay where they are.
    static constexpr qint64 kRecienteMs = 60000;
    // How long the machine search may take.
    static constexpr int kBusquedaMs = 6000;

    // `workspace` (not owned, may be null) searches the machine for a folder by name.
    explicit PcOrganizer(WorkspaceService *workspace = nullptr, QObject *parent = nullptr);
    ~PcOrganizer() override;

    const QList<OrgMovimiento> &movimientos() const { return m_movimientos; }
    const QString &carpeta() const { return m_carpeta; }
    bool ocupado() const { return m_ocupado; }
    bool deshaciendo() const { return m_deshaciendo; }
    // Moves per category folder, in order of first appearance.
    QList<QPair<QString, int>> resumen() const;

    // The robot's "ordenar". `done` runs once, on a later turn, only while `context` lives.
    void ordenar(const QString &carpeta, QObject *context, std::function<void(const PcResultado &)> done);
    // Tidies the folder that waits for confirmation; answers the number of moves (0 when
    // nothing waits or a run is in progress).
    void ordenarConfirmado(QObject *context = nullptr, std::function<void(int)> done = {});
    // Puts the last run's moves back (from the manifest when none are in memory); answers how
    // many files went back.
    void deshacer(QObject *context = nullptr, std::function<void(int)> done = {});

    // Opens the tidied panel; called without waiting.
    std::function<void()> mostrarOrden;
    // Opens the confirm panel; called without waiting.
    std::function<void()> pedirPermiso;

    // --- The file work, synchronous, for the worker and for tests ---
    // The category folder of an extension (without dot, any case).
    static QString montonDe(const QString &extension);
    // Lower-case, accents folded, trimmed.
    static QString plano(const QString &texto);
    // A destination that nothing occupies (see the class comment).
    static QString libre(const QString &ruta);
    // One run over `ruta` with the time of the run `ahoraMs`; nullopt when it cannot be listed.
    // The moves include those carried from a run of the folder that was cut short.
    static std::optional<QList<OrgMovimiento>> repartir(const QString &ruta, qint64 ahoraMs);
    // Writes the manifest atomically; false on any error.
    static bool guardarManifiesto(const QString &ruta, const QList<OrgMovimiento> &moves);
    // The manifest's moves; nullopt when there is a manifest that does not read as one, an empty
    // list when there is none.
    static std::optional<QList<OrgMovimiento>> leerManifiesto(const QString &ruta);
    // Puts moves back inside `carpeta`; the count moved. Removes the emptied category folders
    // and, when `borrarManifiesto`, the manifest.
    static int devolver(const QString &carpeta, const QList<OrgMovimiento> &moves, bool borrarManifiesto);
    // Renames without ever replacing what is at `destino`; false when something is there.
    static bool renombrarSinReemplazar(const QString &origen, const QString &destino);
    // The home folder's standard folder for "descargas" / "escritorio"; "" otherwise.
    static QString rutaDe(const QString &nombre);
    // The first folder named like `nombre` directly in home, Documents, Desktop or Downloads.
    static QString buscarCerca(const QString &nombre);

signals:
    void changed();

private:
    void ordenarRuta(const QString &ruta, std::function<void(const PcResultado &)> done);
    void buscarCarpeta(const QString &nombre, std::function<void(const QString &)> done);
    template<typename R>
    void enHilo(std::function<R()> trabajo, std::function<void(R)> luego);

    WorkspaceService *m_workspace;
    QList<OrgMovimiento> m_movimientos;
    QString m_carpeta;
    bool m_ocupado = false;
    bool m_deshaciendo = false;
    QThreadPool m_pool;
};

}  // namespace tavik

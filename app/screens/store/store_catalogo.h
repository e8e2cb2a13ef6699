#pragma once

// What the integrations store computes, with no widget: the catalogue of eleven entries with
// their installed and active state, the category list, the filter, the grid's columns and the
// card's status text, and the app-wide list of removed entries ("store.quitados").

#include "app_export.h"
#include "theme/tavik_theme.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace tavik {

class Preferences;
class TavikController;
class WorkspaceService;

enum class Plataforma { todos, pc, movil };

struct TAVIK_APP_EXPORT IntegracionDef {
    QString id;
    QString nombre;
    QString categoria;
    QString descripcion;
    QString icono;
    ColorRole color = ColorRole::Gold;
    QStringList palabras;
    bool activa = false;
    bool instalada = true;
    bool premium = false;
    Plataforma plataforma = Plataforma::todos;

    bool operator==(const IntegracionDef &) const = default;
};

// The state the rules of `activa` read, taken from the controller and the workspace service.
struct TAVIK_APP_EXPORT EstadoIntegraciones {
    bool workspacePresente = false;
    bool workspaceListo = false;
    bool workspaceSinError = false;
    bool ancsReady = false;
    QString city;
    QString country;
    QString deviceId;

    static EstadoIntegraciones de(const TavikController *controller, const WorkspaceService *workspace);
};

namespace store {

inline const QString kTodas = QStringLiteral("Todas");
inline const QString kPrecioTodos = QStringLiteral("Todos");
inline const QString kPrecioGratis = QStringLiteral("Gratis");
inline const QString kPrecioPremium = QStringLiteral("Premium");
inline const QString kClaveQuitados = QStringLiteral("store.quitados");

// The eleven entries in grid order, with `instalada` and `activa` worked out.
TAVIK_APP_EXPORT QList<IntegracionDef> integraciones(const EstadoIntegraciones &estado, const QStringList &quitados);
// "Todas" and the distinct categories in order of first appearance.
TAVIK_APP_EXPORT QStringList categorias(const QList<IntegracionDef> &lista);

// The query from the search text: trimmed and lower-cased.
TAVIK_APP_EXPORT QString consulta(const QString &texto);
// Whether an entry passes the category, the query (lower-cased containment, no accent folding)
// and the price filter.
TAVIK_APP_EXPORT bool pasa(const IntegracionDef &e, const QString &categoria, const QString &query,
                           const QString &precio);
TAVIK_APP_EXPORT QList<IntegracionDef> filtrar(const QList<IntegracionDef> &lista, const QString &categoria,
                                               const QString &query, const QString &precio);
// The text shown instead of an empty grid.
TAVIK_APP_EXPORT QString textoVacio(const QString &query, const QString &precio);

// Grid: 3 columns from 1000 logical pixels, else 2; cards 10 apart.
TAVIK_APP_EXPORT int columnas(qreal ancho);
TAVIK_APP_EXPORT qreal anchoCarta(qreal ancho);

// "Por configurar" (installed, not active) or the platform label; and whether it is the former.
TAVIK_APP_EXPORT QString estadoTexto(const IntegracionDef &e);
TAVIK_APP_EXPORT bool porConfigurar(const IntegracionDef &e);
TAVIK_APP_EXPORT QString plataformaIcono(Plataforma p);

}  // namespace store

// The app-wide list of removed entry ids, in insertion order. Loaded from and written under
// "store.quitados"; unknown ids are kept.
class TAVIK_APP_EXPORT Plugins : public QObject {
    Q_OBJECT
public:
    static Plugins &instancia();

    const QStringList &quitados() const { return m_quitados; }
    // Replaces the list with what the preferences hold (missing: empty). No preferences: unchanged.
    void cargar(Preferences *prefs);
    // Installs (takes the id out) or uninstalls (adds it at the end), notifies, then writes.
    void poner(Preferences *prefs, const QString &id, bool instalar);
    // Back to empty (tests).
    void reiniciar();

Q_SIGNALS:
    void cambiado();

private:
    void set(const QStringList &lista);
    QStringList m_quitados;
};

}  // namespace tavik

#pragma once

// The planner screen: a header with the Planner/Agenda tabs and the "Crear" button, the planner
// box (bar, legend, then the time line of a day or a week, or the month grid) or the agenda, and
// a side column. It keeps which period the owner looks at, refreshes the controller's calendar
// events, reminders and recommendations (after the first frame, every 60 s — calendar and
// recommendations every fifth tick — and whenever the app becomes active again), and follows
// the robot's requests to open a date (DesktopNav).
//
// What the view shows is computed by the plain classes beside it (planner_items, planner_state,
// planner_layout); the widgets only draw it. Every rebuild reads "now" once. The index of new
// lists (thousands of events and reminders) and the dates then in sight are worked out where the
// controller reads its answers (its worker threads), so the screen answers at once and shows
// them when they are ready; the dates a later change of period brings are merged from that index
// as they are needed.
//
// Places for the agenda, its filters, the side column's lists and the reminder editor:
//   setAgendaWidget(w)    the agenda tab's list (a simple list until one is set)
//   setFiltrosWidget(w)   the agenda's filter panel, shown beside the list on wide bodies
//   setLateralWidget(w)   the side column below the three figures (empty until one is set)
//   setAbrirEditor(f)     what "Crear" opens; on a save the reminders and recommendations refresh
// Each piece reads estado(), agenda(), figuras(), recos() and ahora() on reconstruido() and
// changes the state through the actions below (each rebuilds).

#include "app_export.h"
#include "screens/planner/planner_items.h"
#include "screens/planner/planner_state.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AppContext;
class DesktopNav;
class GhostButton;
class GoldButton;
class PlannerAgendaPreview;
class PlannerBar;
class PlannerBox;
class PlannerLegend;
class PlannerMonth;
class PlannerStat;
class PlannerTabs;
class PlannerTimeLine;
class TavikController;

// Durations of the planner, shortened by tests.
struct TAVIK_APP_EXPORT PlannerTiming {
    std::chrono::milliseconds reloj{60000};  // the refresh tick
};

class TAVIK_APP_EXPORT PlannerView : public QWidget {
    Q_OBJECT
public:
    // Widths of the body from which the planner tab (980) and the agenda tab (1100) put the box
    // and the side column in one row.
    static constexpr int kAnchoPlanner = 980;
    static constexpr int kAnchoAgenda = 1100;
    static constexpr int kAnchoLateral = 400;
    static constexpr int kAltoCajaApilada = 640;
    static constexpr int kAltoLateralApilado = 820;
    static constexpr int kAnchoFiltros = 230;

    // The editor that "Crear" opens: called with the view and a callback that gets whether a
    // reminder was saved.
    using AbrirEditor = std::function<void(PlannerView &view, std::function<void(bool guardado)> listo)>;

    explicit PlannerView(AppContext &context, QWidget *parent = nullptr, PlannerTiming timing = {});
    ~PlannerView() override;

    // --- what the last rebuild computed -------------------------------------------------------
    const PlannerState &estado() const { return _estado; }
    const QDateTime &ahora() const { return _ahora; }
    QString titulo() const;
    QList<QDate> diasVisibles() const;
    // The items of a date from the controller's lists.
    QList<PItem> itemsDe(const QDate &fecha) const;
    // The agenda tab's items, counts and calendars (empty while the planner tab is shown).
    const AgendaDatos &agenda() const { return _agenda; }
    const PlannerFiguras &figuras() const { return _figuras; }
    // The recommendations still current.
    const QList<Json> &recos() const { return _recos; }
    int vueltas() const { return _vueltas; }
    // How many dates this view has merged (each at most once for the same events and reminders).
    int diasMezclados() const { return _diasMezclados; }
    // Whether the index of the controller's latest lists is still being made (their items are
    // not shown yet).
    bool preparando() const { return _preparando; }
    // Whether the body stacks box and column in one scrolling list (narrow).
    bool apilado() const { return _apilado; }

    // --- actions (each rebuilds) -----------------------------------------------------------
    void setVista(Vista vista);
    void setEnAgenda(bool agenda);
    void mover(int n);
    void irAHoy();
    // Shows the date in the day period (the month grid's tap).
    void abrirDia(const QDate &fecha);
    void setFiltro(const QString &filtro);
    void setVerCompletados(bool ver);
    void setCalendarioVisible(const QString &etiqueta, bool visible);
    // Runs "Crear": opens the editor when one is set.
    void crear();
    // Starts the three fetches (calendar, reminders, recommendations), without waiting.
    void refrescar();
    // One tick of the refresh timer (as the timer does).
    void alReloj();

    // --- places for the agenda, filters, side column and editor ---------------------------
    void setAgendaWidget(QWidget *widget);
    void setFiltrosWidget(QWidget *widget);
    void setLateralWidget(QWidget *widget);
    void setAbrirEditor(AbrirEditor abrir) { _abrirEditor = std::move(abrir); }

    // --- parts, for tests and the gallery -------------------------------------------------
    PlannerTabs *pestanas() const { return _pestanas; }
    GoldButton *botonCrear() const { return _crear; }
    PlannerBar *barra() const { return _barra; }
    PlannerLegend *leyenda() const { return _leyenda; }
    PlannerTimeLine *lineaTiempo() const { return _linea; }
    PlannerMonth *mes() const { return _mes; }
    PlannerBox *caja() const { return _caja; }
    QWidget *agendaWidget() const { return _agendaActual; }
    QWidget *columnaLateral() const { return _lateral; }
    QList<PlannerStat *> stats() const { return _stats; }
    // The page's scroll area, shown while the body stacks its parts (narrow).
    QScrollArea *cuerpo() const { return _cuerpo; }
    // Shown instead of the body while the agenda could not be read and nothing was ever shown:
    // "No se pudo leer la agenda." and "Actualizar" (which refreshes). Once the lists have been
    // read, a later failure keeps them on screen.
    QWidget *falloLectura() const { return _fallo; }
    GhostButton *botonActualizar() const { return _actualizar; }
    QTimer *reloj() { return &_reloj; }

Q_SIGNALS:
    // After every rebuild: the agenda, filter and side-column pieces read the view from here.
    void reconstruido();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _irAlPedido();
    void _pedidoDeAfuera();
    void _reconstruir();
    void _alCambiarControlador();
    void _disponer();
    void _desplazarPartes();
    void _anclarPagina();
    void _verFallo();
    QDateTime _leerAhora() const;

    // The lists merged dates come from, and the local time they were merged in.
    struct Fuente {
        QList<CalendarEvent> eventos;
        QList<Reminder> recordatorios;
        ZonaLocal zona;
        int desfase = 0;  // the offset of local time at the rebuild's now
        bool operator==(const Fuente &) const = default;
    };
    // What a job hands back: the index of a source and the dates it merged.
    struct Mezcla {
        Fuente fuente;
        std::shared_ptr<const PlannerIndice> indice;
        QHash<QDate, QList<PItem>> dias;
    };
    Fuente _fuenteActual() const;
    // The dates the rebuild draws: the period's (the month's 42 cells) or the agenda's, and today.
    QList<QDate> _fechasEnVista() const;
    // Makes the items of `fechas` ready: for new lists, a job builds their index and merges the
    // dates; for the lists already indexed, the dates not merged yet are merged here.
    void _prepararDias(const QList<QDate> &fechas);
    void _lanzarIndice(const Fuente &fuente, const QList<QDate> &fechas);
    void _recibir(Mezcla mezcla);
    // The items of a date the last preparation made (none while they are being made).
    const QList<PItem> &_itemsDelDia(const QDate &fecha) const;

    AppContext &_ctx;
    TavikController *_controller;
    DesktopNav *_nav;
    PlannerState _estado;
    QDateTime _ahora;
    AgendaDatos _agenda;
    PlannerFiguras _figuras;
    QList<Json> _recos;
    // The merged dates and the index they come from, kept while the events, the reminders and
    // the local time stay the same (a tick, a change of period or of the recommendations merges
    // nothing again).
    Fuente _fuente;
    std::shared_ptr<const PlannerIndice> _indice;
    QHash<QDate, QList<PItem>> _delDia;
    bool _preparando = false;     // a job is making an index
    bool _reconstruyendo = false;
    int _diasMezclados = 0;
    QTimer _reloj;                // runs while the view is on screen
    QElapsedTimer _desdeReloj;    // since the last tick (or the creation)
    int _vueltas = 0;
    AbrirEditor _abrirEditor;

    enum class Disposicion { ninguna, plannerFila, plannerLista, agendaFila, agendaLista };
    Disposicion _disposicion = Disposicion::ninguna;
    bool _apilado = false;
    // Stacked, the page's first scroll holds the time line's grid point `_anclaY` at the top of
    // the page until the page is scrolled otherwise (by the owner, or a new arrangement).
    bool _anclada = false;
    int _anclaY = 0;
    int _valorAnclado = 0;  // the page's scroll position that holds it

    PlannerTabs *_pestanas;
    GoldButton *_crear;
    QWidget *_zona;  // the body's place: the page's scroll area (stacked) or the body itself
    QScrollArea *_cuerpo;
    QWidget *_contenido;
    PlannerBox *_caja;
    PlannerBar *_barra;
    PlannerLegend *_leyenda;
    QVBoxLayout *_vistaHost;
    QPointer<PlannerTimeLine> _linea;
    QPointer<PlannerMonth> _mes;
    QWidget *_agendaHost;
    QWidget *_agendaActual = nullptr;
    PlannerAgendaPreview *_agendaPreview = nullptr;
    QWidget *_filtrosHost;
    QWidget *_filtrosActual = nullptr;
    QWidget *_lateral;
    QVBoxLayout *_lateralResto;
    QList<PlannerStat *> _stats;
    // The controller's lists the last rebuild read (shared copies, not deep ones).
    QList<CalendarEvent> _eventosVistos;
    QList<Reminder> _recordatoriosVistos;
    QList<Json> _recosVistos;
    // Whether the lists were read once (or held data), and how many of this view's fetches of
    // them have answered.
    bool _conDatos = false;
    int _respuestas = 0;
    QWidget *_fallo;
    GhostButton *_actualizar;
};

}  // namespace tavik

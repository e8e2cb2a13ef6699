#pragma once

// "Mis finanzas": the owner's money records one period at a time (a day, a week, a month or a
// year, the current one or an earlier one). It shows the period selector and navigator, the
// summary card with the budget, the bar chart, the categories section, the movements section
// and the twelve-month history, and opens the setup wizard once when the service says finance
// has not been set up.
//
// Every figure comes from the controller's finance fetches; the screen keeps only the chosen
// period, the loaded report and history and the view state of its sections. It does not follow
// the controller's notifications; it reloads after a change of period, the budget dialog, a page
// that answered true, the movement editor (reload(true)) and a refresh (F5 or the button).
//
// Loads may overlap: only the latest load started applies its report and ends the loading
// state; a history answer applies when no later load asked for the history.
//
// The movements section, the movement editor, the setup wizard and the administration page
// are supplied from outside through the hooks below (see FinanzasScreen::Hooks). The movements
// section is built once and then brought up to date in place at every rebuild, so its rows keep
// the keyboard focus, a press in progress and the scroll position across a reload. The movement
// editor always opens over the screen, also from a movement row: its answer (the request, its
// refusal notice, the reload) must outlive the section, which goes when a load brings no report.

#include "app_export.h"
#include "models/finanzas.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QSpacerItem>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace tavik {

class AppContext;
class FinGrafica;
class GoldButton;
class IconButton;
class PageStack;
class RefreshAction;
class StyledLabel;
class TavikController;
class FinSelectorPeriodo;
class FinNavegador;

class TAVIK_APP_EXPORT FinanzasScreen : public QWidget {
    Q_OBJECT
public:
    // The width from which the body takes two columns.
    static constexpr int kAnchoDosColumnas = 980;

    // What the finance editing pages plug into the screen.
    struct Hooks {
        // Builds the "Movimientos" section for a loaded report; it reads and changes the
        // movements' view state through the screen (filtroTipo, filtroCat, limite, verTodos)
        // and calls reconstruir() after a change; a row calls screen.editar(). Called at a
        // rebuild with a report when no section is shown, or when `actualizarMovimientos` could
        // not bring the shown one up to date.
        std::function<QWidget *(FinanzasScreen &screen, const FinPeriodo &periodo, QWidget *parent)> movimientos;
        // Brings a section that `movimientos` built up to date in place with a report and the
        // screen's view state; false when it cannot (the section is then built again). Without
        // it the section is built again at every rebuild with a report.
        std::function<bool(FinanzasScreen &screen, const FinPeriodo &periodo, QWidget *seccion)> actualizarMovimientos;
        // Opens the movement editor over the screen on `m`, or for a new movement without one
        // ("Anotar"). After a save or a delete the editor calls screen.cargar(true).
        std::function<void(FinanzasScreen &screen, const std::optional<Movimiento> &m)> editor;
        // The setup wizard and the administration page: build the page for a configuration.
        // The page calls `cerrar` once when it closes, with true after a successful save; the
        // screen then pops it and, for true, reloads the period.
        using Pagina = std::function<QWidget *(const FinConfig &config, std::function<void(bool)> cerrar)>;
        Pagina asistente;
        Pagina admin;
    };

    // `conVolver`: show the back arrow even with no page below to go back to.
    explicit FinanzasScreen(AppContext &context, QWidget *parent = nullptr, bool conVolver = false,
                            Hooks hooks = {});
    ~FinanzasScreen() override;

    bool conVolver() const { return _conVolver; }
    Hooks &hooks() { return _hooks; }
    void setHooks(Hooks hooks);

    // The operations (also what the controls call).
    void cargar(bool conHistorico = false);
    void ir(const QString &tipo, qint64 off);
    void revisarConfig();
    void administrar();
    void presupuesto(qint64 actual);
    void anotar();
    // Opens the movement editor on `m` (what a movement row does).
    void editar(const Movimiento &m);
    // A short notice at the bottom of the window.
    void aviso(const QString &texto);
    // Rebuilds the body from the current state.
    void reconstruir();
    // Pushes a full page over the screen; the page is deleted when popped.
    void abrirPagina(QWidget *pagina);
    bool cerrarPagina(QWidget *pagina);

    // The view state.
    QString tipoPeriodo() const { return _tipoPeriodo; }
    qint64 off() const { return _off; }
    const std::optional<FinPeriodo> &periodo() const { return _periodo; }
    const QList<FinMesHist> &meses() const { return _meses; }
    bool cargando() const { return _cargando; }
    bool asistenteAbierto() const { return _asistenteAbierto; }
    QString tipoCats() const { return _tipoCats; }
    void setTipoCats(const QString &tipo);
    QString filtroTipo() const { return _filtroTipo; }
    void setFiltroTipo(const QString &tipo) { _filtroTipo = tipo; }
    std::optional<QString> filtroCat() const { return _filtroCat; }
    void setFiltroCat(const std::optional<QString> &cat) { _filtroCat = cat; }
    int limite() const { return _limite; }
    void setLimite(int limite) { _limite = limite; }
    bool verTodos() const { return _verTodos; }
    void setVerTodos(bool verTodos) { _verTodos = verTodos; }
    qreal ancho() const { return _ancho; }
    bool ancha() const { return _ancho >= kAnchoDosColumnas; }

    // Parts, for tests and the gallery.
    RefreshAction *refreshAction() const { return _refresh; }
    GoldButton *anotarButton() const { return _anotar; }
    IconButton *adminButton() const { return _admin; }
    IconButton *backButton() const { return _back; }
    FinSelectorPeriodo *selector() const { return _selector; }
    FinNavegador *navegador() const { return _navegador; }
    FinGrafica *grafica() const { return _grafica; }
    QWidget *bodyWidget() const { return _bodyHost; }
    QScrollArea *scrollArea() const { return _scroll; }
    PageStack *pages() const { return _pages; }
    // The slot where the movements section stands (empty without the hook).
    QWidget *seccionMovimientos() const { return _movimientos; }

Q_SIGNALS:
    // The back arrow was tapped with no page stack to pop (the owner closes the screen).
    void volverPedido();
    // A load applied its answers (or was dropped); for tests.
    void cargaTerminada();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds a page with `hacer` (nothing without it), opens it and answers it; its close answer
    // shuts it and, when true, reloads the period.
    QWidget *_abrirPaginaDe(const Hooks::Pagina &hacer, const FinConfig &config);
    // `pagina` is on the page stack.
    bool _abierta(const QWidget *pagina) const;
    QWidget *_cabecera();
    QWidget *_analisis(const FinPeriodo &periodo, QWidget *parent);
    QWidget *_seccionCategorias(const FinPeriodo &periodo, QWidget *parent);
    QWidget *_historico(QWidget *parent);
    QWidget *_estadoSinReporte(QWidget *parent);
    void _cargar(bool conHistorico, std::function<void()> alTerminar);
    // What the body is built from, apart from the movements section: a rebuild from the same
    // leaves it as it is.
    struct Dibujo {
        std::optional<FinPeriodo> periodo;  // without its movements
        QList<FinMesHist> meses;
        QString tipoCats;
        std::optional<QString> filtroCat;
        QString tipoPeriodo;
        qint64 off = 0;
        bool ancha = false;
        bool cargando = false;              // only without a report
        bool operator==(const Dibujo &) const = default;
    };
    Dibujo _dibujo() const;
    // Whether the movements section shown can stay for `periodo`: a stand-in (no hook) always
    // can, a real one when the hook brought it up to date in place.
    bool _movimientosAlDia(const FinPeriodo &periodo);
    // The movements section for the shown report: the one shown, brought up to date, or a new one.
    QWidget *_seccionMovimientos(const FinPeriodo &periodo);
    void _soltarMovimientos();
    void _actualizarNavegador();
    void _actualizarVolver();
    void _ubicarAnotar();
    // Scrolls the page so that `w`, which just took the keyboard focus, is not under "Anotar".
    void _despejarDeAnotar(QWidget *w);
    void _volver();
    PageStack *_pilaExterior() const;

    AppContext &_context;
    TavikController *_controller;
    bool _conVolver;
    Hooks _hooks;

    QString _tipoPeriodo = QStringLiteral("mes");
    qint64 _off = 0;
    std::optional<FinPeriodo> _periodo;
    QList<FinMesHist> _meses;
    bool _cargando = false;
    bool _asistenteAbierto = false;
    QString _tipoCats = QStringLiteral("gasto");
    QString _filtroTipo = QStringLiteral("todos");
    std::optional<QString> _filtroCat;
    int _limite = 60;
    bool _verTodos = false;
    qreal _ancho = 0;

    quint64 _cargaActual = 0;      // the latest load started
    quint64 _historicoActual = 0;  // the latest load that asked for the history
    // The administration page opens once: not again while its configuration is being read or
    // while it is open.
    bool _adminPedido = false;
    QPointer<QWidget> _paginaAdmin;

    PageStack *_pages;
    QWidget *_raiz;
    QScrollArea *_scroll;
    QWidget *_column;
    QVBoxLayout *_columnLayout;
    IconButton *_back = nullptr;
    QSpacerItem *_backGap = nullptr;
    IconButton *_admin = nullptr;
    RefreshAction *_refresh = nullptr;
    FinSelectorPeriodo *_selector = nullptr;
    FinNavegador *_navegador = nullptr;
    QWidget *_bodyHost = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    FinGrafica *_grafica = nullptr;   // kept across rebuilds: it holds the selected point
    QWidget *_movimientos = nullptr;  // kept across rebuilds while a report is shown
    std::optional<Dibujo> _dibujado;  // what the body was last built from
    GoldButton *_anotar = nullptr;
};

// The period selector: four equal segments "Día", "Semana", "Mes", "Año"; the shown kind's
// segment is filled gold (animated over 180 ms). A tap calls the action with the kind's key,
// also for the shown one.
class TAVIK_APP_EXPORT FinSelectorPeriodo : public QWidget {
    Q_OBJECT
public:
    FinSelectorPeriodo(const QString &actual, std::function<void(const QString &)> alElegir, QWidget *parent = nullptr);
    void setActual(const QString &key);
    QString actual() const { return m_actual; }
    QList<QAbstractButton *> segmentos() const { return m_segmentos; }
    QAbstractButton *segmento(const QString &key) const;
    static const QList<QPair<QString, QString>> &tipos();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF rectoDe(int index) const;
    QString m_actual;
    std::function<void(const QString &)> m_alElegir;
    QList<QAbstractButton *> m_segmentos;
    qreal m_pos = 0;  // animated index of the gold fill
    QVariantAnimation *m_anim;
};

// The navigator: previous chevron, the label (with "Volver a hoy" under it when offered), and
// the next chevron (faint and inactive when not offered) or, while loading, a spinner.
class TAVIK_APP_EXPORT FinNavegador : public QWidget {
    Q_OBJECT
public:
    explicit FinNavegador(QWidget *parent = nullptr);
    void set(const QString &label, bool cargando, std::function<void()> anterior, std::function<void()> siguiente,
             std::function<void()> hoy);

    IconButton *anterior() const { return m_prev; }
    IconButton *siguiente() const { return m_next; }
    QAbstractButton *volverAHoy() const { return m_hoy; }
    StyledLabel *etiqueta() const { return m_label; }
    QWidget *spinner() const { return m_spinnerBox; }

private:
    IconButton *m_prev;
    IconButton *m_next;
    QAbstractButton *m_hoy;
    StyledLabel *m_label;
    QWidget *m_spinnerBox;
    std::function<void()> m_anterior, m_siguiente, m_aHoy;
};

}  // namespace tavik

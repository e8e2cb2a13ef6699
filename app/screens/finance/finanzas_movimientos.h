#pragma once

// The "Movimientos" section of the finance screen: the movements of the shown period, filtered by
// kind and category, cut to one day until the owner expands the list, grouped by calendar day in
// cards of rows. A row asks for the movement editor on its movement (editarPedido): the finance
// screen opens it and handles its answer, which must outlive the section.
//
// A new report or filter changes the section in place: the rows of movements still listed stay
// the same widgets (a changed movement updates its row), new ones get a row at their place and
// the rows of movements no longer listed go; day cards likewise. So the keyboard focus, a press
// in progress and the scroll position survive a reload.
//
// What the section shows is worked out by MovimientosFormato (no widget); FinanzasMovimientos
// only draws it. The filter lives in the finance screen (the categories section changes it too):
// the section starts from the one it is given, changes it through its own chips and buttons, and
// reports every change with filtroCambiado().

#include "app_export.h"
#include "models/finanzas.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tavik {

class AppContext;

class ChipFiltro;
class FlowLayout;
class SectionHeader;
class StyledLabel;
class TavikCard;
class TextButton;

// The section's part of the finance screen's state.
struct TAVIK_APP_EXPORT MovimientosFiltro {
    static constexpr int kLimiteInicial = 60;
    static constexpr int kPagina = 100;

    QString tipo = QStringLiteral("todos");  // "todos", "gasto" or "ingreso"
    std::optional<QString> cat;              // a category key
    int limite = kLimiteInicial;             // rows listed when the list is not cut to one day
    bool verTodos = false;                   // the whole period rather than one day

    bool operator==(const MovimientosFiltro &) const = default;
};

// One day run of movements.
struct TAVIK_APP_EXPORT MovimientosGrupo {
    QString etiqueta;         // the day's label (MovimientosFormato::diaTexto)
    qint64 neto = 0;          // income minus expenses
    QList<Movimiento> movs;

    bool operator==(const MovimientosGrupo &) const = default;
};

// Everything the section shows for one report and filter.
struct TAVIK_APP_EXPORT MovimientosVista {
    enum class Cuerpo { Vacio, Grupos, NadaHoy };
    enum class Mas { Ninguno, VerTodos, VerMas };
    enum class Menos { Ninguno, SoloHoy, SoloUltimoDia };

    qsizetype total = 0;      // movements that pass the filters
    qint64 neto = 0;
    QString subtitulo;        // "3 movimientos · neto +$12.500"; empty with none
    bool cortado = false;     // cut to the reference day
    QDate referencia;         // the day the cut list shows
    Cuerpo cuerpo = Cuerpo::Vacio;
    QList<Movimiento> filas;  // the rows listed, in the report's order
    Mas mas = Mas::Ninguno;
    QString textoMas;         // "Ver todos los movimientos (2 más)", "Ver más (90)"
    Menos menos = Menos::Ninguno;
    QString textoMenos;       // "Ver solo hoy", "Ver solo el último día"
};

class TAVIK_APP_EXPORT MovimientosFormato {
public:
    // "Hoy", "Ayer", else "Lunes 3 de marzo" (with " de 2024" when the year is not today's),
    // counting calendar days in local time from the date of `fecha` to `hoy`.
    static QString diaTexto(const QDateTime &fecha, const QDate &hoy);
    // Both fall on the same local calendar date.
    static bool mismoDia(const QDateTime &a, const QDateTime &b);
    // "+" when 0 or more, then the money text: "+$1.988.000", "-$24.500", "+$0".
    static QString neto(qint64 monto);
    // Income adds, expenses subtract.
    static qint64 netoDe(const QList<Movimiento> &movs);
    // Runs of consecutive movements on the same local date, in the list's order (not sorted).
    static QList<MovimientosGrupo> porDia(const QList<Movimiento> &movs, const QDate &hoy);
    // The section for a report, a filter and today's local date.
    static MovimientosVista vista(const FinPeriodo &periodo, const MovimientosFiltro &filtro, const QDate &hoy);

    // The filter after each of the section's actions.
    static MovimientosFiltro conTipo(MovimientosFiltro filtro, const QString &tipo);  // limit back to 60
    static MovimientosFiltro sinCategoria(MovimientosFiltro filtro);                 // nothing else changes
    static MovimientosFiltro expandir(MovimientosFiltro filtro);                     // verTodos
    static MovimientosFiltro verMas(MovimientosFiltro filtro);                       // limit + 100
    static MovimientosFiltro soloUnDia(MovimientosFiltro filtro);                    // cut again, limit 60

    static const QStringList &diasSemana();  // "lunes" … "domingo"
    static const QStringList &meses();       // "enero" … "diciembre"
};

// One movement's row: category badge, title and detail line, the signed amount. A click (or
// Return/Space) emits clicked().
class TAVIK_APP_EXPORT MovimientoFila : public QAbstractButton {
    Q_OBJECT
public:
    explicit MovimientoFila(const Movimiento &movimiento, QWidget *parent = nullptr);
    const Movimiento &movimiento() const { return m_mov; }
    // The row shows `movimiento` from now on (the same movement, changed).
    void setMovimiento(const Movimiento &movimiento);
    QString titulo() const;
    QString detalle() const;   // "Comida · 09:30"
    QString monto() const;     // "-$12.000", "+$2.000.000"
    QString iconoFuente() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Movimiento m_mov;
};

class TAVIK_APP_EXPORT FinanzasMovimientos : public QWidget {
    Q_OBJECT
public:
    FinanzasMovimientos(AppContext &context, const FinPeriodo &periodo, const MovimientosFiltro &filtro = {},
                        QWidget *parent = nullptr);

    const FinPeriodo &periodo() const { return m_periodo; }
    const MovimientosFiltro &filtro() const { return m_filtro; }
    const MovimientosVista &vista() const { return m_vista; }

    // A newly loaded report, or the filter as the screen changed it: the section is brought up
    // to date in place (filtroCambiado is not emitted for these).
    void setPeriodo(const FinPeriodo &periodo);
    void setFiltro(const MovimientosFiltro &filtro);
    // Both at once; nothing happens when they and today's date are what the section shows.
    void actualizar(const FinPeriodo &periodo, const MovimientosFiltro &filtro);

    // Asks for the movement editor on `m` (what a row's click does).
    void editar(const Movimiento &m);

    // For tests and the gallery: the shown pieces.
    QStringList etiquetasDias() const;
    QList<MovimientoFila *> filas() const;
    QList<ChipFiltro *> chips() const;
    QList<QAbstractButton *> botones() const;  // the buttons below the list

Q_SIGNALS:
    // The section changed the filter (a chip, "Ver todos…", "Ver más", "Ver solo…").
    void filtroCambiado(const tavik::MovimientosFiltro &filtro);
    // A row was tapped: open the movement editor on its movement.
    void editarPedido(const tavik::Movimiento &movimiento);

private:
    // One shown row: its movement, the row and the divider line above it (hidden on a card's
    // first row).
    struct Fila {
        Movimiento mov;
        QPointer<MovimientoFila> fila;
        QPointer<QWidget> linea;
    };
    // One shown day card, known by its date and, for a date that has several runs, which one.
    struct Grupo {
        QDate dia;
        int vez = 0;
        QPointer<QWidget> box;
        StyledLabel *etiqueta = nullptr;
        StyledLabel *neto = nullptr;
        TavikCard *card = nullptr;
        QList<Fila> filas;
    };

    void rebuild();
    void cambiar(const MovimientosFiltro &filtro);
    void pintarChips();
    void pintarCuerpo();
    void pintarGrupos(const QList<MovimientosGrupo> &grupos);
    void pintarGrupo(Grupo &g, const MovimientosGrupo &datos, bool primero);
    Grupo nuevoGrupo(const QDate &dia, int vez);
    Fila nuevaFila(const Movimiento &m, QWidget *card);
    void pintarBotones();
    void soltarGrupos();

    AppContext &m_context;
    FinPeriodo m_periodo;
    MovimientosFiltro m_filtro;
    MovimientosVista m_vista;
    QDate m_hoy;                         // the local date the section was drawn on
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_col = nullptr;
    SectionHeader *m_header = nullptr;
    FlowLayout *m_chipsFlow = nullptr;
    QList<ChipFiltro *> m_chipsTipo;     // "Todos", "Gastos", "Ingresos"
    QPointer<ChipFiltro> m_chipCat;      // the category filter's chip
    std::optional<QString> m_catPintada; // the category m_chipCat stands for
    QWidget *m_cuerpoHost = nullptr;     // the list, or the text shown instead
    QVBoxLayout *m_cuerpoLayout = nullptr;
    std::optional<MovimientosVista::Cuerpo> m_cuerpoPintado;
    QPointer<QWidget> m_cuerpo;
    QVBoxLayout *m_gruposLayout = nullptr;
    QList<Grupo> m_grupos;
    QWidget *m_botonesHost = nullptr;    // the buttons below the list
    QVBoxLayout *m_botonesLayout = nullptr;
    QPointer<TextButton> m_mas;
    QPointer<TextButton> m_menos;
};

}  // namespace tavik

Q_DECLARE_METATYPE(tavik::MovimientosFiltro)

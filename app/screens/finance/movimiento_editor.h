#pragma once

// The movement editor: the content of a bottom sheet where the owner notes an expense or an
// income by hand, or corrects or deletes one. The sheet never calls the service: it closes with
// a MovimientoEditado (the movement built from its fields, or the edited one to delete) or
// with nothing. abrirEditorMovimiento() opens it, sends the answer through the controller and
// then asks for a reload of the period with the history.
//
//   abrirEditorMovimiento(context, screen, std::nullopt, [screen] { screen->cargar(true); });

#include "app_export.h"
#include "models/finanzas.h"
#include "theme/text_style.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QMetaType>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavik {

class AppContext;
class GoldButton;
class StyledLabel;
class TextButton;

class ChipFiltro;
class FinToggle;

namespace fin_edit {

// A one-line money field: the muted prefix "$ " before the text, the hint, digits grouped by
// MilesFormatter while typing, and the text style given (its colour is the text's).
class TAVIK_APP_EXPORT CampoPesos : public QLineEdit {
    Q_OBJECT
public:
    CampoPesos(const QString &hint, const TextStyle &estilo, QWidget *parent = nullptr);
    void setColorTexto(const QColor &color);
    QColor colorTexto() const { return m_color; }
    static QString prefijo() { return QStringLiteral("$ "); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

}  // namespace fin_edit

// What the editor answers when it closes with a result.
struct TAVIK_APP_EXPORT MovimientoEditado {
    Movimiento movimiento;  // built from the fields; for a delete, the edited movement unchanged
    bool borrar = false;    // the owner confirmed deleting
};

// The editor's fields and what its controls do to them, without any widget.
class TAVIK_APP_EXPORT MovimientoBorrador {
public:
    // A new movement of kind `tipoInicial` now, or the given one.
    MovimientoBorrador(const std::optional<Movimiento> &movimiento, const QString &tipoInicial, const QDateTime &ahora,
                       const QStringList &propiasGasto = {}, const QStringList &propiasIngreso = {});

    bool editando() const { return m_original.has_value(); }
    const std::optional<Movimiento> &original() const { return m_original; }
    QString tipo() const { return m_tipo; }
    QString cat() const { return m_cat; }
    QDateTime fecha() const { return m_fecha; }
    QString montoInicial() const { return m_montoInicial; }
    QString descInicial() const { return m_descInicial; }

    // The keys offered for a kind: the built-in ones, then the owner's own of that kind.
    QStringList categorias(const QString &tipo) const;
    QStringList categorias() const { return categorias(m_tipo); }

    // A new kind keeps the category when the new kind offers it, else "sueldo" or "comida".
    void cambiarTipo(const QString &tipo);
    void elegirCategoria(const QString &cat) { m_cat = cat; }
    // The date of `dia` at the hour and minute of the current date, seconds dropped.
    void ponerDia(const QDate &dia);

    // The date chips for today's date `hoy`.
    bool esHoy(const QDate &hoy) const;
    bool esAyer(const QDate &hoy) const;
    // "Otra fecha" while "Hoy" or "Ayer" is active, else the day's long label.
    QString textoOtraFecha(const QDate &hoy) const;
    // Where the date picker opens: the date, or today when the date lies after now.
    QDate fechaInicialSelector(const QDateTime &ahora) const;

    // "Guardar": nothing when the amount is 0 or less (empty included), else the movement.
    std::optional<Movimiento> guardar(const QString &montoTexto, const QString &descTexto) const;

private:
    std::optional<Movimiento> m_original;
    QStringList m_propiasGasto;
    QStringList m_propiasIngreso;
    QString m_tipo;
    QString m_cat;
    QDateTime m_fecha;
    QString m_montoInicial;
    QString m_descInicial;
};

// The content of the editor's sheet.
class TAVIK_APP_EXPORT MovimientoEditor : public QWidget {
    Q_OBJECT
public:
    MovimientoEditor(AppContext &context, const std::optional<Movimiento> &movimiento,
                     const QString &tipoInicial = QStringLiteral("gasto"), QWidget *parent = nullptr);

    const MovimientoBorrador &borrador() const { return m_b; }
    QLineEdit *campoMonto() const { return m_monto; }
    QLineEdit *campoDesc() const { return m_desc; }
    StyledLabel *titulo() const { return m_titulo; }
    FinToggle *toggleTipo() const { return m_toggle; }
    QList<QAbstractButton *> chipsCategoria() const;
    QAbstractButton *chipCategoria(const QString &cat) const;
    ChipFiltro *chipHoy() const { return m_hoy; }
    ChipFiltro *chipAyer() const { return m_ayer; }
    ChipFiltro *chipOtra() const { return m_otra; }
    GoldButton *botonGuardar() const { return m_guardar; }
    TextButton *botonBorrar() const { return m_borrar; }

    void cambiarTipo(const QString &tipo);
    void ponerDia(const QDate &dia);
    void elegirFecha();
    void guardar();
    void borrar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refrescar();
    void rehacerCategorias();
    void cerrar(const MovimientoEditado &resultado);

    MovimientoBorrador m_b;
    StyledLabel *m_titulo;
    FinToggle *m_toggle;
    QLineEdit *m_monto;
    QLineEdit *m_desc;
    QWidget *m_cats;
    ChipFiltro *m_hoy;
    ChipFiltro *m_ayer;
    ChipFiltro *m_otra;
    GoldButton *m_guardar;
    TextButton *m_borrar = nullptr;
    QString m_catsTipo;
};

// Opens the editor in a bottom sheet over the window of `pantalla`, on `m` or on a new expense.
// When it closes with a result while `pantalla` still exists, sends it (add, edit or delete)
// through the controller; a refusal shows "No se pudo guardar." over `pantalla`; in every case
// then calls `recargar`. Dismissing the sheet sends nothing and does not reload.
TAVIK_APP_EXPORT void abrirEditorMovimiento(AppContext &context, QWidget *pantalla, const std::optional<Movimiento> &m,
                                            std::function<void()> recargar);

}  // namespace tavik

Q_DECLARE_METATYPE(tavik::MovimientoEditado)

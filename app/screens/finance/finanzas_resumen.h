#pragma once

// The summary card of the finance screen: what was spent and earned in the shown period, the
// balance, the daily average, the number of movements, the comparison with the previous period,
// the projection, the biggest expense and, for the current month, the monthly budget. Also the
// budget dialog that the card's link opens.
//
// FinResumenTextos computes every text and colour of the card (no widget); ResumenCard only
// lays them out. Amounts stay whole numbers; only the percentage and the bar's fill go through
// floating point.

#include "app_export.h"
#include "models/finanzas.h"
#include "theme/tavik_theme.h"
#include "widgets/in_window_dialog.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tavik {

class StyledLabel;
class TextButton;

struct TAVIK_APP_EXPORT FinLinea {
    QString icono;
    QString texto;
    ColorRole color = ColorRole::TextSecondary;
    bool operator==(const FinLinea &) const = default;
};

struct TAVIK_APP_EXPORT FinPresupuestoVista {
    qint64 monto = 0;         // the budget; 0 or less: none, only the link to set one
    double fraccion = 0;      // spent / budget, held between 0 and 1
    ColorRole color = ColorRole::Success;
    QString veredicto;
    bool operator==(const FinPresupuestoVista &) const = default;
};

class TAVIK_APP_EXPORT FinResumenTextos {
public:
    // |gastado - antes| × 100 / antes to the nearest whole number, halves away from zero;
    // `antes` must not be 0.
    static qint64 porcentaje(qint64 gastado, qint64 antes);
    // "el día anterior", "la semana pasada", "el año pasado", else "el mes pasado".
    static QString referencia(const QString &p);
    static FinLinea comparacion(const QString &p, bool enCurso, qint64 gastado, qint64 antes);
    // The comparison of a report: against the previous period up to the same point while it is
    // in progress, else against the whole previous period.
    static FinLinea comparacion(const FinPeriodo &periodo);
    // "+$0" for 0 or more, "-$1.500" below.
    static QString balance(qint64 balance);
    static ColorRole balanceColor(qint64 balance);
    static std::optional<FinLinea> proyeccion(const FinPeriodo &periodo);
    static std::optional<FinLinea> mayor(const FinPeriodo &periodo);
    // Only the current month shows the budget block.
    static bool muestraPresupuesto(const FinPeriodo &periodo);
    static FinPresupuestoVista presupuesto(qint64 monto, qint64 gastado, qint64 proyeccion);
    // The budget field's first text: empty below 1, else the grouped amount.
    static QString textoInicialPresupuesto(qint64 actual);
};

// The card. `alPresupuesto` gets the current budget (0 when none) and opens the dialog.
class TAVIK_APP_EXPORT ResumenCard : public QWidget {
    Q_OBJECT
public:
    ResumenCard(const FinPeriodo &periodo, std::function<void(qint64)> alPresupuesto, QWidget *parent = nullptr);

    // The texts shown, in order, for tests.
    QStringList textos() const;
    TextButton *enlacePresupuesto() const { return m_enlace; }

private:
    std::function<void(qint64)> m_alPresupuesto;
    TextButton *m_enlace = nullptr;
};

// "Presupuesto del mes": one amount field (grouped while typing) over the window. closed()
// answers once: the amount read from the field for "Guardar" (Return too), an invalid value for
// "Cancelar", Esc or a click outside.
class TAVIK_APP_EXPORT PresupuestoDialog : public InWindowDialog {
    Q_OBJECT
public:
    static PresupuestoDialog *open(QWidget *anchor, qint64 actual);

    QLineEdit *campo() const { return m_campo; }
    TextButton *cancelar() const { return m_cancelar; }
    TextButton *guardar() const { return m_guardar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PresupuestoDialog(QWidget *anchor, qint64 actual);

    StyledLabel *m_prefijo;
    QLineEdit *m_campo;
    TextButton *m_cancelar;
    TextButton *m_guardar;
};

}  // namespace tavik

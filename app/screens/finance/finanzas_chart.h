#pragma once

// The graphic sections of the finance screen: the bar chart of the shown period (one point per
// day or month, spending and income bars, a tap shows a point's figures), the categories card
// (a proportional strip and one row per category) and the twelve-month history card.
//
// FinGraficaCalc and FinCategoriasCalc hold the arithmetic (scale, label step, bar heights,
// kept selection, shares) with no widget.

#include "app_export.h"
#include "models/finanzas.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavik {

class FinGraficaCalc {
public:
    // The largest spending or income of the points, at least 1.
    TAVIK_APP_EXPORT static qint64 escala(const QList<FinPunto> &serie);
    // Every label up to 12 points, else every fifth.
    TAVIK_APP_EXPORT static int paso(qsizetype puntos);
    // Clear space at each side of a slot.
    TAVIK_APP_EXPORT static int margen(qsizetype puntos);
    // A bar's height as a share of the bar area: the fraction held between 0.04 and 1, or the
    // 0.02 stub when the fraction is 0 or less.
    TAVIK_APP_EXPORT static double altura(double fraccion);
    // The selection after a new report: kept while the label is unchanged and the index still
    // names a point, else none.
    TAVIK_APP_EXPORT static std::optional<int> seleccionTras(std::optional<int> seleccion, const QString &antes,
                                                             const QString &ahora, qsizetype puntos);
};

class FinCategoriasCalc {
public:
    TAVIK_APP_EXPORT static qint64 total(const QList<FinCatN> &items);
    // monto × 100 / total to the nearest whole number, halves away from zero; 0 when the total is 0.
    TAVIK_APP_EXPORT static qint64 participacion(qint64 monto, qint64 total);
    // "60% · 3 mov."
    TAVIK_APP_EXPORT static QString detalle(const FinCatN &item, qint64 total);
};

// The bar chart (the card's content). It keeps its selected point across reports with the same
// label; a report with another label clears it. Left/Right move the selection from the
// keyboard, Space or Enter toggles it on the focused point, Esc clears it.
class TAVIK_APP_EXPORT FinGrafica : public QWidget {
    Q_OBJECT
public:
    explicit FinGrafica(QWidget *parent = nullptr);

    void setPeriodo(const FinPeriodo &periodo);
    const FinPeriodo &periodo() const { return m_periodo; }

    std::optional<int> seleccion() const { return m_seleccion; }
    // A tap on a point: selects it, or clears the selection when it was the selected one.
    void tocar(int index);

    // What the head row shows: the left text, and at the right either the two legends or the
    // selected point's "-$…" and "+$…".
    QString textoIzquierda() const;
    QStringList textosDerecha() const;
    // The label shown under each point (empty where the step skips it).
    QStringList etiquetas() const;
    // The area of a point's slot, in widget coordinates (for taps and tests).
    QRectF slot(int index) const;
    // The rectangles of a point's bars (the income bar only when there is income).
    QRectF barraGasto(int index) const;
    std::optional<QRectF> barraIngreso(int index) const;
    QColor colorGasto(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void seleccionCambiada();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateAccessible();
    QRectF area() const;
    int m_foco = 0;
    FinPeriodo m_periodo;
    std::optional<int> m_seleccion;
};

// A row that reacts to taps, hover and the keyboard (Return, Enter, Space), tinted with the gold
// at 8 % when selected.
class TAVIK_APP_EXPORT FinFila : public QAbstractButton {
    Q_OBJECT
public:
    explicit FinFila(bool seleccionada, QWidget *parent = nullptr);
    bool seleccionada() const { return isChecked(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent *event) override;
};

// The categories card: items in the service's order, the selected key tinted, a tap gives the key.
class TAVIK_APP_EXPORT FinCategoriasCard : public QWidget {
    Q_OBJECT
public:
    FinCategoriasCard(const QList<FinCatN> &items, const std::optional<QString> &seleccion,
                      std::function<void(const QString &)> alTocar, QWidget *parent = nullptr);
    QList<FinFila *> filas() const { return m_filas; }
    // The strip's parts: category key and share of the width, in order (items above 0 only).
    QList<QPair<QString, double>> tramos() const { return m_tramos; }

private:
    QList<FinFila *> m_filas;
    QList<QPair<QString, double>> m_tramos;
};

// The history card: one row per month, the selected offset tinted, a tap gives the month's offset.
class TAVIK_APP_EXPORT FinHistoricoCard : public QWidget {
    Q_OBJECT
public:
    FinHistoricoCard(const QList<FinMesHist> &meses, std::optional<qint64> seleccion,
                     std::function<void(qint64)> alTocar, QWidget *parent = nullptr);
    QList<FinFila *> filas() const { return m_filas; }

private:
    QList<FinFila *> m_filas;
};

}  // namespace tavik

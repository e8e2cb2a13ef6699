#pragma once

// The agenda's filter panel, beside the list on wide windows: one row per kind filter with its
// icon, label and count (the current one on a dark fill that fades in and out), then one check
// row per calendar with its colour dot; ticked calendars are shown. The panel keeps no state:
// the planner view hands it the current filter, the counts, the calendars and the hidden ones
// after every rebuild, and it calls the view's actions.

#include "app_export.h"
#include "screens/planner/planner_agenda.h"

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;

namespace tavik {

class PlannerView;

// One kind row: checked while it is the current filter; a click asks for it (it never unchecks).
class TAVIK_APP_EXPORT PlannerFiltroFila : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kFundidoMs = 200;
    PlannerFiltroFila(const AgendaFiltro &filtro, QWidget *parent = nullptr);
    const AgendaFiltro &filtro() const { return _filtro; }
    void setActual(bool actual);
    void setCuenta(int cuenta);
    int cuenta() const { return _cuenta; }
    // The dark fill's strength now, 0 (none) to 1 (full).
    qreal fondo() const { return _fondo; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override {}

private:
    AgendaFiltro _filtro;
    int _cuenta = 0;
    qreal _fondo = 0;
    QVariantAnimation _anim;
};

// One calendar row: a check box, the calendar's colour dot and its label.
class TAVIK_APP_EXPORT PlannerCalendarioFila : public QAbstractButton {
    Q_OBJECT
public:
    PlannerCalendarioFila(const QString &etiqueta, QRgb color, QWidget *parent = nullptr);
    const QString &etiqueta() const { return _etiqueta; }
    QRgb colorPunto() const { return _color; }
    void setColorPunto(QRgb rgb);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _etiqueta;
    QRgb _color;
};

class TAVIK_APP_EXPORT PlannerFiltros : public QWidget {
    Q_OBJECT
public:
    // Follows the view's rebuilds and calls its actions.
    explicit PlannerFiltros(PlannerView &view, QWidget *parent = nullptr);

    void mostrar(const QString &filtro, const QList<QPair<QString, int>> &conteos,
                 const QList<QPair<QString, QRgb>> &calendarios, const QSet<QString> &ocultos);

    const QList<PlannerFiltroFila *> &filas() const { return _filas; }
    const QList<PlannerCalendarioFila *> &calendarios() const { return _calendarios; }
    PlannerFiltroFila *fila(const QString &clave) const;
    PlannerCalendarioFila *calendario(const QString &etiqueta) const;

Q_SIGNALS:
    void filtroElegido(const QString &clave);
    // Ticked means shown.
    void calendarioCambiado(const QString &etiqueta, bool visible);

private:
    void _ponerCalendarios(const QList<QPair<QString, QRgb>> &calendarios);

    QList<PlannerFiltroFila *> _filas;
    QList<PlannerCalendarioFila *> _calendarios;
    QList<QPair<QString, QRgb>> _calendariosDatos;
    QVBoxLayout *_calendariosLayout;
};

}  // namespace tavik

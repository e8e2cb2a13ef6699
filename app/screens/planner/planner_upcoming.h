#pragma once

// The side column's upcoming one-off reminders ("Próximas actividades"): the two earliest,
// enabled or not, each with a switch that asks the controller to turn it on or off and a menu
// whose "Eliminar" deletes it at once. The rows show what the controller holds: they change
// when its refetched list arrives. A small menu drawn inside the window serves the rows.

#include "app_export.h"
#include "models/reminder.h"
#include "screens/planner/planner_items.h"
#include "widgets/keyed_rows.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tavik {

class Divider;
class IconButton;
class PlannerCirculo;
class PlannerSwitch;
class StyledLabel;
class TextButton;

// A menu drawn inside the window, under the button that opened it: one entry per action. The
// first entry takes the focus; arrows move it, Enter or Space choose, Escape, a click outside or
// focus leaving close it (the focus goes back to the button). It deletes itself after closing;
// it also closes when the button is destroyed, and then gives the focus to nothing.
class TAVIK_APP_EXPORT PlannerMenu : public QWidget {
    Q_OBJECT
public:
    struct Entrada {
        QString texto;
        QString icono;
        QRgb color = 0;
        std::function<void()> accion;
    };
    // Opens over the window that holds `anchor`.
    static PlannerMenu *open(QWidget *anchor, const QList<Entrada> &entradas);
    // The open menu of the window that holds `widget`, or nullptr.
    static PlannerMenu *current(QWidget *widget);
    QList<QAbstractButton *> botones() const { return _botones; }
    // The button it was opened from (null once that is gone).
    QWidget *anchor() const { return _anchor; }
    void cerrar();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PlannerMenu(QWidget *anchor, const QList<Entrada> &entradas);
    QPointer<QWidget> _anchor;
    QList<QAbstractButton *> _botones;
    bool _cerrado = false;
};

// One upcoming reminder: its round icon, title and date line, the switch and the menu button.
class TAVIK_APP_EXPORT PlannerFilaProxima : public QWidget {
    Q_OBJECT
public:
    explicit PlannerFilaProxima(const Reminder &reminder, QWidget *parent = nullptr);
    void set(const Reminder &reminder);
    const Reminder &reminder() const { return _reminder; }
    QString titulo() const;
    QString linea() const;
    // 1, or 0.5 while the reminder is disabled.
    qreal opacidad() const;
    PlannerSwitch *interruptor() const { return _switch; }
    IconButton *botonMenu() const { return _menu; }
    PlannerCirculo *circulo() const { return _circulo; }
    // Opens the row's menu ("Eliminar").
    void abrirMenu();

Q_SIGNALS:
    void cambiar(bool enabled);
    void borrar();

private:
    Reminder _reminder;
    PlannerCirculo *_circulo;
    StyledLabel *_titulo;
    StyledLabel *_linea;
    PlannerSwitch *_switch;
    IconButton *_menu;
};

// The rows change in place, kept by the reminder's id: a reminder added, removed or moved
// leaves the other rows (their focus, an open menu) as they are.
class TAVIK_APP_EXPORT PlannerProximas : public QWidget {
    Q_OBJECT
public:
    explicit PlannerProximas(QWidget *parent = nullptr);
    // Shows the earliest upcoming one-off reminders of the list.
    void mostrar(const QList<Reminder> &reminders);
    const QList<PlannerFilaProxima *> &filas() const { return _filas; }
    TextButton *verTodo() const { return _verTodo; }
    StyledLabel *vacio() const { return _vacio; }

Q_SIGNALS:
    void verTodoPedido();
    void cambiarPedido(const QString &id, bool enabled);
    void borrarPedido(const QString &id);

private:
    PlannerFilaProxima *_nuevaFila(const Reminder &reminder);

    QVBoxLayout *_filasLayout;
    KeyedRows<PlannerFilaProxima> _filasPorId;
    KeyedRows<Divider> _divisores;
    QList<PlannerFilaProxima *> _filas;  // the rows shown, in order
    // The list the rows were made from and the local time their dates were written in.
    std::optional<QList<Reminder>> _mostradas;
    ZonaLocal _zona;
    TextButton *_verTodo;
    StyledLabel *_vacio;
};

}  // namespace tavik

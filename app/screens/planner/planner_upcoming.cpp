/*
 * Shows the next reminders as rows with a switch and a small menu, and passes what the user asks
 * for on as signals without changing any reminder itself. mostrar() takes the full list, reuses
 * the rows of reminders that remain and, before others go, moves the focus to a widget that stays.
 * The menu is a child of the window rather than of the row, so it can outlive the row that opened
 * it; much of the code here keeps focus and pointers valid in that case. A menu closes itself and
 * is then deleted by the event loop.
 */
#include "screens/planner/planner_upcoming.h"

#include "screens/planner/planner_agenda.h"
#include "screens/planner/planner_box.h"
#include "screens/planner/planner_items.h"
#include "screens/planner/planner_widgets.h"
#include "theme/box_shadow.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "widgets/enter_clicks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavik {

// --- PlannerMenu ------------------------------------------------------------------------------

namespace {

constexpr int kMenuPad = 6;
constexpr int kMenuRadius = 14;

class MenuEntrada : public QAbstractButton {
public:
    MenuEntrada(const PlannerMenu::Entrada &e, QWidget *parent) : QAbstractButton(parent), _icono(e.icono), _color(e.color)
    {
        setText(e.texto);
        setAccessibleName(e.texto);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes entering and leaving with the mouse cause a repaint; without it the highlight that
        // paintEvent takes from underMouse() could stay stale.
        setAttribute(Qt::WA_Hover);
        setFont(textStyle(TextRole::BodyMedium).withSize(14).withWeight(600).font());
    }
    QSize sizeHint() const override
    {
        // The text starts at 14 + 20 + 10 = 44, the same 44 as in paintEvent. The 18 on the right
        // are 4 more than the margin kept there, which covers the fraction that int() drops.
        return QSize(int(QFontMetricsF(font()).horizontalAdvance(text())) + 14 + 20 + 10 + 18, 40);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QColor::fromRgba(_color);
        if (hasFocus() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(c, 0.12));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        const qreal cy = height() / 2.0;
        paintIcon(p, QRectF(14, cy - 10, 20, 20), _icono, c);
        p.setFont(font());
        p.setPen(c);
        p.drawText(QRectF(44, 0, width() - 44 - 14, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString _icono;
    QRgb _color;
};

}  // namespace

// Opens a menu for the anchor and closes the one already open in the same window, so two are not
// open together. Gives null without an anchor or entries; the constructor relies on that, since it
// takes the first button. The menu belongs to the window and deletes itself, so the caller must
// not delete it or count on the pointer after it closes.
PlannerMenu *PlannerMenu::open(QWidget *anchor, const QList<Entrada> &entradas)
{
    if (!anchor || entradas.isEmpty())
        return nullptr;
    if (PlannerMenu *old = current(anchor))
        old->cerrar();
    auto *menu = new PlannerMenu(anchor, entradas);
    return menu;
}

PlannerMenu *PlannerMenu::current(QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Menus are direct children of the window, so no deeper search is needed. A closed one is
    // still found until the event loop deletes it, hence the check of _cerrado.
    for (auto *m : widget->window()->findChildren<PlannerMenu *>(Qt::FindDirectChildrenOnly))
        if (!m->_cerrado)
            return m;
    return nullptr;
}

PlannerMenu::PlannerMenu(QWidget *anchor, const QList<Entrada> &entradas) : QWidget(anchor->window()), _anchor(anchor)
{
    setObjectName(QStringLiteral("plannerMenu"));
    setAccessibleName(QStringLiteral("Menú"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kMenuPad, kMenuPad, kMenuPad, kMenuPad);
    col->setSpacing(2);
    for (const Entrada &e : entradas) {
        auto *b = new MenuEntrada(e, this);
        col->addWidget(b);
        _botones << b;
        // Copied into the handler because the list of entries may be gone by the time the button
        // is clicked.
        const auto accion = e.accion;
        connect(b, &QAbstractButton::clicked, this, [this, accion] {
            // Closing first gives the focus back before the action runs, which may remove the
            // anchor's row. The menu is still alive here: cerrar() leaves the deletion to the
            // event loop.
            cerrar();
            if (accion)
                accion();
        });
    }
    // The position below is worked out from width() and height(), so the size has to be settled
    // before it.
    adjustSize();
    QWidget *win = window();
    // Under the button, right-aligned to it; above it when the window has no room below.
    const QPoint abajo = anchor->mapTo(win, QPoint(anchor->width(), anchor->height() + 4));
    // With the anchor's right edge at 500 and a menu 150 wide, x is 350 and both right edges meet.
    QPoint pos(abajo.x() - width(), abajo.y());
    if (pos.y() + height() > win->height())
        pos.setY(anchor->mapTo(win, QPoint(0, 0)).y() - 4 - height());
    // Keeps 4 px to the window's edges: a menu 150 wide in a window of 300 may stand from 4 to
    // 146. The inner max covers a menu larger than the window, since std::clamp needs its upper
    // limit not to be below the lower one.
    pos.setX(std::clamp(pos.x(), 4, std::max(4, win->width() - width() - 4)));
    pos.setY(std::clamp(pos.y(), 4, std::max(4, win->height() - height() - 4)));
    move(pos);
    show();
    raise();
    // Comes after show(), because a widget that is not visible does not get the focus right away.
    _botones.first()->setFocus(Qt::PopupFocusReason);
    // A press outside goes to some other widget, so it can be seen only by a filter on the whole
    // application. cerrar() takes the filter off again.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // now is null when no widget has the focus, as when the user changes to another
        // application; the menu stays open then.
        if (now && now != this && !isAncestorOf(now))
            cerrar();
    });
    connect(anchor, &QObject::destroyed, this, [this] {
        // The button is half destroyed, and the screen around it may be too: nothing may call
        // into it or give it the focus now (the application would keep a freed focus widget).
        _anchor = nullptr;
        cerrar();
    });
}

// Closes once, however many triggers arrive. _cerrado is set before anything else because moving
// the focus below emits focusChanged, whose handler would call this again.
void PlannerMenu::cerrar()
{
    if (_cerrado)
        return;
    _cerrado = true;
    qApp->removeEventFilter(this);
    // The focus leaves the menu before it hides: a hidden focus would move on along the
    // window's focus chain, which may pass through widgets that are being destroyed.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        // The anchor gets the focus back if it is still there and on screen; otherwise the focus
        // is dropped rather than left on a hidden entry.
        if (_anchor && _anchor->isVisible())
            _anchor->setFocus(Qt::PopupFocusReason);
        else
            focus->clearFocus();
    }
    hide();
    // Not deleted at once, because this can run inside the click handler of one of the menu's own
    // buttons.
    deleteLater();
}

// Closes on a press outside or on a resize of the window, and returns false throughout, so the
// press still reaches the widget under it.
bool PlannerMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (!_cerrado && event->type() == QEvent::MouseButtonPress) {
        // The application filter also sees objects that are not widgets, such as the native window
        // that gets the press first; the cast gives null for them and they are passed over.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w != this && !isAncestorOf(w))
            cerrar();
    }
    // The position is worked out once, in the constructor, and would no longer fit the anchor
    // after a resize.
    if (!_cerrado && watched == parentWidget() && event->type() == QEvent::Resize)
        cerrar();
    return false;
}

void PlannerMenu::keyPressEvent(QKeyEvent *event)
{
    // -1 when the focus is on none of the entries; Down then goes to the first one.
    const int i = int(_botones.indexOf(qobject_cast<QAbstractButton *>(QApplication::focusWidget())));
    switch (event->key()) {
    case Qt::Key_Escape:
        cerrar();
        return;
    case Qt::Key_Down:
        _botones[(i + 1) % _botones.size()]->setFocus(Qt::TabFocusReason);
        return;
    case Qt::Key_Up:
        // Adding the size keeps the left side from going negative at the first entry: with three
        // entries, Up from 0 gives (0 - 1 + 3) % 3 = 2, the last. Down wraps the other way, from 2
        // to 0.
        _botones[(i - 1 + _botones.size()) % _botones.size()]->setFocus(Qt::BacktabFocusReason);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PlannerMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kMenuRadius, kMenuRadius);
    p.fillPath(shape, color(ColorRole::FieldFill));
    p.setPen(QPen(color(ColorRole::CardBorder), 1));
    p.drawPath(shape);
}

// --- PlannerFilaProxima -----------------------------------------------------------------------

PlannerFilaProxima::PlannerFilaProxima(const Reminder &reminder, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filaProxima"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    _circulo = new PlannerCirculo(QString(), 0, 38, this);
    row->addWidget(_circulo, 0, Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    _titulo = new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withSize(14.5).withWeight(600)
                                             .withColor(color(ColorRole::TextPrimary)), this);
    _linea = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(ColorRole::TextMuted)), this);
    // Ignored lets the labels become narrower than their text, so a long title does not widen the
    // row or push the switch and the menu button out.
    _titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _linea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(_titulo);
    textos->addWidget(_linea);
    row->addLayout(textos, 1);
    _switch = new PlannerSwitch(true, this);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    _menu = new IconButton(QStringLiteral("more_vert"), color(ColorRole::TextSecondary), 32, 20, this);
    _menu->setFocusPolicy(Qt::StrongFocus);
    _menu->setCursor(Qt::PointingHandCursor);
    row->addWidget(_menu, 0, Qt::AlignVCenter);
    // The row hands the request on and leaves its reminder as it is; the new state arrives with
    // the next set().
    connect(_switch, &PlannerSwitch::pedido, this, &PlannerFilaProxima::cambiar);
    connect(_menu, &QAbstractButton::clicked, this, [this] { abrirMenu(); });
    set(reminder);
}

// Fills the row from a reminder, both when it is built and each time mostrar() keeps it, so
// everything that depends on the reminder has to be set here and not in the constructor.
void PlannerFilaProxima::set(const Reminder &reminder)
{
    _reminder = reminder;
    const PItem item = PlannerItems::itemDe(reminder, reminder.proximo());
    _circulo->set(item.icono, item.color);
    _titulo->setText(reminder.titulo);
    _linea->setText(PlannerAgenda::lineaProxima(reminder));
    _switch->setOn(reminder.enabled);
    _switch->setAccessibleName(QStringLiteral("Activar ") + reminder.titulo);
    _menu->setAccessibleName(QStringLiteral("Más opciones de ") + reminder.titulo);
    _menu->setToolTip(QStringLiteral("Más opciones"));
    setAccessibleName(reminder.titulo);
    if (reminder.enabled) {
        // Taking the effect off also deletes it, so a row enabled again is drawn at full strength
        // and nothing is left to free.
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        // Made only when there is none yet, so a disabled row that is updated again keeps its
        // effect.
        auto *efecto = new QGraphicsOpacityEffect(this);
        efecto->setOpacity(0.5);
        setGraphicsEffect(efecto);
    }
}

QString PlannerFilaProxima::titulo() const
{
    return _titulo->text();
}

QString PlannerFilaProxima::linea() const
{
    return _linea->text();
}

// Without an effect the row is at full opacity, so this gives 0.5 for a disabled row and 1.0 for
// an enabled one.
qreal PlannerFilaProxima::opacidad() const
{
    auto *efecto = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    return efecto ? efecto->opacity() : 1.0;
}

void PlannerFilaProxima::abrirMenu()
{
    // The menu can outlive the row, for example when a new list drops it, so the action checks
    // that the row still exists before it emits.
    QPointer<PlannerFilaProxima> self(this);
    PlannerMenu::open(_menu, {{QStringLiteral("Eliminar"), QStringLiteral("delete_outline"), PlannerAgenda::kRecoChoque, [self] {
                                   if (self)
                                       Q_EMIT self->borrar();
                               }}});
}

// --- PlannerProximas --------------------------------------------------------------------------

PlannerProximas::PlannerProximas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerProximas"));
    setAccessibleName(QStringLiteral("Próximas actividades"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new PlannerBox(QMargins(18, 16, 14, 8), this);
    outer->addWidget(box);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    header->setSpacing(12);
    header->addWidget(new PlannerCirculo(QStringLiteral("notifications_active"), PlannerItems::kColorRecordatorio, 32, box));
    header->addWidget(new StyledLabel(QStringLiteral("Próximas actividades"),
                                      textStyle(TextRole::TitleMedium).withSize(15).withWeight(700), box),
                      1);
    _verTodo = new TextButton(QStringLiteral("Ver todo"), box);
    _verTodo->setObjectName(QStringLiteral("proximasVerTodo"));
    _verTodo->setAccessibleName(QStringLiteral("Ver todo"));
    header->addWidget(_verTodo);
    box->body()->addLayout(header);
    // Its parent, the box, is also looked up through this label later as the parent for new rows
    // and dividers, so the label has to stay a direct child of the box.
    _vacio = new StyledLabel(QStringLiteral("Nada pendiente."),
                             textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)), box);
    _vacio->setContentsMargins(0, 10, 0, 10);
    box->body()->addWidget(_vacio);
    _filasLayout = new QVBoxLayout;
    _filasLayout->setContentsMargins(0, 0, 0, 0);
    _filasLayout->setSpacing(0);
    box->body()->addLayout(_filasLayout);
    // Hidden until mostrar() finds more reminders than fit.
    _verTodo->hide();
    connect(_verTodo, &QAbstractButton::clicked, this, &PlannerProximas::verTodoPedido);
}

PlannerFilaProxima *PlannerProximas::_nuevaFila(const Reminder &reminder)
{
    auto *fila = new PlannerFilaProxima(reminder, _vacio->parentWidget());
    // The id the row shows when its control is used (a kept row is always the same reminder's).
    connect(fila, &PlannerFilaProxima::cambiar, this, [this, fila](bool on) { Q_EMIT cambiarPedido(fila->reminder().id, on); });
    connect(fila, &PlannerFilaProxima::borrar, this, [this, fila] { Q_EMIT borrarPedido(fila->reminder().id); });
    return fila;
}

// Brings the rows in line with the list in a fixed order: choose what to show, reuse or make rows,
// find out whether a row that goes holds the focus or an open menu, pick an heir, and only then
// let rows go. The focus steps read the old rows, so they cannot be moved after the clean-up.
void PlannerProximas::mostrar(const QList<Reminder> &reminders)
{
    // The same list in the same local time (the planner rebuilds every minute): the same rows.
    const ZonaLocal zona = ZonaLocal::actual();
    // _mostradas is unset before the first call, so even an empty first list goes on and gets its
    // "Nada pendiente." text.
    if (_mostradas && *_mostradas == reminders && _zona == zona)
        return;
    _mostradas = reminders;
    _zona = zona;
    const QList<Reminder> todas = PlannerAgenda::proximas(reminders);
    const QList<Reminder> mostradas = todas.mid(0, PlannerAgenda::kProximasVisibles);
    // Decided before the heir is chosen below, because the button can take the focus only when it
    // is shown.
    _verTodo->setVisible(todas.size() > PlannerAgenda::kProximasVisibles);
    _vacio->setVisible(mostradas.isEmpty());

    // Rows of reminders still shown stay the same widgets, updated in place; only the rows of
    // reminders that went are dropped.
    const QList<PlannerFilaProxima *> antes = _filas;
    QList<PlannerFilaProxima *> ahora;
    QList<LayoutSlot> items;
    QWidget *host = _vacio->parentWidget();
    for (int i = 0; i < mostradas.size(); ++i) {
        // Dividers are keyed by position and not by reminder, since they are all alike: three rows
        // use the keys 1 and 2, and the first row has none above it.
        if (i > 0)
            items << LayoutSlot::of(_divisores.row(QString::number(i), [&] { return new Divider(1, host); }));
        PlannerFilaProxima *fila = _filasPorId.row(mostradas[i].id, [&] { return _nuevaFila(mostradas[i]); });
        // A kept row may belong to a reminder whose title, time or state changed, so it is
        // refilled each time; for a new row this just repeats what its constructor did.
        fila->set(mostradas[i]);
        items << LayoutSlot::of(fila);
        ahora << fila;
    }

    // Where the focus goes when the row that held it (or the row whose menu is open) goes: the
    // same control of the row now in its place, else "Ver todo", else the list itself.
    QWidget *heredero = !_verTodo->isHidden() ? static_cast<QWidget *>(_verTodo) : this;
    // Index, in the old list, of the row that goes and held the focus or the menu; -1 means that
    // no focus has to be moved.
    qsizetype en = -1;
    bool enMenu = false;
    QWidget *focus = QApplication::focusWidget();
    PlannerMenu *menu = PlannerMenu::current(this);
    for (qsizetype i = 0; i < antes.size(); ++i) {
        // Comparing pointers is enough, because a reminder still shown keeps the same widget.
        if (ahora.contains(antes[i]))
            continue;
        if (focus && (focus == antes[i] || antes[i]->isAncestorOf(focus)))
            en = i;
        // While a menu is open the focus is inside it and so outside the row, which the check
        // above would miss. The menu found may also belong to another part of the window, so its
        // anchor has to lie in this row.
        if (menu && menu->anchor() && antes[i]->isAncestorOf(menu->anchor())) {
            en = i;
            enMenu = true;
        }
    }
    if (en >= 0 && !ahora.isEmpty()) {
        // Only a row already on screen: giving the focus to one not yet shown would lose it.
        PlannerFilaProxima *lugar = ahora[std::min(en, ahora.size() - 1)];
        // If old row 2 goes and two rows are left, min(2, 1) picks the last one. Its switch is the
        // heir when the lost focus was on a switch; in the other cases, an open menu included, it
        // is the menu button.
        if (lugar->isVisible())
            heredero = !enMenu && focus == antes[en]->interruptor() ? static_cast<QWidget *>(lugar->interruptor())
                                                                    : lugar->botonMenu();
    }
    // The focus moves before the menu closes, because cerrar() would otherwise give it to the
    // anchor, which is in the row about to go.
    if (enMenu) {
        // The menu of a row that goes closes; its focus goes to the heir, not along the chain.
        if (focus && menu->isAncestorOf(focus))
            heredero->setFocus(Qt::OtherFocusReason);
        // The focus change may have closed the menu already; the second call then does nothing,
        // and the pointer is still valid because the deletion waits for the event loop.
        menu->cerrar();
    }
    // From here on the old rows in antes may be gone, so nothing below reads them.
    _filasPorId.finish(heredero);
    _divisores.finish();
    placeInOrder(_filasLayout, items);
    // These rows are the old list of the next call, so rows that went must not remain in it.
    _filas = ahora;
}

}  // namespace tavik

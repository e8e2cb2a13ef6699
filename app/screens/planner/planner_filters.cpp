/*
 * Builds a scrolling panel of filter rows and calendar rows and keeps it in step with the planner
 * view. A click goes out as a signal to a view action, and the view's reconstruido signal brings
 * the state back through sync into mostrar. There the filter rows, made once in the constructor,
 * take their count and current mark, while calendar rows are added, dropped or recoloured when the
 * calendar list differs.
 */
#include "screens/planner/planner_filters.h"

#include "screens/planner/planner_box.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_view.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/keyed_rows.h"
#include "widgets/styled_label.h"
#include "widgets/transparent_scroll.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

namespace {

// Draws the ring only while w has the focus. The 1.5 px pen reaches 0.75 px to each side of its
// line, so the 1 px inset keeps the stroke inside the widget, where it isn't clipped.
void pintarFoco(QPainter &p, const QWidget *w, qreal radius)
{
    if (!w->hasFocus())
        return;
    p.setPen(QPen(color(ColorRole::Gold, 0.7), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), radius, radius);
}

// QAbstractButton handles Space itself; the rows add Return and the keypad's Enter, and call
// click() so that a key takes the mouse's path.
bool esActivar(QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

// --- PlannerFiltroFila ------------------------------------------------------------------------

PlannerFiltroFila::PlannerFiltroFila(const AgendaFiltro &filtro, QWidget *parent)
    : QAbstractButton(parent), _filtro(filtro)
{
    // Checkable only to carry the current mark: nextCheckState is empty, so a click emits clicked
    // and leaves the mark alone until setActual moves it.
    setCheckable(true);
    setText(filtro.etiqueta);
    setAccessibleName(filtro.etiqueta);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _anim.setDuration(kFundidoMs);
    _anim.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _fondo = v.toReal();
        update();
    });
}

// Moves the mark at once and fades the fill after it. A call with the same value returns early, so
// a rebuild during a fade doesn't restart it.
void PlannerFiltroFila::setActual(bool actual)
{
    if (actual == isChecked())
        return;
    setChecked(actual);
    _anim.stop();
    const qreal target = actual ? 1 : 0;
    // A row that isn't visible takes the final strength directly, so no fade is left to play when
    // the panel appears.
    if (!isVisible()) {
        _fondo = target;
        update();
        return;
    }
    // Starts from the strength shown now, so a fade turned round midway doesn't jump: at 0.4, a
    // row losing the mark goes from 0.4 to 0 in the full 200 ms.
    _anim.setStartValue(_fondo);
    _anim.setEndValue(target);
    _anim.start();
}

void PlannerFiltroFila::setCuenta(int cuenta)
{
    if (cuenta == _cuenta)
        return;
    _cuenta = cuenta;
    setAccessibleDescription(QString::number(cuenta));
    update();
}

QSize PlannerFiltroFila::sizeHint() const
{
    return QSize(180, 42);
}

void PlannerFiltroFila::keyPressEvent(QKeyEvent *event)
{
    if (esActivar(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlannerFiltroFila::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    constexpr qreal radius = 12;
    if (_fondo > 0) {
        // Scales the colour's own alpha instead of replacing it: at _fondo 0.5 the fill has half
        // its normal opacity.
        QColor fill = color(ColorRole::FieldFill);
        fill.setAlphaF(float(fill.alphaF() * _fondo));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
    }
    if (underMouse() && !isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, 0.03));
        p.drawRoundedRect(box, radius, radius);
    }
    pintarFoco(p, this, radius);

    const QColor accent = QColor::fromRgba(_filtro.color);
    const qreal cy = box.center().y();
    paintIcon(p, QRectF(12, cy - 10, 20, 20), _filtro.icono, accent);

    // The count is measured first because the label gets what is left. In a row 240 wide with a
    // count 20 wide, the count spans 208 to 228 and the label 44 to 200; the max below keeps a
    // very narrow row from giving a negative width.
    const TextStyle cuenta = textStyle(TextRole::BodySmall).withSize(13).withWeight(600).withColor(color(ColorRole::TextMuted));
    const QString numero = QString::number(_cuenta);
    const QFontMetricsF cm(cuenta.font());
    const qreal cw = cm.horizontalAdvance(numero);
    p.setFont(cuenta.font());
    p.setPen(cuenta.color);
    p.drawText(QRectF(box.right() - 12 - cw, 0, cw, box.height()), Qt::AlignRight | Qt::AlignVCenter, numero);

    const TextStyle etiqueta = textStyle(TextRole::BodyMedium).withSize(14).withWeight(isChecked() ? 700 : 500)
                                   .withColor(color(ColorRole::TextPrimary));
    const qreal left = 44;
    const qreal w = std::max<qreal>(0, box.right() - 12 - cw - 8 - left);
    p.setFont(etiqueta.font());
    p.setPen(etiqueta.color);
    p.drawText(QRectF(left, 0, w, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(etiqueta.font()).elidedText(_filtro.etiqueta, Qt::ElideRight, w));
}

// --- PlannerCalendarioFila --------------------------------------------------------------------

PlannerCalendarioFila::PlannerCalendarioFila(const QString &etiqueta, QRgb color, QWidget *parent)
    : QAbstractButton(parent), _etiqueta(etiqueta), _color(color)
{
    setCheckable(true);
    // Ticked until mostrar says otherwise. Unlike a filter row, this one keeps the default
    // nextCheckState, so a click flips the tick at once and clicked carries the new value.
    setChecked(true);
    setText(etiqueta);
    setAccessibleName(etiqueta);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlannerCalendarioFila::setColorPunto(QRgb rgb)
{
    if (rgb == _color)
        return;
    _color = rgb;
    update();
}

QSize PlannerCalendarioFila::sizeHint() const
{
    return QSize(180, 38);
}

void PlannerCalendarioFila::keyPressEvent(QKeyEvent *event)
{
    if (esActivar(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlannerCalendarioFila::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, 0.03));
        p.drawRoundedRect(box, 10, 10);
    }
    pintarFoco(p, this, 10);
    const qreal cy = box.center().y();

    // The check box: gold with a dark tick when ticked, an outline otherwise.
    const QRectF check(8, cy - 9, 18, 18);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold));
        p.drawRoundedRect(check, 5, 5);
        QPainterPath tick;
        tick.moveTo(check.left() + 4.5, check.center().y() + 0.5);
        tick.lineTo(check.left() + 7.8, check.bottom() - 5);
        tick.lineTo(check.right() - 4, check.top() + 5);
        p.setPen(QPen(color(ColorRole::InkOnGold), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(color(ColorRole::TextMuted), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(check.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(_color));
    p.drawEllipse(QRectF(38, cy - 4.5, 9, 9));

    const TextStyle etiqueta = textStyle(TextRole::BodyMedium).withSize(14).withColor(color(ColorRole::TextPrimary));
    // The dot ends at 47, so the label starts 9 px after it and stops 8 px before the edge: a row
    // 200 wide leaves it 136.
    const qreal left = 56;
    const qreal w = std::max<qreal>(0, box.width() - 8 - left);
    p.setFont(etiqueta.font());
    p.setPen(etiqueta.color);
    p.drawText(QRectF(left, 0, w, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(etiqueta.font()).elidedText(_etiqueta, Qt::ElideRight, w));
}

// --- PlannerFiltros ---------------------------------------------------------------------------

PlannerFiltros::PlannerFiltros(PlannerView &view, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agendaFiltros"));
    setAccessibleName(QStringLiteral("Filtros"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The box has 16 px of inner space; the scrolling list sits inside it.
    auto *box = new PlannerBox(QMargins(8, 16, 8, 16), this);
    outer->addWidget(box);
    auto *scroll = transparentScrollArea(box);
    auto *contenido = new QWidget;
    contenido->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(contenido);
    // These 8 px and the box's own 8 make up the 16 at the sides, so the scroll area reaches 8 px
    // further out than the rows.
    col->setContentsMargins(8, 0, 8, 0);
    col->setSpacing(2);
    auto encabezado = [contenido](const QString &texto) {
        auto *l = new StyledLabel(texto, textStyle(TextRole::TitleMedium).withSize(15).withWeight(700), contenido);
        l->setContentsMargins(4, 0, 0, 6);
        return l;
    };
    col->addWidget(encabezado(QStringLiteral("Filtros")));
    for (const AgendaFiltro &f : PlannerAgenda::filtros()) {
        auto *fila = new PlannerFiltroFila(f, contenido);
        fila->setObjectName(QStringLiteral("filtro_") + f.clave);
        col->addWidget(fila);
        _filas << fila;
        const QString clave = f.clave;
        connect(fila, &QAbstractButton::clicked, this, [this, clave] { Q_EMIT filtroElegido(clave); });
    }
    col->addSpacing(10);
    col->addWidget(new Divider(1, contenido));
    col->addSpacing(14);
    col->addWidget(encabezado(QStringLiteral("Calendarios")));
    _calendariosLayout = new QVBoxLayout;
    _calendariosLayout->setContentsMargins(0, 0, 0, 0);
    _calendariosLayout->setSpacing(2);
    col->addLayout(_calendariosLayout);
    col->addStretch(1);
    scroll->setWidget(contenido);
    // QScrollArea::setWidget turns autoFillBackground on, so it has to go off again here, or the
    // content would paint over the box's fill.
    contenido->setAutoFillBackground(false);
    box->body()->addWidget(scroll);

    PlannerView *v = &view;
    connect(this, &PlannerFiltros::filtroElegido, v, &PlannerView::setFiltro);
    connect(this, &PlannerFiltros::calendarioCambiado, v, &PlannerView::setCalendarioVisible);
    // Runs after each rebuild and once at the end of the constructor. If the view isn't in the
    // agenda then, the panel starts with zero counts, no current filter and no calendar rows.
    auto sync = [this, v] {
        const AgendaDatos &a = v->agenda();
        if (!v->estado().enAgenda)
            return;  // the planner tab computes no agenda: keep the last one shown
        mostrar(v->estado().filtro, a.conteos, a.calendarios, v->estado().ocultos);
    };
    connect(v, &PlannerView::reconstruido, this, sync);
    sync();
}

PlannerFiltroFila *PlannerFiltros::fila(const QString &clave) const
{
    for (auto *f : _filas)
        if (f->filtro().clave == clave)
            return f;
    return nullptr;
}

PlannerCalendarioFila *PlannerFiltros::calendario(const QString &etiqueta) const
{
    for (auto *c : _calendarios)
        if (c->etiqueta() == etiqueta)
            return c;
    return nullptr;
}

// Takes the whole state each time and lets the setters skip what hasn't changed. A filter key
// missing from conteos shows 0, and a filtro that no row has leaves none marked.
void PlannerFiltros::mostrar(const QString &filtro, const QList<QPair<QString, int>> &conteos,
                             const QList<QPair<QString, QRgb>> &calendarios, const QSet<QString> &ocultos)
{
    for (auto *f : std::as_const(_filas)) {
        int cuenta = 0;
        for (const auto &[clave, n] : conteos)
            if (clave == f->filtro().clave)
                cuenta = n;
        f->setCuenta(cuenta);
        f->setActual(f->filtro().clave == filtro);
    }

    if (calendarios != _calendariosDatos)
        _ponerCalendarios(calendarios);
    // The hidden set holds labels, so a tick is its inverse. setChecked doesn't emit clicked, so
    // this can't send calendarioCambiado back to the view and loop.
    for (auto *c : std::as_const(_calendarios))
        c->setChecked(!ocultos.contains(c->etiqueta()));
}

void PlannerFiltros::_ponerCalendarios(const QList<QPair<QString, QRgb>> &calendarios)
{
    // Rows are kept by their label: a calendar still listed keeps its row (and the focus, a
    // press in progress, the scroll of the panel), a new one gets a row at its place, a gone one
    // loses its row.
    _calendariosDatos = calendarios;
    // Read before any row is hidden, since hiding the focused widget takes the focus from it.
    QWidget *foco = QApplication::focusWidget();
    int focoEn = -1;  // where the focused row stood, when it goes
    QList<PlannerCalendarioFila *> nuevas;
    nuevas.reserve(calendarios.size());
    // The content widget is reached through a filter row, so those rows have to exist first.
    QWidget *host = _filas.first()->parentWidget();
    for (const auto &[etiqueta, rgb] : calendarios) {
        // A kept row is taken out of _calendarios, so what stays there afterwards has gone. From
        // A, B, C to A, C, D: A and C move over, D is made and B is left behind.
        PlannerCalendarioFila *c = calendario(etiqueta);
        if (c) {
            _calendarios.removeOne(c);
            c->setColorPunto(rgb);
        } else {
            c = new PlannerCalendarioFila(etiqueta, rgb, host);
            const QString label = etiqueta;
            connect(c, &QAbstractButton::clicked, this,
                    [this, label](bool ticked) { Q_EMIT calendarioCambiado(label, ticked); });
        }
        nuevas << c;
    }
    for (PlannerCalendarioFila *c : std::as_const(_calendarios)) {
        // The position is read while the row is still in the layout. If B goes from A, B, C,
        // focoEn is 1 and C gets the focus; if C goes, 2 is cut to the last index, 1, and B gets
        // it.
        if (c == foco)
            focoEn = int(_calendariosLayout->indexOf(c));
        c->hide();
        // Deletion waits for the event loop, because a rebuild started by the row's own click may
        // still have that row's signal on the stack.
        c->deleteLater();
    }
    _calendarios = nuevas;
    QList<LayoutSlot> orden;
    for (PlannerCalendarioFila *c : std::as_const(_calendarios))
        orden << LayoutSlot::of(c);
    placeInOrder(_calendariosLayout, orden);
    // The focus of a row that went moves to the row now in its place.
    if (focoEn >= 0 && !_calendarios.isEmpty())
        _calendarios[std::min(focoEn, int(_calendarios.size()) - 1)]->setFocus(Qt::OtherFocusReason);
}

}  // namespace tavik

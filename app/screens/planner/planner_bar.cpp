/*
 * Supplies the planner's header controls: a layout that wraps its items onto further lines, a pill
 * button, a title between two arrows, and the bar that joins them with the day, week and month
 * segments. The controls decide nothing themselves. A click only emits a signal, and the selected
 * segment and the title change when mostrar is called, so the receiver has to call it back for a
 * click to show.
 */
#include "screens/planner/planner_bar.h"

#include "screens/planner/planner_box.h"
#include "theme/tavik_theme.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "widgets/enter_clicks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavik {

// --- PlannerWrapLayout ----------------------------------------------------------------------

PlannerWrapLayout::PlannerWrapLayout(QWidget *parent, int minSpacing, int lineSpacing)
    : QLayout(parent), _min(minSpacing), _line(lineSpacing)
{
}

// The layout owns its items, and QLayout does not delete them itself. takeAt returns null once the
// list is empty, which ends the loop.
PlannerWrapLayout::~PlannerWrapLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void PlannerWrapLayout::addItem(QLayoutItem *item)
{
    _items << item;
}

// Qt walks a layout by raising the index until it gets null, so an index out of range must give
// null.
QLayoutItem *PlannerWrapLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

// Removes the item without deleting it; ownership passes to the caller.
QLayoutItem *PlannerWrapLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

// Runs the same line breaking as setGeometry in measuring mode, so the height asked for matches
// the one used. The zero height of the rectangle does no harm, as only its width and top are read.
int PlannerWrapLayout::heightForWidth(int width) const
{
    return _hacer(QRect(0, 0, width, 0), true);
}

// The widest single item rather than the sum, since each item can end up on a line of its own.
QSize PlannerWrapLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The size with everything on one line. Two items of 100 and 50 with a minimum spacing of 12 give
// a width of 162 plus the margins; hidden items add neither width nor spacing.
QSize PlannerWrapLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        w += item->sizeHint().width() + (w > 0 ? _min : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void PlannerWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _hacer(rect, false);
}

// Breaks the items into lines first, then places them line by line or, with `soloMedir`, only adds
// up the heights. Returns the total height with margins.
int PlannerWrapLayout::_hacer(const QRect &rect, bool soloMedir) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int width = std::max(0, area.width());
    QList<QList<QLayoutItem *>> lines;
    int used = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to it, so it fills a line alone instead of
        // running over the edge.
        const int w = std::min(item->sizeHint().width(), width);
        // With a width of 300 and a spacing of 12, items of 200 and 80 share a line (292), and a
        // further one of 50 would need 354, so it starts a new line.
        if (lines.isEmpty() || (used > 0 && used + _min + w > width)) {
            lines.append(QList<QLayoutItem *>());
            used = 0;
        }
        used += (used > 0 ? _min : 0) + w;
        lines.last() << item;
    }
    int y = area.y();
    for (int l = 0; l < lines.size(); ++l) {
        const auto &line = lines[l];
        int lineH = 0, itemsW = 0;
        for (QLayoutItem *item : line) {
            lineH = std::max(lineH, item->sizeHint().height());
            itemsW += std::min(item->sizeHint().width(), width);
        }
        if (!soloMedir) {
            const int gaps = int(line.size()) - 1;
            // Spreads the spare width between the items, so the first and last touch the edges:
            // 200 and 80 in a width of 300 get a gap of 20. A line with one item has no gap and
            // stays on the left.
            const qreal gap = gaps > 0 ? std::max<qreal>(_min, qreal(width - itemsW) / gaps) : 0;
            // Kept fractional and rounded only for each item's position, so rounding errors do not
            // add up along the line.
            qreal x = area.x();
            for (QLayoutItem *item : line) {
                const QSize hint = item->sizeHint();
                const int w = std::min(hint.width(), width);
                // Centres each item vertically in its line, whose height is that of its tallest
                // item.
                item->setGeometry(QRect(int(x), y + (lineH - hint.height()) / 2, w, hint.height()));
                x += w + gap;
            }
        }
        // Line spacing goes between lines only, not after the last.
        y += lineH + (l + 1 < lines.size() ? _line : 0);
    }
    return y - area.y() + m.top() + m.bottom();
}

// --- PlannerPillButton ----------------------------------------------------------------------

PlannerPillButton::PlannerPillButton(const QString &texto, Look look, QWidget *parent)
    : QAbstractButton(parent), _look(look)
{
    setText(texto);
    setAccessibleName(texto);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Sets the font before the first layout, because sizeHint measures the text with it.
    _estilo();
}

void PlannerPillButton::setSeleccionado(bool on)
{
    if (on == _seleccionado)
        return;
    _seleccionado = on;
    setAccessibleDescription(on ? QStringLiteral("seleccionado") : QString());
    _estilo();
    update();
}

// Derives the font from the look and, for segments, the selection. A bolder weight can widen the
// text, so the parent layout is told to ask for the size again.
void PlannerPillButton::_estilo()
{
    TextStyle s = textStyle(TextRole::BodyMedium).withSize(13);
    if (_look == Look::segment)
        s = s.withWeight(_seleccionado ? 700 : 500);
    else
        s = s.withWeight(600);
    setFont(s.font());
    updateGeometry();
}

// Text of 40 by 16 pixels makes a segment of 72 by 30, or 72 by 32 for the other looks.
QSize PlannerPillButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int padX = 16;
    const int padY = _look == Look::segment ? 7 : 8;
    return QSize(fm.horizontalAdvance(text()) + 2 * padX, fm.height() + 2 * padY);
}

// Enter is tried as a click first; other keys go to the base class, which handles Space.
void PlannerPillButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PlannerPillButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the one-pixel outline falls on whole pixels and is not cut off
    // at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor ink = color(ColorRole::TextSecondary);
    if (_look == Look::segment && _seleccionado) {
        fillGoldGradient(p, shape);
        ink = color(ColorRole::InkOnGold);
    }
    if (_look == Look::outlined) {
        ink = color(ColorRole::TextPrimary);
        p.setPen(QPen(color(ColorRole::TextPrimary, 0.24), 1));
        p.drawPath(shape);
    }
    // The pressed tint takes precedence over the one for hover or focus. Both lie over the gold
    // fill but under the text, which is drawn last.
    if (isDown())
        p.fillPath(shape, color(ColorRole::TextPrimary, 0.12));
    else if (underMouse() || hasFocus())
        p.fillPath(shape, color(ColorRole::TextPrimary, 0.06));
    // Set again here because an outlined button leaves the faint outline pen on the painter.
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- PlannerNavFecha --------------------------------------------------------------------------

namespace {

IconButton *chevron(const QString &icon, const QString &name, QWidget *parent)
{
    auto *b = new IconButton(icon, color(ColorRole::TextSecondary), 32, 20, parent);
    b->setAccessibleName(name);
    b->setToolTip(name);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

PlannerNavFecha::PlannerNavFecha(int anchoTitulo, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _anterior = chevron(QStringLiteral("chevron_left"), QStringLiteral("Anterior"), this);
    _siguiente = chevron(QStringLiteral("chevron_right"), QStringLiteral("Siguiente"), this);
    _titulo = new StyledLabel(QString(), textStyle(TextRole::TitleMedium).withSize(14).withWeight(700), this);
    _titulo->setObjectName(QStringLiteral("plannerTitulo"));
    _titulo->setWrap(true);
    _titulo->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the arrows in place while the title changes; a longer title wraps
    // instead.
    _titulo->setFixedWidth(anchoTitulo);
    row->addWidget(_anterior, 0, Qt::AlignVCenter);
    row->addWidget(_titulo, 0, Qt::AlignVCenter);
    row->addWidget(_siguiente, 0, Qt::AlignVCenter);
    // The arrows emit only a direction, -1 or 1; what one step covers is up to the receiver.
    connect(_anterior, &QAbstractButton::clicked, this, [this] { Q_EMIT moverPedido(-1); });
    connect(_siguiente, &QAbstractButton::clicked, this, [this] { Q_EMIT moverPedido(1); });
}

void PlannerNavFecha::setTitulo(const QString &titulo)
{
    _titulo->setText(titulo);
    _titulo->setAccessibleName(titulo);
}

QString PlannerNavFecha::titulo() const
{
    return _titulo->text();
}

// --- PlannerBar -------------------------------------------------------------------------------

namespace {

// The rounded pill that holds the period segments.
class Periodos : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(shape, color(ColorRole::FieldFill));
    }
};

}  // namespace

PlannerBar::PlannerBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerBar"));
    auto *wrap = new PlannerWrapLayout(this, 12, 8);
    wrap->setContentsMargins(16, 12, 16, 12);

    _periodos = new Periodos(this);
    _periodos->setAccessibleName(QStringLiteral("Periodo"));
    auto *seg = new QHBoxLayout(_periodos);
    seg->setContentsMargins(4, 4, 4, 4);
    seg->setSpacing(0);
    // The order matters: mostrar compares a button's position here with the numeric value of its
    // Vista, so this list and the enum must stay in step.
    const QList<QPair<QString, Vista>> segmentos{{QStringLiteral("Día"), Vista::dia},
                                                 {QStringLiteral("Semana"), Vista::semana},
                                                 {QStringLiteral("Mes"), Vista::mes}};
    for (const auto &[texto, vista] : segmentos) {
        auto *b = new PlannerPillButton(texto, PlannerPillButton::Look::segment, _periodos);
        seg->addWidget(b);
        _segmentos << b;
        // Each button's handler captures its own copy, which stays valid after the loop and the
        // local list are gone.
        const Vista v = vista;
        connect(b, &QAbstractButton::clicked, this, [this, v] { Q_EMIT vistaElegida(v); });
    }
    wrap->addWidget(_periodos);

    _nav = new PlannerNavFecha(170, this);
    connect(_nav, &PlannerNavFecha::moverPedido, this, &PlannerBar::moverPedido);
    wrap->addWidget(_nav);

    _hoy = new PlannerPillButton(QStringLiteral("Hoy"), PlannerPillButton::Look::outlined, this);
    connect(_hoy, &QAbstractButton::clicked, this, &PlannerBar::hoyPedido);
    wrap->addWidget(_hoy);
}

// Selects the segment whose position equals the view's value and clears the others, which leaves
// at most one selected.
void PlannerBar::mostrar(Vista vista, const QString &titulo)
{
    for (int i = 0; i < _segmentos.size(); ++i)
        _segmentos[i]->setSeleccionado(i == int(vista));
    _nav->setTitulo(titulo);
}

}  // namespace tavik

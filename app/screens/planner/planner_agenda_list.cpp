/*
 * Shows the agenda as groups of rows painted on one canvas inside a scroll area, under a header
 * whose controls act on the planner view. Data comes in through the view's reconstruido signal,
 * which runs mostrar: it groups the items, stores the groups if they differ from those shown, and
 * has the canvas lay them out again. Painting, tooltips and row lookup then read that layout.
 * Clicks go the other way, as signals to the view, and change the list only through its next
 * rebuild. Canvas entries are indexes into _grupos, so replacing the groups must be followed at
 * once by rehacer.
 */
#include "screens/planner/planner_agenda_list.h"

#include "screens/planner/planner_bar.h"
#include "screens/planner/planner_box.h"
#include "screens/planner/planner_widgets.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_view.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/styled_label.h"
#include "widgets/transparent_scroll.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tavik {

namespace {
constexpr int kPadX = 20;
constexpr int kCirculo = 40;
constexpr int kPadTop = 4;
constexpr int kPadBottom = 16;
}  // namespace

// The drawn groups and rows. Rows are laid out once per change (a y per entry) and only those
// that meet the exposed area are painted.
class PlannerAgendaList::Lienzo : public QWidget {
public:
    explicit Lienzo(PlannerAgendaList *owner) : QWidget(owner), _owner(owner)
    {
        setObjectName(QStringLiteral("agendaLienzo"));
        setAccessibleName(QStringLiteral("Lista de la agenda"));
        setAutoFillBackground(false);
    }

    // One laid-out heading or row. The entries are kept in rising y with no gaps between them,
    // which the binary searches below depend on.
    struct Entrada {
        int y = 0;
        int grupo = 0;
        int fila = -1;  // -1: the group's heading
        int alto() const { return fila < 0 ? kAltoGrupo : kAltoFila; }
    };

    // Turns the owner's groups into entries, stacking heights from the top padding down. With a
    // group of two rows and one of a single row, the headings land at 4 and 178, the rows at 50,
    // 114 and 224, and the minimum height is 288 + 16 = 304. It must run after each change of
    // _grupos, because older entries may point at rows that are gone.
    void rehacer()
    {
        _entradas.clear();
        int y = kPadTop;
        const auto &grupos = _owner->_grupos;
        for (int g = 0; g < grupos.size(); ++g) {
            _entradas.append({y, g, -1});
            y += kAltoGrupo;
            for (int f = 0; f < grupos[g].filas.size(); ++f) {
                _entradas.append({y, g, f});
                y += kAltoFila;
            }
        }
        setMinimumHeight(grupos.isEmpty() ? 0 : y + kPadBottom);
        setAccessibleDescription(grupos.isEmpty() ? QStringLiteral("Nada en estos días.") : QString());
        update();
    }

    // Where the content scrolled to at `top` should scroll now that the groups changed from
    // `antes`: the first entry that was in sight at the top and is still listed stays where it
    // was on screen; when none is, the same place (nothing to follow). Rows are followed by
    // their item, headings by their title.
    int seguir(const QList<AgendaGrupo> &antes, const QList<Entrada> &entradasAntes, int top) const
    {
        // The old entries are read against `antes` and the current ones against the owner's
        // groups; mixing the two pairs would index the wrong rows.
        const auto &grupos = _owner->_grupos;
        auto clave = [](const QList<AgendaGrupo> &gs, const Entrada &e) {
            return e.fila < 0 ? gs[e.grupo].titulo : gs[e.grupo].filas[e.fila].item.titulo;
        };
        // A multi-hash, since a title can occur more than once, for instance when the same task is
        // listed on several days. The title only narrows the search; the full comparison comes
        // below.
        QMultiHash<QString, qsizetype> nuevas;
        for (qsizetype i = 0; i < _entradas.size(); ++i)
            nuevas.insert(clave(grupos, _entradas[i]), i);
        // Finds the first old entry whose bottom edge lies below `top`. A row from 50 to 114 is
        // still found at 113, while at 114 the search gives the entry after it.
        auto it = std::upper_bound(entradasAntes.cbegin(), entradasAntes.cend(), top,
                                   [](int y, const Entrada &e) { return y < e.y + e.alto(); });
        for (; it != entradasAntes.cend(); ++it) {
            const auto [desde, hasta] = nuevas.equal_range(clave(antes, *it));
            for (auto n = desde; n != hasta; ++n) {
                const Entrada &e = _entradas[*n];
                // Headings and rows share the hash, so a row titled like a heading has to be ruled
                // out here.
                if ((it->fila < 0) != (e.fila < 0))
                    continue;
                // A heading matches by title alone, a row only if its whole item is equal. An item
                // that was edited is therefore not followed, and the search goes on to the next
                // old entry.
                if (it->fila < 0 || antes[it->grupo].filas[it->fila].item == grupos[e.grupo].filas[e.fila].item)
                    return top + e.y - it->y;
            }
        }
        return top;
    }
    const QList<Entrada> &entradas() const { return _entradas; }

    // Gives the full-width rectangle in canvas coordinates, also for a heading when `fila` is -1.
    // No match gives a null rectangle.
    QRect rectDe(int grupo, int fila) const
    {
        for (const Entrada &e : _entradas)
            if (e.grupo == grupo && e.fila == fila)
                return QRect(0, e.y, width(), e.alto());
        return {};
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const Entrada *e = entradaEn(help->pos().y());
            if (e && e->fila >= 0) {
                const AgendaFila &fila = _owner->_grupos[e->grupo].filas[e->fila];
                // Rows may show the title cut short, so the tooltip carries it in full. It is
                // escaped because QToolTip would otherwise render text that looks like HTML as
                // markup.
                QToolTip::showText(help->globalPos(), fila.item.titulo.toHtmlEscaped(), this);
            } else {
                QToolTip::hideText();
            }
            // Reports the event as handled even over a heading or empty space, so it does not pass
            // on to the parent widget.
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &grupos = _owner->_grupos;
        if (grupos.isEmpty()) {
            const TextStyle vacio = textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted));
            p.setFont(vacio.font());
            p.setPen(vacio.color);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Nada en estos días."));
            return;
        }
        const QRect clip = event->rect();
        // The first entry that reaches into the exposed area.
        auto it = std::upper_bound(_entradas.cbegin(), _entradas.cend(), clip.top(),
                                   [](int top, const Entrada &e) { return top < e.y + e.alto(); });
        // Entries are sorted by y, so the loop can stop at the first one that starts below the
        // exposed area.
        for (; it != _entradas.cend() && it->y <= clip.bottom(); ++it) {
            if (it->fila < 0)
                pintarGrupo(p, *it, grupos[it->grupo]);
            else
                pintarFila(p, *it, grupos[it->grupo].filas[it->fila]);
        }
    }

private:
    // Finds the entry under a y position, or null in the padding above the first entry and below
    // the last. The pointer is into _entradas and holds only until the next rehacer.
    const Entrada *entradaEn(int y) const
    {
        auto it = std::upper_bound(_entradas.cbegin(), _entradas.cend(), y,
                                   [](int top, const Entrada &e) { return top < e.y + e.alto(); });
        // The search alone would give the first entry for a y inside the top padding; the second
        // test rejects that.
        return it != _entradas.cend() && it->y <= y ? &*it : nullptr;
    }

    void pintarGrupo(QPainter &p, const Entrada &e, const AgendaGrupo &grupo)
    {
        const TextStyle titulo = textStyle(TextRole::TitleMedium).withSize(15).withWeight(700);
        const TextStyle cuenta = titulo.withWeight(600).withColor(color(ColorRole::TextMuted));
        // The text area is 24 pixels high, 16 below the entry's top and 6 above its bottom, which
        // puts more space before a heading than after it.
        const QRectF area(kPadX, e.y + 16, width() - 2 * kPadX, kAltoGrupo - 22);
        const QFontMetricsF tm(titulo.font());
        // Keeps 48 pixels free so that the count still has room after a long title.
        const QString texto = tm.elidedText(grupo.titulo, Qt::ElideRight, area.width() - 48);
        p.setFont(titulo.font());
        p.setPen(titulo.color);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, texto);
        // The count starts after the title as drawn, with the gap measured as three spaces in the
        // title's font.
        const qreal x = area.left() + tm.horizontalAdvance(texto + QStringLiteral("   "));
        p.setFont(cuenta.font());
        p.setPen(cuenta.color);
        p.drawText(QRectF(x, area.top(), area.right() - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(grupo.filas.size()));
    }

    // Lays the row out from both ends: the circle on the left, the pills inward from the right,
    // and the two text lines in what remains.
    void pintarFila(QPainter &p, const Entrada &e, const AgendaFila &fila)
    {
        p.save();
        if (fila.pasado)
            p.setOpacity(0.5);
        const int w = width();
        const qreal cy = e.y + kAltoFila / 2.0;
        paintCirculo(p, QRectF(kPadX, cy - kCirculo / 2.0, kCirculo, kCirculo), fila.item.icono, fila.item.color);

        // The pills, from the right edge: the label, then "Próximo" before it.
        qreal right = w - kPadX;
        // What paintPill returns is taken off `right`, so the next pill and the text end to the
        // left of this one.
        right -= paintPill(p, right, cy, fila.item.etiqueta, fila.item.color);
        if (fila.proximo) {
            right -= 6;
            right -= paintPill(p, right, cy, QStringLiteral("Próximo"), PlannerAgenda::kColorProximo);
        }

        const qreal left = kPadX + kCirculo + 14;
        // At a width of 400, a label taking 80 pixels leaves right at 300; with left at 74 and the
        // gap of 12 the text gets 214. On a very narrow list the result is held at 0 rather than
        // going negative.
        const qreal textW = std::max<qreal>(0, right - 12 - left);
        const TextStyle titulo = textStyle(TextRole::BodyMedium).withSize(14.5).withWeight(600).withColor(color(ColorRole::TextPrimary));
        const TextStyle linea = textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(ColorRole::TextMuted));
        const QFontMetricsF tm(titulo.font());
        const QFontMetricsF lm(linea.font());
        // Both lines and the 3 pixels between them are centred in the row as one block.
        const qreal alto = tm.height() + 3 + lm.height();
        const qreal top = cy - alto / 2;
        p.setFont(titulo.font());
        p.setPen(titulo.color);
        p.drawText(QRectF(left, top, textW, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(fila.item.titulo, Qt::ElideRight, textW));
        p.setFont(linea.font());
        p.setPen(linea.color);
        p.drawText(QRectF(left, top + tm.height() + 3, textW, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lm.elidedText(fila.segundaLinea, Qt::ElideRight, textW));
        p.restore();

        // Drawn after the restore so that a past row's half opacity does not fade the separator.
        // The half pixel keeps the line inside the row's own last pixel line.
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.drawLine(QPointF(kPadX, e.y + kAltoFila - 0.5), QPointF(w - kPadX, e.y + kAltoFila - 0.5));
    }

    const PlannerAgendaList *_owner;
    QList<Entrada> _entradas;
};

PlannerAgendaList::PlannerAgendaList(PlannerView &view, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agendaLista"));
    setAccessibleName(QStringLiteral("Agenda"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A little space under the list keeps scrolled rows off the rounded bottom corners.
    auto *box = new PlannerBox(QMargins(0, 0, 0, 10), this);
    outer->addWidget(box);

    // Header: the day navigation (and "Hoy") on the left, "Ver completados" on the right; the
    // halves wrap onto two lines on a narrow box.
    auto *header = new QWidget(box);
    auto *wrap = new PlannerWrapLayout(header, 12, 8);
    wrap->setContentsMargins(16, 12, 16, 12);
    auto *izquierda = new QWidget(header);
    auto *izq = new QHBoxLayout(izquierda);
    izq->setContentsMargins(0, 0, 0, 0);
    izq->setSpacing(10);
    _nav = new PlannerNavFecha(200, izquierda);
    _hoy = new PlannerPillButton(QStringLiteral("Hoy"), PlannerPillButton::Look::outlined, izquierda);
    _hoy->setObjectName(QStringLiteral("agendaHoy"));
    izq->addWidget(_nav);
    izq->addWidget(_hoy);
    wrap->addWidget(izquierda);
    auto *derecha = new QWidget(header);
    auto *der = new QHBoxLayout(derecha);
    der->setContentsMargins(0, 0, 0, 0);
    der->setSpacing(10);
    auto *etiqueta = new StyledLabel(QStringLiteral("Ver completados"),
                                     textStyle(TextRole::BodyMedium).withSize(13.5).withColor(color(ColorRole::TextSecondary)),
                                     derecha);
    _switch = new PlannerSwitch(false, derecha);
    _switch->setObjectName(QStringLiteral("agendaVerCompletados"));
    _switch->setAccessibleName(QStringLiteral("Ver completados"));
    der->addWidget(etiqueta);
    der->addWidget(_switch);
    wrap->addWidget(derecha);
    box->body()->addWidget(header);
    box->body()->addWidget(new Divider(1, box));

    _scroll = transparentScrollArea(box);
    _lienzo = new Lienzo(this);
    // Needed even though nothing is listed yet: mostrar returns early while the groups equal the
    // initial empty ones, so a first empty agenda would otherwise never set the canvas height and
    // description.
    _lienzo->rehacer();
    _scroll->setWidget(_lienzo);
    // Has to come after setWidget, which turns automatic background filling on for the widget it
    // takes.
    _lienzo->setAutoFillBackground(false);  // the box shows through
    box->body()->addWidget(_scroll, 1);

    connect(_nav, &PlannerNavFecha::moverPedido, this, &PlannerAgendaList::moverPedido);
    connect(_hoy, &QAbstractButton::clicked, this, &PlannerAgendaList::hoyPedido);
    connect(_switch, &PlannerSwitch::pedido, this, &PlannerAgendaList::verCompletadosPedido);

    // The planner view owns the state: the list calls its actions and redraws on its rebuilds.
    PlannerView *v = &view;
    connect(this, &PlannerAgendaList::moverPedido, v, &PlannerView::mover);
    connect(this, &PlannerAgendaList::hoyPedido, v, &PlannerView::irAHoy);
    connect(this, &PlannerAgendaList::verCompletadosPedido, v, &PlannerView::setVerCompletados);
    auto sync = [this, v] {
        mostrar(v->estado().fecha, v->ahora(), v->agenda().lista, v->estado().verCompletados);
    };
    // With `this` as context, the connection ends when the list is destroyed, so sync cannot run
    // on a dead list.
    connect(v, &PlannerView::reconstruido, this, sync);
    // Fills the list at once instead of waiting for the next rebuild. It comes last because
    // mostrar uses the header controls, the scroll area and the canvas.
    sync();
}

QWidget *PlannerAgendaList::lienzo() const
{
    return _lienzo;
}

QString PlannerAgendaList::cabecera() const
{
    return _nav->titulo();
}

QRect PlannerAgendaList::rectFila(int grupo, int fila) const
{
    return _lienzo->rectDe(grupo, fila);
}

// Updates the header on each call, then touches the canvas only if the groups changed. The header
// goes first because it can change while the groups do not, as between two days with nothing
// listed.
void PlannerAgendaList::mostrar(const QDate &fecha, const QDateTime &now, const QList<PItem> &items, bool verCompletados)
{
    _nav->setTitulo(PlannerAgenda::cabecera(fecha, now));
    _hoy->setVisible(fecha != now.date());
    _switch->setOn(verCompletados);
    QList<AgendaGrupo> grupos = PlannerAgenda::grupos(fecha, now, items);
    if (grupos == _grupos)
        return;
    // The same days with other items (a fetch, the minute's tick): what the owner was looking at
    // stays in place on screen, whatever came or went above it.
    QScrollBar *barra = _scroll->verticalScrollBar();
    // A list at its very top is not anchored, so new items above come into view there. Another day
    // or a flipped switch is different content, with no place to keep.
    const bool anclar = barra->value() > 0 && fecha == _fecha && verCompletados == _verCompletados;
    const QList<AgendaGrupo> antes = std::exchange(_grupos, std::move(grupos));
    // The old entries and scroll position are taken before rehacer, which rebuilds the entries and
    // may change the scroll range.
    const auto entradasAntes = _lienzo->entradas();
    const int top = barra->value();
    _fecha = fecha;
    _verCompletados = verCompletados;
    _lienzo->rehacer();
    if (!anclar)
        return;
    const int destino = _lienzo->seguir(antes, entradasAntes, top);
    if (destino == top)
        return;
    // The scroll range follows the new height at once, so the new place can be set now.
    _lienzo->resize(_lienzo->width(), std::max(_scroll->viewport()->height(), _lienzo->minimumHeight()));
    barra->setValue(destino);
}

}  // namespace tavik

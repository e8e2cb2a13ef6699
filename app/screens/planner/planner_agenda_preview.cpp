/*
 * Paints a flat list of items under date headings on a single widget inside a scroll area.
 * setItems stores a changed list and has the inner widget recompute its rows, and painting then
 * reads both: the rows give the positions and index into the owner's items. The two must therefore
 * change together. Nothing here sorts, so the items have to arrive in date order.
 */
#include "screens/planner/planner_agenda_preview.h"

#include "screens/planner/planner_box.h"
#include "screens/planner/planner_state.h"
#include "theme/tavik_theme.h"
#include "utils/hora_corta.h"
#include "widgets/transparent_scroll.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kAltoFila = 34;
constexpr int kAltoCabecera = 40;
}  // namespace

class PlannerAgendaPreview::Lista : public QWidget {
public:
    explicit Lista(PlannerAgendaPreview *owner) : QWidget(owner), _owner(owner) {}

    // A placed heading or item row; `item` indexes the owner's _items, and `fecha` is the text
    // source for headings.
    struct Fila {
        int y = 0;
        int item = -1;  // -1: a date header
        QDate fecha;
    };

    // Adds a heading wherever the date differs from the previous item's, so unsorted items would
    // repeat headings. Two items on one day and one on the next give headings at 8 and 116, rows
    // at 48, 82 and 156, and a height of 190 + 8 = 198.
    void rehacer()
    {
        _filas.clear();
        int y = 8;
        // Starts as a null date, which differs from any valid one, so the first dated item gets
        // its heading.
        QDate last;
        for (int i = 0; i < _owner->_items.size(); ++i) {
            const QDate d = _owner->_items[i].inicio.date();
            if (d != last) {
                _filas.append({y, -1, d});
                y += kAltoCabecera;
                last = d;
            }
            _filas.append({y, i, d});
            y += kAltoFila;
        }
        setFixedHeight(y + 8);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect clip = event->rect();
        const TextStyle head = textStyle(TextRole::TitleMedium).withSize(14).withWeight(700);
        const TextStyle hora = textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(ColorRole::TextMuted));
        const TextStyle titulo = textStyle(TextRole::BodyMedium).withSize(13.5).withColor(color(ColorRole::TextPrimary));
        const TextStyle etiqueta = textStyle(TextRole::BodySmall).withSize(12).withColor(color(ColorRole::TextMuted));
        const int left = 20, right = width() - 20;
        for (const Fila &f : _filas) {
            const int h = f.item < 0 ? kAltoCabecera : kAltoFila;
            // Skips rows outside the exposed area, so a long list costs one cheap test per hidden
            // row instead of text drawing.
            if (f.y + h < clip.top() || f.y > clip.bottom())
                continue;
            if (f.item < 0) {
                p.setFont(head.font());
                p.setPen(head.color);
                p.drawText(QRect(left, f.y + 12, right - left, h - 12), Qt::AlignLeft | Qt::AlignVCenter,
                           PlannerPeriods::fechaCorta(f.fecha));
                continue;
            }
            const PItem &item = _owner->_items[f.item];
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(item.color));
            p.drawEllipse(QRectF(left, f.y + (h - 8) / 2.0, 8, 8));
            p.setFont(hora.font());
            p.setPen(hora.color);
            // An all-day item leaves the time column blank; its title still starts at the same x,
            // which keeps the titles aligned.
            if (!item.todoElDia)
                p.drawText(QRect(left + 18, f.y, 48, h), Qt::AlignLeft | Qt::AlignVCenter, horaCorta(item.inicio));
            const QFontMetrics ef(etiqueta.font());
            const int etiquetaW = ef.horizontalAdvance(item.etiqueta);
            p.setFont(etiqueta.font());
            p.setPen(etiqueta.color);
            p.drawText(QRect(right - etiquetaW, f.y, etiquetaW, h), Qt::AlignRight | Qt::AlignVCenter, item.etiqueta);
            p.setFont(titulo.font());
            p.setPen(titulo.color);
            // The title gets what the label leaves. At a width of 400 with a 60 pixel label that
            // is 380 - 60 - 12 - 90 = 218, and never less than 0.
            const QRect t(left + 70, f.y, std::max(0, right - etiquetaW - 12 - (left + 70)), h);
            p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(titulo.font()).elidedText(item.titulo, Qt::ElideRight, t.width()));
        }
    }

private:
    const PlannerAgendaPreview *_owner;
    QList<Fila> _filas;
};

PlannerAgendaPreview::PlannerAgendaPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerAgendaPreview"));
    setAccessibleName(QStringLiteral("Agenda"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new PlannerBox(QMargins(0, 4, 0, 4), this);
    layout->addWidget(box);
    _scroll = transparentScrollArea(box);
    _lista = new Lista(this);
    _scroll->setWidget(_lista);
    // Comes after setWidget, which switches the background filling on.
    _lista->setAutoFillBackground(false);  // the box shows through
    box->body()->addWidget(_scroll);
}

void PlannerAgendaPreview::setItems(const QList<PItem> &items)
{
    // An equal list keeps its layout and causes no repaint.
    if (items == _items)
        return;
    _items = items;
    _lista->rehacer();
}

}  // namespace tavik

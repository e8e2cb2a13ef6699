/*
 * Lays out and paints one or more days side by side from the lists given to setDatos, which splits
 * each day into timed and all-day items. Three inner widgets paint the header, the strip and the
 * grid; they keep no data of their own but read the owner's dates, items and time while painting.
 * They share _anchoColumna, measured on the grid, so that their columns have the same width. The
 * first showing queues one initial scroll, made in the grid's own scroll area or asked of the page
 * through a signal.
 */
#include "screens/planner/planner_time_line.h"

#include "screens/planner/planner_state.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/hora_corta.h"
#include "widgets/transparent_scroll.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

constexpr int kAltoChip = 4 + 15 + 4;  // inner space and one 12 px line
// Space left free on each side of a chip, so neighbouring chips stand 4 px apart and each takes 23
// + 4 = 27 px of height.
constexpr int kMargenChip = 2;

// Up to `maxLines` lines of `text` at `width`, the last one cut with an ellipsis.
QStringList lineas(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF fm(font);
    // Text that fits skips the line layout; elidedText returns it unchanged. With one line
    // allowed, longer text is cut straight away.
    if (maxLines <= 1 || fm.horizontalAdvance(text) <= width)
        return {fm.elidedText(text, Qt::ElideRight, width)};
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList out;
    while (true) {
        QTextLine line = layout.createLine();
        // createLine gives an invalid line once the text is used up, which ends the loop when
        // fewer than maxLines were needed.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() == maxLines - 1) {
            // The last line allowed takes all the text that remains, not just what wraps into it,
            // so elidedText sees the overflow and adds the ellipsis.
            out << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // A word longer than the width is cut with an ellipsis too.
        out << fm.elidedText(text.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight, width);
    }
    layout.endLayout();
    return out;
}

// Mixes the colour into the card's fill and returns an opaque result, so the hour lines painted
// before a block do not show through it. The colour's own alpha scales the opacity: an opaque one
// at 0.16 over a channel of 1.0, with its own channel at 0, gives 1.0 * 0.84 + 0 = 0.84.
QColor mezclaSobreFondo(QRgb rgba, qreal opacity)
{
    const QColor base = color(ColorRole::CardFill);
    const QColor c = QColor::fromRgba(rgba);
    const qreal a = opacity * c.alphaF();
    return QColor::fromRgbF(float(base.redF() * (1 - a) + c.redF() * a), float(base.greenF() * (1 - a) + c.greenF() * a),
                            float(base.blueF() * (1 - a) + c.blueF() * a));
}

}  // namespace

// --- the scrolling grid ------------------------------------------------------------------------

class PlannerTimeLineCanvas : public QWidget {
public:
    explicit PlannerTimeLineCanvas(PlannerTimeLine *owner) : QWidget(owner), _owner(owner)
    {
        // The height is fixed for the whole day; the width comes from outside, and the columns are
        // worked out from it at each paint.
        setFixedHeight(PlannerLayout::kAltoGrilla);
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Línea de tiempo"));
    }

    // The blocks of every column in the grid's coordinates, with their items.
    QList<QPair<QRectF, PItem>> bloques() const
    {
        QList<QPair<QRectF, PItem>> out;
        const qreal colW = _owner->_anchoColumna();
        for (int c = 0; c < _owner->_timed.size(); ++c) {
            const auto &items = _owner->_timed[c];
            const auto placed = PlannerLayout::bloques(items, colW);
            // placed[i] is taken as the place of items[i], so PlannerLayout::bloques has to keep
            // the order of its input. Its rectangles are relative to the column: with columns 100
            // px wide, column 2 is moved right by the hour margin plus 200.
            for (int i = 0; i < placed.size(); ++i)
                out.append({placed[i].rect.translated(PlannerLayout::kMargenHoras + c * colW, PlannerLayout::kArribaGrilla),
                            items[i]});
        }
        return out;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            const auto all = bloques();
            // Searched from the last block to the first, the reverse of the painting order, so
            // where blocks overlap the tooltip is that of the one on top.
            for (auto it = all.crbegin(); it != all.crend(); ++it) {
                if (it->first.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), PlannerTimeLine::tooltipDe(it->second), this);
                    return true;
                }
            }
            // Over empty grid a tooltip left from an earlier block is taken away.
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int right = width() - PlannerLayout::kMargenDerecho;
        // Only the blocks in the part being painted (the canvas is a whole day tall, and a busy day
        // holds hundreds of blocks): each draws inside its own rectangle.
        const QRectF pintada(event->rect());
        // Hour rows.
        const TextStyle horaStyle = textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextMuted));
        p.setFont(horaStyle.font());
        // There are 25 lines but 24 labels: the line at 24 closes the day and has no hour text.
        // For i = 7 the label is 07:00.
        for (int i = 0; i <= 24; ++i) {
            const qreal y = PlannerLayout::kArribaGrilla + i * PlannerLayout::kPxHora;
            if (i < 24) {
                p.setPen(horaStyle.color);
                p.drawText(QRectF(0, y - 10, PlannerLayout::kMargenHoras, 20), Qt::AlignCenter,
                           QStringLiteral("%1:00").arg(i, 2, 10, QLatin1Char('0')));
            }
            p.setPen(QPen(color(ColorRole::Hairline), 1));
            // The half pixel centres the 1 px pen on a pixel row; on a whole coordinate
            // antialiasing would smear it over two rows.
            p.drawLine(QPointF(PlannerLayout::kMargenHoras, y + 0.5), QPointF(right, y + 0.5));
        }
        // Faint separators between the columns of a week.
        const int n = int(_owner->_fechas.size());
        const qreal colW = _owner->_anchoColumna();
        // Starts at 1 because a separator stands at the left edge of its column, and the first
        // column needs none; a single day draws no separator.
        for (int c = 1; c < n; ++c) {
            const qreal x = PlannerLayout::kMargenHoras + c * colW + 0.5;
            p.setPen(QPen(color(ColorRole::Hairline), 1));
            p.drawLine(QPointF(x, PlannerLayout::kArribaGrilla), QPointF(x, height()));
        }
        // Made once per paint and shared, since building fonts and measuring them for each of many
        // blocks would be repeated work.
        const Letra letra(_owner->compacto());
        for (const auto &[rect, item] : bloques())
            if (rect.intersects(pintada))
                pintarBloque(p, rect, item, letra);
        // Painted after the blocks so that the now line lies on top of them.
        if (_owner->ahoraVisible())
            pintarAhora(p, _owner->ahoraTop(), right);
    }

private:
    // The text of the blocks, the same for every block of one paint.
    struct Letra {
        explicit Letra(bool compacto)
            : compacto(compacto),
              titulo(textStyle(TextRole::BodyMedium).withSize(compacto ? 11.5 : 13.5).withWeight(600)
                         .withColor(color(ColorRole::TextPrimary))),
              segunda(textStyle(TextRole::BodySmall).withSize(11.5).withColor(color(ColorRole::TextMuted))),
              tf(titulo.font()), sf(segunda.font()), tl(QFontMetricsF(tf).height()), sl(QFontMetricsF(sf).height())
        {
        }
        // Members are initialised in the order declared here, whatever the constructor's list
        // says: the fonts are read from the styles and the line heights from the fonts, so this
        // order has to stay.
        bool compacto;
        TextStyle titulo, segunda;
        QFont tf, sf;
        qreal tl, sl;
    };

    // Paints one block: a tinted rounded card, a colour bar at its left, then the text centred
    // vertically. How much text it shows depends on the height left inside, and whether several
    // dates are shown decides the padding, the icon and the length of the second line.
    void pintarBloque(QPainter &p, const QRectF &rect, const PItem &item, const Letra &letra)
    {
        const bool compacto = letra.compacto;
        // The column width goes down to 0 in a very narrow widget, and then there is nothing to
        // draw.
        if (rect.width() <= 0)
            return;
        QPainterPath shape;
        shape.addRoundedRect(rect, 10, 10);
        p.fillPath(shape, mezclaSobreFondo(item.color, 0.16));
        p.save();
        // The bar is a plain rectangle; the clip gives it the card's rounded corners.
        p.setClipPath(shape);
        p.fillRect(QRectF(rect.left(), rect.top(), 4, rect.height()), QColor::fromRgba(item.color));
        p.restore();

        const qreal padX = compacto ? 6 : 12;
        // A 200 by 60 block on a single day has 12 px of padding, so its inside starts 16 px from
        // the left, ends 12 px from the right and measures 172 by 52.
        const QRectF inner = rect.adjusted(4 + padX, 4, -padX, -4);  // after the colour bar
        // Above 40 px inside, so a block taller than 48 px, there is room for the second line and,
        // on a single day, the icon. The same flag decides the space kept for that line below.
        const bool alto = inner.height() > 40;
        qreal x = inner.left();
        if (!compacto && alto) {
            paintIcon(p, QRectF(x, inner.center().y() - 9, 18, 18), item.icono, QColor::fromRgba(item.color));
            x += 18 + 10;
        }
        // In the 172 px example the icon and its gap take 28, leaving 144 for text.
        const qreal w = std::max<qreal>(0, inner.right() - x);
        // A block too narrow for any text (a busy day's lanes) shows its colours only: every
        // line would be cut to nothing.
        if (w <= 0)
            return;
        const TextStyle &tituloStyle = letra.titulo;
        const TextStyle &segundaStyle = letra.segunda;
        const QFont &tf = letra.tf;
        const QFont &sf = letra.sf;
        const qreal tl = letra.tl;
        const qreal sl = letra.sl;
        // The loop below keeps at least one title line even if the block is lower than the line;
        // the clip set before drawing then holds it inside. With title lines of 18 px and a second
        // line of 15, two title lines need 51 px and fit in 52.
        QStringList titulo = lineas(item.titulo, tf, w, alto ? 2 : 1);
        // Only as many title lines as the block holds.
        while (titulo.size() > 1 && titulo.size() * tl + (alto ? sl : 0) > inner.height())
            titulo.removeLast();
        QString segunda;
        if (alto) {
            segunda = compacto ? horaCorta(item.inicio)
                               : horaCorta(item.inicio) + QStringLiteral(" – ") + horaCorta(item.fin)
                                     + QStringLiteral(" · ") + item.etiqueta;
            segunda = QFontMetricsF(sf).elidedText(segunda, Qt::ElideRight, w);
        }
        const qreal total = titulo.size() * tl + (alto ? sl : 0);
        // Text higher than the inside starts at its top instead of above it, so what is cut off is
        // the end.
        qreal y = inner.top() + std::max<qreal>(0, (inner.height() - total) / 2);
        p.save();
        // Leaves out the 4 px colour bar and a 1 px rim, so text cannot be painted over them.
        p.setClipRect(rect.adjusted(4, 1, -1, -1));
        p.setFont(tf);
        p.setPen(tituloStyle.color);
        for (const QString &line : titulo) {
            p.drawText(QRectF(x, y, w, tl), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += tl;
        }
        if (alto) {
            p.setFont(sf);
            p.setPen(segundaStyle.color);
            p.drawText(QRectF(x, y, w, sl), Qt::AlignLeft | Qt::AlignVCenter, segunda);
        }
        p.restore();
    }

    // top lies 10 px above the current time's position, so both the pill, centred in a 20 px band,
    // and the dashes, 2 px high at top + 9, have their middle on it. A pill 18 px high starts 1 px
    // below top.
    void pintarAhora(QPainter &p, qreal top, int right)
    {
        const TextStyle style = textStyle(TextRole::BodySmall).withSize(11).withWeight(800).withColor(color(ColorRole::InkOnGold));
        const QFont f = style.font();
        const QString texto = horaCorta(_owner->_now);
        const QFontMetricsF fm(f);
        const qreal pillW = fm.horizontalAdvance(texto) + 14;
        const qreal pillH = fm.height() + 4;
        const qreal x0 = 6;
        const QRectF pill(x0, top + (20 - pillH) / 2, pillW, pillH);
        QPainterPath shape;
        shape.addRoundedRect(pill, pillH / 2, pillH / 2);
        p.fillPath(shape, color(ColorRole::Gold));
        p.setFont(f);
        p.setPen(style.color);
        p.drawText(pill, Qt::AlignCenter, texto);
        const qreal start = pill.right();
        const qreal restante = right - start;
        // Each dash takes 8 px, 5 of them painted. With 100 px left there are 12 dashes and the
        // last ends at 3 + 88 + 5 = 96. If the pill reaches past the right edge the count is
        // negative or 0 and none is drawn.
        const int dashes = int(std::floor(restante / 8));
        for (int i = 0; i < dashes; ++i)
            p.fillRect(QRectF(start + 3 + i * 8, top + 9, 5, 2), color(ColorRole::Gold));
    }

    const PlannerTimeLine *_owner;
};

// --- the week header ---------------------------------------------------------------------------

class PlannerTimeLineHeader : public QWidget {
public:
    explicit PlannerTimeLineHeader(PlannerTimeLine *owner) : QWidget(owner), _owner(owner) { setFixedHeight(58); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal colW = _owner->_anchoColumna();
        const TextStyle dia = textStyle(TextRole::LabelSmall).withSize(11).withColor(color(ColorRole::TextMuted));
        const TextStyle num = textStyle(TextRole::BodyMedium).withSize(13).withWeight(700);
        // Today comes from the time given to setDatos, not from the clock, so the gold circle and
        // the now line agree on the day.
        const QDate hoy = _owner->_now.date();
        for (int c = 0; c < _owner->_fechas.size(); ++c) {
            const QDate d = _owner->_fechas[c];
            const qreal x = PlannerLayout::kMargenHoras + c * colW;
            p.setFont(dia.font());
            p.setPen(dia.color);
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the - 1. An invalid date
            // would give 0 and an index of -1, so the dates have to be valid.
            p.drawText(QRectF(x, 6, colW, 16), Qt::AlignCenter, PlannerPeriods::diasCortos().at(d.dayOfWeek() - 1).toUpper());
            const QRectF circle(x + (colW - 28) / 2, 24, 28, 28);
            const bool today = d == hoy;
            if (today) {
                p.setPen(Qt::NoPen);
                p.setBrush(color(ColorRole::Gold));
                p.drawEllipse(circle);
            }
            p.setFont(num.font());
            p.setPen(today ? color(ColorRole::InkOnGold) : color(ColorRole::TextPrimary));
            p.drawText(circle, Qt::AlignCenter, QString::number(d.day()));
        }
    }

private:
    const PlannerTimeLine *_owner;
};

// --- the all-day strip -------------------------------------------------------------------------

class PlannerAllDayStrip : public QWidget {
public:
    explicit PlannerAllDayStrip(PlannerTimeLine *owner) : QWidget(owner), _owner(owner) {}

    // The fullest day sets the height for all columns, and no items at all gives 0, which hides
    // the strip. With two items at most: 6 + 2 * 27 + 6 + 1 = 67, the final 1 being the row of the
    // bottom line.
    int alto() const
    {
        int most = 0;
        for (const auto &items : _owner->_todoElDia)
            most = std::max(most, int(items.size()));
        return most == 0 ? 0 : 6 + most * (kAltoChip + 2 * kMargenChip) + 6 + 1;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal colW = _owner->_anchoColumna();
        const QRectF pintada(event->rect());
        const TextStyle style = textStyle(TextRole::BodySmall).withSize(12).withWeight(600).withColor(color(ColorRole::TextPrimary));
        p.setFont(style.font());
        const QFontMetricsF fm(style.font());
        for (int c = 0; c < _owner->_todoElDia.size(); ++c) {
            qreal y = 6;
            for (const PItem &item : _owner->_todoElDia[c]) {
                const QRectF chip(PlannerLayout::kMargenHoras + c * colW + kMargenChip, y + kMargenChip,
                                  colW - 2 * kMargenChip, kAltoChip);
                if (!chip.intersects(pintada)) {
                    // A chip outside the painted part still takes its place, or the ones below it
                    // would move up in a partial repaint.
                    y += kAltoChip + 2 * kMargenChip;
                    continue;
                }
                QPainterPath shape;
                shape.addRoundedRect(chip, 8, 8);
                p.fillPath(shape, withOpacity(QColor::fromRgba(item.color), 0.18));
                p.setPen(style.color);
                const QRectF text = chip.adjusted(8, 4, -8, -4);
                p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(item.titulo, Qt::ElideRight, text.width()));
                y += kAltoChip + 2 * kMargenChip;
            }
        }
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    const PlannerTimeLine *_owner;
};

// --- PlannerTimeLine ---------------------------------------------------------------------------

PlannerTimeLine::PlannerTimeLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerTimeLine"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _cabecera = new PlannerTimeLineHeader(this);
    _strip = new PlannerAllDayStrip(this);
    _scroll = transparentScrollArea(this);
    _canvas = new PlannerTimeLineCanvas(this);
    _scroll->setWidget(_canvas);
    // Has to follow setWidget(), which turns the widget's background fill on.
    _canvas->setAutoFillBackground(false);  // the box shows through
    column->addWidget(_cabecera);
    column->addWidget(_strip);
    column->addWidget(_scroll, 1);
    // Both stay hidden until setDatos finds more than one date or an all-day item, so an empty
    // time line is just the grid.
    _cabecera->hide();
    _strip->hide();
}

// Replaces everything shown. _timed and _todoElDia get one list per date, empty ones included, so
// a column number is a valid index into both as well as into _fechas.
void PlannerTimeLine::setDatos(const QList<QDate> &fechas, const QList<QList<PItem>> &items, const QDateTime &now)
{
    _fechas = fechas;
    _now = now;
    _timed.clear();
    _todoElDia.clear();
    for (int i = 0; i < fechas.size(); ++i) {
        QList<PItem> timed, allDay;
        // A date without a list in items counts as an empty day, and lists beyond the last date
        // are not read: three dates with two lists give an empty third column.
        for (const PItem &item : i < items.size() ? items[i] : QList<PItem>())
            (item.todoElDia ? allDay : timed) << item;
        _timed << timed;
        _todoElDia << allDay;
    }
    _cabecera->setVisible(fechas.size() > 1);
    // alto() reads _todoElDia, so it is asked after the split above. The height is set before the
    // strip is shown, so it does not appear at an old size.
    const int strip = _strip->alto();
    _strip->setFixedHeight(strip);
    _strip->setVisible(strip > 0);
    _cabecera->update();
    _strip->update();
    // The grid keeps its size when the data changes, so no resize would repaint it; the repaint is
    // asked for here.
    _canvas->update();
}

QScrollBar *PlannerTimeLine::scrollBar() const
{
    return _scroll->verticalScrollBar();
}

QWidget *PlannerTimeLine::grilla() const
{
    return _canvas;
}

qreal PlannerTimeLine::_anchoColumna() const
{
    const qreal w = _canvas->width() - PlannerLayout::kMargenHoras - PlannerLayout::kMargenDerecho;
    // At least one column is assumed, so no division by zero happens before the first setDatos,
    // and a widget narrower than its margins gives 0 instead of a negative width. With 700 px
    // between the margins, seven dates get 100 each.
    return std::max<qreal>(0, w / qreal(std::max<qsizetype>(1, _fechas.size())));
}

QList<QRectF> PlannerTimeLine::bloquesDe(int columna) const
{
    QList<QRectF> out;
    // A column out of range gives an empty list, so callers may ask before any data is set.
    if (columna < 0 || columna >= _timed.size())
        return out;
    const qreal colW = _anchoColumna();
    // Uses the same layout call and shift as the canvas does when painting; a change to one has to
    // be made in the other too, or these rectangles no longer match the drawn blocks.
    for (const auto &b : PlannerLayout::bloques(_timed[columna], colW))
        out << b.rect.translated(PlannerLayout::kMargenHoras + columna * colW, PlannerLayout::kArribaGrilla);
    return out;
}

bool PlannerTimeLine::ahoraVisible() const
{
    // An invalid time, as before the first setDatos, counts as not visible.
    return _now.isValid() && _fechas.contains(_now.date());
}

qreal PlannerTimeLine::ahoraTop() const
{
    // 10 px above the exact time, half of the 20 px band in which pintarAhora centres the pill.
    return PlannerLayout::kArribaGrilla + PlannerLayout::y(_now) - 10;
}

int PlannerTimeLine::altoDiaCompleto() const
{
    // isHidden() tells whether the strip itself was hidden, so the answer is right even while the
    // window around it is not on screen; isVisible() would be false then.
    return _strip->isHidden() ? 0 : _strip->alto();
}

bool PlannerTimeLine::cabeceraVisible() const
{
    return !_cabecera->isHidden();
}

// Gives the uncut title and the full times, which matters in the week, where a block shows at most
// its start time, and for blocks too small for their text.
QString PlannerTimeLine::tooltipDe(const PItem &item)
{
    return item.titulo + QLatin1Char('\n') + horaCorta(item.inicio) + QStringLiteral(" – ") + horaCorta(item.fin)
           + QStringLiteral(" · ") + item.etiqueta;
}

void PlannerTimeLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later showings keep the position the user left.
    if (_scrollHecho)
        return;
    // After the first frame, once the grid has its size.
    QTimer::singleShot(0, this, [this] {
        // Several showings before the timer runs queue several calls; the first that scrolls makes
        // the others return here.
        if (_scrollHecho)
            return;
        // The scroll area has no widget while the grid has been taken out of it, which is how the
        // two cases are told apart.
        if (_scroll->widget()) {
            _scrollHecho = true;
            _paginaPedida = true;
            // The scroll bar limits the value to its range, and that range is right once the grid
            // has been laid out, hence the delay. The hour comes from the last setDatos.
            scrollBar()->setValue(PlannerLayout::scrollInicial(_now));
        } else if (!_paginaPedida) {
            // The grid stands whole in the page: the page scrolls instead. Its own scroll is
            // still made if it gets its scroll area back.
            _paginaPedida = true;
            // _scrollHecho stays false here, so a later showing with the grid back in its scroll
            // area still makes the first scroll there.
            Q_EMIT desplazarPagina(PlannerLayout::scrollInicial(_now));
        }
    });
}

}  // namespace tavik

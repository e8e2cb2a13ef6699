/*
 * Draws a month as a grid of reusable day cells under a row of weekday names. PlannerMonth creates
 * the cells once; setDatos then gives each its date, items and flags, matched by position. A cell
 * works out from its current height how many items fit each time it paints, so a resize needs no
 * new data. A click leaves as diaElegido with the date the cell holds at that moment.
 */
#include "screens/planner/planner_month.h"

#include "screens/planner/planner_state.h"
#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"
#include "widgets/enter_clicks.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace tavik {

namespace {
constexpr int kMargenCelda = 2;
constexpr int kPaddingCelda = 6;
}  // namespace

PlannerMonthCell::PlannerMonthCell(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(24, 24);
}

void PlannerMonthCell::setDatos(const QDate &fecha, const QList<PItem> &items, bool delMes, bool hoy)
{
    // The whole grid is refreshed together, so cells whose data did not change skip the new name
    // and the repaint.
    if (fecha == _fecha && items == _items && delMes == _delMes && hoy == _hoy)
        return;
    _fecha = fecha;
    _items = items;
    _delMes = delMes;
    _hoy = hoy;
    // Painted text does not reach screen readers, so the name carries the day, today's mark and
    // the item count. fecha must be valid: month() of an invalid date is 0, which would index the
    // month table at -1.
    QString name = QString::number(fecha.day()) + QStringLiteral(" de ") + PlannerPeriods::mesesCortos().at(fecha.month() - 1);
    if (hoy)
        name += QStringLiteral(", hoy");
    if (!items.isEmpty())
        name += QStringLiteral(", ") + QString::number(items.size())
                + (items.size() == 1 ? QStringLiteral(" elemento") : QStringLiteral(" elementos"));
    setAccessibleName(name);
    update();
}

qreal PlannerMonthCell::alturaInterior() const
{
    // Margins take 2 × 2 and padding 2 × 6, so a cell 116 high has 100 inside. paintEvent insets
    // its inner rectangle by the same amounts; if the two differ, the row count no longer matches
    // the space.
    return height() - 2 * kMargenCelda - 2 * kPaddingCelda;
}

QString PlannerMonthCell::masTexto() const
{
    const PlannerAjuste a = ajuste();
    return a.resto > 0 ? PlannerLayout::masTexto(a.resto) : QString();
}

void PlannerMonthCell::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PlannerMonthCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kMargenCelda + 0.5, kMargenCelda + 0.5, -kMargenCelda - 0.5, -kMargenCelda - 0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    if (_delMes)
        p.fillPath(shape, color(ColorRole::FieldFill));
    if (underMouse() || hasFocus())
        p.fillPath(shape, color(ColorRole::TextPrimary, 0.05));
    // Today's full gold outline takes precedence over the fainter focus outline; when today's cell
    // has focus, the fill above still shows it.
    if (_hoy) {
        p.setPen(QPen(color(ColorRole::Gold), 1));
        p.drawPath(shape);
    } else if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::Gold, 0.5), 1));
        p.drawPath(shape);
    }
    const QRectF inner = QRectF(rect()).adjusted(kMargenCelda + kPaddingCelda, kMargenCelda + kPaddingCelda,
                                                 -kMargenCelda - kPaddingCelda, -kMargenCelda - kPaddingCelda);
    p.save();
    p.setClipRect(inner);
    const TextStyle num = textStyle(TextRole::BodySmall).withSize(12).withWeight(700);
    p.setFont(num.font());
    p.setPen(_hoy ? color(ColorRole::Gold) : _delMes ? color(ColorRole::TextPrimary) : color(ColorRole::TextMuted));
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, QString::number(_fecha.day()));
    // The 20 px for the number and the 2 + 15 px per row are the 20 and 17 of
    // PlannerLayout::ajuste, so change them together. With 100 px inside and 6 items, 3 rows end
    // at 71 and the remainder line at 88.
    qreal y = inner.top() + 20;
    const PlannerAjuste a = ajuste();
    const TextStyle row = textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextSecondary));
    const QFontMetricsF fm(row.font());
    p.setFont(row.font());
    for (int i = 0; i < a.filas; ++i) {
        const PItem &item = std::as_const(_items)[i];
        y += 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(item.color));
        p.drawEllipse(QRectF(inner.left(), y + (15 - 6) / 2.0, 6, 6));
        p.setPen(row.color);
        const QRectF text(inner.left() + 10, y, inner.width() - 10, 15);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(item.titulo, Qt::ElideRight, text.width()));
        y += 15;
    }
    if (a.resto > 0) {
        const TextStyle mas = textStyle(TextRole::BodySmall).withSize(11).withWeight(600).withColor(color(ColorRole::Gold));
        p.setFont(mas.font());
        p.setPen(mas.color);
        p.drawText(QRectF(inner.left(), y + 2, inner.width(), 15), Qt::AlignLeft | Qt::AlignVCenter,
                   PlannerLayout::masTexto(a.resto));
    }
    p.restore();
}

PlannerMonth::PlannerMonth(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerMonth"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);
    const TextStyle head = textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextMuted));
    for (int c = 0; c < 7; ++c) {
        auto *label = new StyledLabel(PlannerPeriods::diasCortos().at(c).toUpper(), head, this);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(0, 6, 0, 6);
        grid->addWidget(label, 0, c);
        grid->setColumnStretch(c, 1);
    }
    for (int i = 0; i < PlannerLayout::kCeldas; ++i) {
        auto *cell = new PlannerMonthCell(this);
        // Row 0 holds the weekday names, so cell 8 goes to row 2, column 1.
        grid->addWidget(cell, 1 + i / 7, i % 7);
        _celdas << cell;
        // The date is read when the click comes, since the cell is given other dates as the month
        // changes.
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { Q_EMIT diaElegido(cell->fecha()); });
    }
    for (int r = 1; r <= 6; ++r)
        grid->setRowStretch(r, 1);
}

void PlannerMonth::setDatos(const QDate &fecha, const QList<QList<PItem>> &items, const QDateTime &now)
{
    const QList<QDate> fechas = PlannerLayout::celdas(fecha);
    // Relies on one cell per date of celdas. Cells past the end of items get an empty list, so a
    // short list still leaves a full grid of dates.
    for (int i = 0; i < _celdas.size(); ++i)
        _celdas[i]->setDatos(fechas[i], i < items.size() ? items[i] : QList<PItem>(),
                             fechas[i].month() == fecha.month() && fechas[i].year() == fecha.year(),
                             fechas[i] == now.date());
}

PlannerMonthCell *PlannerMonth::celda(const QDate &fecha) const
{
    // Null for a date outside the grid now shown.
    for (auto *c : _celdas)
        if (c->fecha() == fecha)
            return c;
    return nullptr;
}

}  // namespace tavik

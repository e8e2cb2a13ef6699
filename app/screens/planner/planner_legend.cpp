/*
 * Shows coloured dots with a label and a count in a wrapping row. setEntradas hands each
 * LeyendaEntrada to a PlannerLegendEntry, which measures itself in sizeHint and paints with the
 * same two text styles. Entry widgets are reused from call to call, and their hidden state marks
 * which ones are in use.
 */
#include "screens/planner/planner_legend.h"

#include "theme/tavik_theme.h"
#include "widgets/flow_layout.h"

#include <QPainter>

namespace tavik {

namespace {
TextStyle estiloEtiqueta()
{
    return textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(ColorRole::TextMuted));
}
TextStyle estiloCuenta()
{
    return textStyle(TextRole::BodySmall).withSize(12.5).withWeight(700).withColor(color(ColorRole::TextPrimary));
}
}  // namespace

PlannerLegendEntry::PlannerLegendEntry(QWidget *parent) : QWidget(parent) {}

void PlannerLegendEntry::setEntrada(const LeyendaEntrada &entrada)
{
    if (entrada == _entrada)
        return;
    _entrada = entrada;
    setAccessibleName(entrada.etiqueta + QStringLiteral(": ") + QString::number(entrada.cuenta));
    // A longer label or count changes sizeHint, so the layout has to ask for it again; update
    // alone would repaint at the old width.
    updateGeometry();
    update();
}

QSize PlannerLegendEntry::sizeHint() const
{
    const QFontMetrics a(estiloEtiqueta().font());
    const QFontMetrics b(estiloCuenta().font());
    // Dot 9 + gap 6 = 15, the x where paintEvent starts the label; then 4 px before the count. The
    // extra pixel below leaves room for fractional advances.
    const int w = 9 + 6 + a.horizontalAdvance(_entrada.etiqueta) + 4 + b.horizontalAdvance(QString::number(_entrada.cuenta));
    return QSize(w + 1, std::max(a.height(), b.height()));
}

void PlannerLegendEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(_entrada.color));
    p.drawEllipse(QRectF(0, (height() - 9) / 2.0, 9, 9));
    const QFont fa = estiloEtiqueta().font();
    const QFont fb = estiloCuenta().font();
    qreal x = 15;
    p.setFont(fa);
    p.setPen(estiloEtiqueta().color);
    p.drawText(QRectF(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, _entrada.etiqueta);
    x += QFontMetricsF(fa).horizontalAdvance(_entrada.etiqueta) + 4;
    p.setFont(fb);
    p.setPen(estiloCuenta().color);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(_entrada.cuenta));
}

PlannerLegend::PlannerLegend(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerLegend"));
    _flow = new FlowLayout(this, 18, 6);
    _flow->setContentsMargins(18, 10, 18, 10);
}

void PlannerLegend::setEntradas(const QList<LeyendaEntrada> &entradas)
{
    // The pool grows and does not shrink: after 5 entries, a call with 3 hides the last two and
    // keeps them for later.
    while (_entries.size() < entradas.size()) {
        auto *e = new PlannerLegendEntry(this);
        _flow->addWidget(e);
        _entries << e;
    }
    for (int i = 0; i < _entries.size(); ++i) {
        _entries[i]->setVisible(i < entradas.size());
        if (i < entradas.size())
            _entries[i]->setEntrada(entradas[i]);
    }
    _flow->invalidate();
}

QList<LeyendaEntrada> PlannerLegend::entradas() const
{
    QList<LeyendaEntrada> out;
    // isHidden rather than isVisible, so entries are also reported while the legend itself is not
    // on screen.
    for (const auto *e : _entries)
        if (!e->isHidden())
            out << e->entrada();
    return out;
}

}  // namespace tavik

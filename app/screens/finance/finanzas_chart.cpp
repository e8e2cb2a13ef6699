/*
 * Turns the amounts of a period into a bar chart, and lists of categories and months into cards
 * with selectable rows. The calculation functions at the top hold the arithmetic and know nothing
 * of widgets. FinGrafica stores the period, one optional selected index and one keyboard index,
 * and works out each bar from them on demand, so painting and mouse hits use the same geometry.
 * setPeriodo() and tocar() keep the selected index inside the series, and the texts, colours and
 * bars rely on that. The cards, in contrast, are filled once in their constructors and report taps
 * through a callback.
 */
#include "screens/finance/finanzas_chart.h"

#include "screens/finance/finanzas_categorias.h"
#include "theme/tavik_theme.h"
#include "utils/pesos.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/enter_clicks.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavik {

// FinGraficaCalc -----------------------------------------------------------------------------

qint64 FinGraficaCalc::escala(const QList<FinPunto> &serie)
{
    // Starting at 1 keeps the later divisions from dividing by zero when the series is empty or
    // holds only zeros. Expenses and income share this one scale, so their bars can be compared:
    // 80000 spent and 200000 earned give 200000.
    qint64 max = 1;
    for (const FinPunto &p : serie)
        max = std::max({max, p.gastos, p.ingresos});
    return max;
}

// Up to 12 points each get a label. With 30 points only every fifth does: indexes 0, 5, 10, 15, 20
// and 25.
int FinGraficaCalc::paso(qsizetype puntos)
{
    return puntos <= 12 ? 1 : 5;
}

// The space left free on each side of a slot. With 30 points on 300 px a slot is 10 px wide: a
// margin of 1 leaves 8 px for the bars, where 4 would leave 2.
int FinGraficaCalc::margen(qsizetype puntos)
{
    return puntos <= 12 ? 4 : 1;
}

double FinGraficaCalc::altura(double fraccion)
{
    // Written as a negation so that NaN ends up here too, since it fails every comparison. On the
    // 120 px area 0.02 is a stub of 2.4 px, while the smallest real amount gets 0.04, or 4.8 px,
    // and so can be told from nothing.
    if (!(fraccion > 0))
        return 0.02;
    return std::clamp(fraccion, 0.04, 1.0);
}

// A selection outlives new data only if the period's label is the same and the index still exists:
// index 6 is dropped when the series shrinks to 5 points. The test for an empty selection comes
// first because the later ones read its value.
std::optional<int> FinGraficaCalc::seleccionTras(std::optional<int> seleccion, const QString &antes,
                                                 const QString &ahora, qsizetype puntos)
{
    if (!seleccion || antes != ahora || *seleccion < 0 || *seleccion >= puntos)
        return std::nullopt;
    return seleccion;
}

// FinCategoriasCalc --------------------------------------------------------------------------

qint64 FinCategoriasCalc::total(const QList<FinCatN> &items)
{
    // Negative amounts count too and lower the sum, so the total can be smaller than a single
    // item.
    qint64 sum = 0;
    for (const FinCatN &c : items)
        sum += c.monto;
    return sum;
}

// A whole percentage, with halves rounded away from zero: 1 of 8 is 12.5 and gives 13. Each share
// is rounded by itself, so they need not add up to 100; three equal amounts show 33 each.
qint64 FinCategoriasCalc::participacion(qint64 monto, qint64 total)
{
    if (total == 0)
        return 0;
    return qint64(std::round(double(monto) * 100.0 / double(total)));
}

QString FinCategoriasCalc::detalle(const FinCatN &item, qint64 total)
{
    return QString::number(participacion(item.monto, total)) + QStringLiteral("% · ") + QString::number(item.n)
           + QStringLiteral(" mov.");
}

// FinGrafica ---------------------------------------------------------------------------------

namespace {
constexpr int kHead = 20;
constexpr int kGapHead = 16;
constexpr int kArea = 120;
constexpr int kGapLabels = 6;
constexpr int kLabels = 14;
// The total is 20 + 16 + 120 + 6 + 14 = 176 px. paintEvent() and area() place their parts with the
// same constants.
constexpr int kHeight = kHead + kGapHead + kArea + kGapLabels + kLabels;

TextStyle headLeftStyle()
{
    return textStyle(TextRole::BodySmall).withSize(12).withWeight(600).withColor(color(ColorRole::TextSecondary));
}

TextStyle headFigureStyle(ColorRole role)
{
    return textStyle(TextRole::BodySmall).withSize(12).withWeight(600).withColor(color(role));
}

TextStyle legendStyle()
{
    return textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextMuted));
}

// Measures with the same font that drawText() uses, which the right-aligned parts of the head row
// depend on.
qreal advance(const TextStyle &style, const QString &text)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

void drawText(QPainter &p, const TextStyle &style, const QRectF &rect, int flags, const QString &text)
{
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(rect, flags, text);
}

// A bar standing on its bottom edge: top corners of 3 px, square bottom.
void drawBar(QPainter &p, const QRectF &r, const QColor &c)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Half the width keeps the two corners from overlapping on a narrow bar, and the height keeps
    // the curve from starting below the base: a stub 2.4 px high gets a radius of at most 2.4.
    const qreal radius = std::min<qreal>({3.0, r.width() / 2, r.height()});
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.fillPath(path, c);
}
}  // namespace

FinGrafica::FinGrafica(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finGrafica"));
    // Takes focus by Tab and by click, which the arrow keys handled in keyPressEvent() need.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Gráfica del periodo"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

QSize FinGrafica::sizeHint() const
{
    return QSize(320, kHeight);
}

QSize FinGrafica::minimumSizeHint() const
{
    return QSize(120, kHeight);
}

// Replaces the data and keeps the selection where that still makes sense. It emits no signal, even
// when the selection is dropped, so a caller that mirrors the selection has to read it again
// afterwards.
void FinGrafica::setPeriodo(const FinPeriodo &periodo)
{
    // Has to be worked out before m_periodo is overwritten, because it compares the old label with
    // the new one.
    const std::optional<int> sel =
        FinGraficaCalc::seleccionTras(m_seleccion, m_periodo.etiqueta, periodo.etiqueta, periodo.serie.size());
    m_periodo = periodo;
    m_seleccion = sel;
    // An empty series would give an upper bound of -1, and std::clamp requires the upper bound not
    // to lie below the lower one; the inner max holds it at 0.
    m_foco = std::clamp(m_foco, 0, int(std::max<qsizetype>(0, periodo.serie.size() - 1)));
    updateAccessible();
    update();
}

// Touching the selected point again clears the selection, and an index outside the series is
// ignored. Mouse and keyboard both come through here, so the state, the accessible text and the
// signal stay in step.
void FinGrafica::tocar(int index)
{
    if (index < 0 || index >= m_periodo.serie.size())
        return;
    // The keyboard position follows the click, so the arrows go on from the point last touched.
    m_foco = index;
    if (m_seleccion == index)
        m_seleccion.reset();
    else
        m_seleccion = index;
    updateAccessible();
    update();
    // Emitted last, so that a slot already reads the new selection and its texts.
    Q_EMIT seleccionCambiada();
}

void FinGrafica::updateAccessible()
{
    setAccessibleDescription(textoIzquierda() + QLatin1Char(' ') + textosDerecha().join(QLatin1Char(' ')));
}

QString FinGrafica::textoIzquierda() const
{
    const QString &p = m_periodo.p;
    // Without a selection the text names the step of the chart. With one it names the point: in a
    // year or a week the label stands by itself, and in other periods it is a day number, so "14"
    // becomes "Día 14".
    if (!m_seleccion)
        return p == QLatin1String("anio") ? QStringLiteral("Por mes") : QStringLiteral("Por día");
    const QString &label = m_periodo.serie[*m_seleccion].etiqueta;
    if (p == QLatin1String("anio") || p == QLatin1String("semana"))
        return label;
    return QStringLiteral("Día ") + label;
}

QStringList FinGrafica::textosDerecha() const
{
    if (!m_seleccion)
        return {QStringLiteral("Gastos"), QStringLiteral("Ingresos")};
    // The order is fixed, expenses first and income second; paintEvent() picks the colours by
    // position.
    const FinPunto &pt = m_periodo.serie[*m_seleccion];
    return {QStringLiteral("-") + pesos(pt.gastos), QStringLiteral("+") + pesos(pt.ingresos)};
}

QStringList FinGrafica::etiquetas() const
{
    QStringList out;
    const int step = FinGraficaCalc::paso(m_periodo.serie.size());
    // Skipped labels become empty strings rather than being left out, so the list keeps one entry
    // per point and an index means the same in both.
    for (int i = 0; i < m_periodo.serie.size(); ++i)
        out << (i % step == 0 ? m_periodo.serie[i].etiqueta : QString());
    return out;
}

QRectF FinGrafica::area() const
{
    return QRectF(0, kHead + kGapHead, width(), kArea);
}

QRectF FinGrafica::slot(int index) const
{
    const qsizetype n = m_periodo.serie.size();
    if (n == 0)
        return {};
    // The width is divided as a real number, so the slots fill the chart without a remainder: 320
    // px over 30 points gives about 10.67 px each.
    const qreal w = qreal(width()) / n;
    const QRectF a = area();
    return QRectF(a.left() + index * w, a.top(), w, a.height());
}

// The index has to be valid, since it is not checked here. The bar takes three fifths of the inner
// width when the point also has income, and all of it otherwise. On 350 px with 7 points a slot is
// 50 and its inside 42, so the bar is 25.2 px wide; an amount of half the scale makes it 60 px
// high.
QRectF FinGrafica::barraGasto(int index) const
{
    const FinPunto &pt = m_periodo.serie[index];
    const QRectF s = slot(index);
    const qreal m = FinGraficaCalc::margen(m_periodo.serie.size());
    const QRectF inner = s.adjusted(m, 0, -m, 0);
    const qreal w = pt.ingresos > 0 ? inner.width() * 3 / 5 : inner.width();
    const double esc = double(FinGraficaCalc::escala(m_periodo.serie));
    const qreal h = FinGraficaCalc::altura(double(pt.gastos) / esc) * s.height();
    return QRectF(inner.left(), s.bottom() - h, w, h);
}

std::optional<QRectF> FinGrafica::barraIngreso(int index) const
{
    const FinPunto &pt = m_periodo.serie[index];
    // A point without income has no bar at all, unlike the expense side, which always shows at
    // least a stub.
    if (pt.ingresos <= 0)
        return std::nullopt;
    const QRectF s = slot(index);
    const qreal m = FinGraficaCalc::margen(m_periodo.serie.size());
    const QRectF inner = s.adjusted(m, 0, -m, 0);
    const double esc = double(FinGraficaCalc::escala(m_periodo.serie));
    const qreal h = FinGraficaCalc::altura(double(pt.ingresos) / esc) * s.height();
    // Starts exactly where the narrowed expense bar ends, so the three fifths here and in
    // barraGasto() must stay equal.
    const qreal left = inner.left() + inner.width() * 3 / 5;
    return QRectF(left, s.bottom() - h, inner.right() - left, h);
}

QColor FinGrafica::colorGasto(int index) const
{
    const FinPunto &pt = m_periodo.serie[index];
    // A future point and an empty one are the faint stub, selected or not.
    if (pt.futuro || pt.gastos <= 0)
        return color(ColorRole::Hairline);
    // An empty selection compares unequal to every index, so all bars are at 0.8 until one is
    // chosen.
    return color(ColorRole::Gold, m_seleccion == index ? 1.0 : 0.8);
}

void FinGrafica::paintEvent(QPaintEvent *)
{
    const qsizetype n = m_periodo.serie.size();
    // An empty period leaves the widget blank, head row included.
    if (n == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Head row.
    drawText(p, headLeftStyle(), QRectF(0, 0, width() / 2.0, kHead), Qt::AlignLeft | Qt::AlignVCenter,
             textoIzquierda());
    const QStringList right = textosDerecha();
    if (!m_seleccion) {
        const TextStyle ls = legendStyle();
        const QList<QPair<QColor, QString>> legends{{color(ColorRole::Gold), right[0]},
                                                    {color(ColorRole::Success), right[1]}};
        // Each legend is an 8 px square, a 4 px gap and its text, with 8 px between the two. The
        // sum is needed first because drawing goes from left to right but has to end at the right
        // edge.
        qreal total = 0;
        for (const auto &l : legends)
            total += 8 + 4 + advance(ls, l.second);
        total += 8;
        qreal x = width() - total;
        for (const auto &l : legends) {
            p.setPen(Qt::NoPen);
            p.setBrush(l.first);
            p.drawRoundedRect(QRectF(x, kHead / 2.0 - 4, 8, 8), 2, 2);
            x += 12;
            const qreal w = advance(ls, l.second);
            drawText(p, ls, QRectF(x, 0, w + 1, kHead), Qt::AlignLeft | Qt::AlignVCenter, l.second);
            x += w + 8;
        }
    } else {
        const TextStyle g = headFigureStyle(ColorRole::TextPrimary);
        const TextStyle i = headFigureStyle(ColorRole::Success);
        const qreal wi = advance(i, right[1]);
        const qreal wg = advance(g, right[0]);
        // Income stands at the right edge and expenses 8 px to its left. Both widths are measured,
        // so a longer amount pushes the other figure along instead of covering it.
        drawText(p, i, QRectF(width() - wi - 1, 0, wi + 1, kHead), Qt::AlignRight | Qt::AlignVCenter, right[1]);
        drawText(p, g, QRectF(width() - wi - 8 - wg - 1, 0, wg + 1, kHead), Qt::AlignRight | Qt::AlignVCenter,
                 right[0]);
    }

    // Bars.
    for (int k = 0; k < n; ++k) {
        drawBar(p, barraGasto(k), colorGasto(k));
        if (const auto r = barraIngreso(k))
            drawBar(p, *r, color(ColorRole::Success, m_seleccion == k ? 1.0 : 0.8));
        // The keyboard position is shown apart from the selection, by a frame around the whole
        // slot, so that it is visible even over a short stub.
        if (hasFocus() && k == m_foco) {
            p.setPen(QPen(color(ColorRole::Gold, 0.6), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(slot(k).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

    // Labels, drawn beyond their cell rather than cut.
    const QStringList labels = etiquetas();
    const TextStyle base = textStyle(TextRole::BodySmall).withSize(10);
    const qreal top = kHead + kGapHead + kArea + kGapLabels;
    for (int k = 0; k < n; ++k) {
        if (labels[k].isEmpty())
            continue;
        const QRectF s = slot(k);
        const TextStyle st = base.withColor(color(m_seleccion == k ? ColorRole::TextPrimary : ColorRole::TextMuted));
        // At least as wide as the slot, and wider if the text needs it: a text of 11 px in a slot
        // of 10.67 gets 13 px centred on the slot. The extra falls on neighbours that are blank,
        // since narrow slots carry a label only every fifth point.
        const qreal w = std::max(s.width(), advance(st, labels[k]) + 2);
        drawText(p, st, QRectF(s.center().x() - w / 2, top, w, kLabels), Qt::AlignHCenter | Qt::AlignVCenter,
                 labels[k]);
    }
}

// Finds the slot by x and then asks whether y lies between the top of its higher bar and the base,
// so a click in the empty space above the bars selects nothing.
void FinGrafica::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    for (int k = 0; k < m_periodo.serie.size(); ++k) {
        const QRectF s = slot(k);
        // The right edge is excluded, so a position on the border between two slots belongs to the
        // right one alone.
        if (pos.x() < s.left() || pos.x() >= s.right())
            continue;
        qreal top = barraGasto(k).top();
        if (const auto r = barraIngreso(k))
            top = std::min(top, r->top());
        if (pos.y() >= top && pos.y() <= s.bottom()) {
            tocar(k);
            event->accept();
            return;
        }
    }
    // The base class ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(event);
}

void FinGrafica::keyPressEvent(QKeyEvent *event)
{
    const int n = int(m_periodo.serie.size());
    // Without points there is nothing to move to, and the clamp below would get an upper bound of
    // -1.
    if (n == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        m_foco = std::clamp(m_foco + (event->key() == Qt::Key_Left ? -1 : 1), 0, n - 1);
        // An existing selection moves along with the arrows. The second test matters at the ends:
        // Right on the last point leaves m_foco where it was, and touching the same index again
        // would clear the selection.
        if (m_seleccion && m_seleccion != m_foco)
            tocar(m_foco);
        // When nothing is selected tocar() does not run, so the moved frame needs its own repaint.
        update();
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tocar(m_foco);
        return;
    case Qt::Key_Escape:
        // The first Esc only clears the selection. With none, the key goes to the base class,
        // which passes it up, so the surrounding page can use it.
        if (m_seleccion) {
            tocar(*m_seleccion);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void FinGrafica::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void FinGrafica::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// FinFila ------------------------------------------------------------------------------------

FinFila::FinFila(bool seleccionada, QWidget *parent) : QAbstractButton(parent)
{
    // Needed before setChecked(), which has no effect on a button that is not checkable; the
    // checked state stands for the selected row.
    setCheckable(true);
    setChecked(seleccionada);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize FinFila::sizeHint() const
{
    // The cards install a layout on each row, and the row is as large as that layout asks. The
    // fixed size applies only while there is none.
    return layout() ? layout()->sizeHint() : QSize(100, 40);
}

QSize FinFila::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 40);
}

void FinFila::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void FinFila::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Both tints are translucent and painted one over the other, so a selected row still reacts
    // visibly to the pointer and to a press.
    if (isChecked())
        p.fillRect(rect(), color(ColorRole::Gold, 0.08));
    if (underMouse() || isDown() || hasFocus())
        p.fillRect(rect(), color(ColorRole::TextPrimary, isDown() ? 0.06 : 0.03));
    if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::Gold, 0.6), 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// Cards ----------------------------------------------------------------------------------------

namespace {

// A horizontal bar over the faint track, filled to `fraction` (held between 0 and 1).
class BarraH : public QWidget {
public:
    // The clamp takes amounts that do not fit the track: a negative share shows an empty track and
    // one above 1 a full one. The fraction must be a number, so the callers deal with a zero
    // divisor themselves.
    BarraH(double fraction, const QColor &c, int height, qreal radius, QWidget *parent)
        : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_color(c), m_radius(radius)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Hairline));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        // At 0 only the track is drawn; here, unlike in the chart, an empty amount gets no stub.
        if (m_fraction > 0) {
            p.setBrush(m_color);
            p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), m_radius, m_radius);
        }
    }

private:
    double m_fraction;
    QColor m_color;
    qreal m_radius;
};

// The strip: each part a width proportional to its amount, in the category colour; rounded ends.
class Tira : public QWidget {
public:
    // Each pair is a category key and its share. The shares are expected to add up to 1; a smaller
    // sum would leave the right end of the strip bare.
    Tira(const QList<QPair<QString, double>> &tramos, QWidget *parent) : QWidget(parent), m_tramos(tramos)
    {
        setObjectName(QStringLiteral("finTira"));
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The parts are plain rectangles, and the rounded ends come from this clip alone.
        clip.addRoundedRect(QRectF(rect()), 5, 5);
        p.setClipPath(clip);
        qreal x = 0;
        for (const auto &[key, share] : m_tramos) {
            const qreal w = width() * share;
            // The extra half pixel hides the seam that antialiasing would leave between two parts.
            // x moves on by the exact width, so the overlap does not add up along the strip.
            p.fillRect(QRectF(x, 0, w + 0.5, height()), catColor(key));
            x += w;
        }
    }

private:
    QList<QPair<QString, double>> m_tramos;
};

// No margin at the sides, so the tint of a row reaches the card's edges; the rows bring their own
// 16 px.
TavikCard *listCard(QWidget *parent)
{
    auto *card = new TavikCard(nullptr, QMargins(0, 8, 0, 8), std::nullopt, parent);
    card->body()->setSpacing(0);
    return card;
}

// The shared minimum width makes the bars beside these labels end at the same place from row to
// row.
StyledLabel *fixedLabel(const QString &text, const TextStyle &style, int width, Qt::Alignment align, QWidget *parent)
{
    auto *l = new StyledLabel(text, style, parent);
    // At least `width`, wider when the text needs it (large amounts are never cut).
    l->setFixedWidth(std::max(width, l->sizeHint().width()));
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

}  // namespace

// Two sums are used on purpose: the strip divides by the positive amounts alone, the rows by the
// plain total. For 300, 100 and -100 the total is 300 and the positive sum 400. The strip shows
// 75% and 25%, while the rows read 100%, 33% and -33%, the last with an empty bar.
FinCategoriasCard::FinCategoriasCard(const QList<FinCatN> &items, const std::optional<QString> &seleccion,
                                     std::function<void(const QString &)> alTocar, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finCategorias"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    TavikCard *card = listCard(this);
    outer->addWidget(card);

    const qint64 total = FinCategoriasCalc::total(items);
    qint64 positive = 0;
    for (const FinCatN &c : items)
        if (c.monto > 0)
            positive += c.monto;
    // A second pass, because the shares need the finished sum. Whoever gets past this test has
    // added to that sum, so the divisor is above zero.
    for (const FinCatN &c : items)
        if (c.monto > 0)
            m_tramos.append({c.categoria, double(c.monto) / double(positive)});

    auto *stripBox = new QHBoxLayout;
    stripBox->setContentsMargins(16, 8, 16, 8);
    stripBox->addWidget(new Tira(m_tramos, card));
    card->body()->addLayout(stripBox);

    auto shared = std::make_shared<std::function<void(const QString &)>>(std::move(alTocar));
    const TextStyle head = textStyle(TextRole::BodyMedium).withSize(14).withWeight(600).withColor(
        color(ColorRole::TextPrimary));
    const TextStyle small = textStyle(TextRole::BodySmall).withSize(11).withColor(color(ColorRole::TextMuted));
    for (const FinCatN &c : items) {
        auto *fila = new FinFila(seleccion && *seleccion == c.categoria, card);
        fila->setObjectName(QStringLiteral("finCategoria_") + c.categoria);
        const QString label = catEtiqueta(c.categoria);
        const QString detalle = FinCategoriasCalc::detalle(c, total);
        // The button has no text of its own, and its content sits in child labels, so the name
        // read aloud is put together here.
        fila->setAccessibleName(label + QStringLiteral(", ") + pesos(c.monto) + QStringLiteral(", ") + detalle);
        auto *row = new QHBoxLayout(fila);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(0);
        row->addWidget(new IconoCat(c.categoria, 34, fila), 0, Qt::AlignVCenter);
        row->addSpacing(12);
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        auto *line1 = new QHBoxLayout;
        line1->setSpacing(8);
        auto *name = new StyledLabel(label, head, fila);
        name->setObjectName(QStringLiteral("finCatNombre"));
        line1->addWidget(name, 1);
        auto *amount = new StyledLabel(pesos(c.monto), head, fila);
        amount->setObjectName(QStringLiteral("finCatMonto"));
        line1->addWidget(amount, 0);
        col->addLayout(line1);
        col->addSpacing(4);
        auto *line2 = new QHBoxLayout;
        line2->setSpacing(0);
        line2->addWidget(new BarraH(total == 0 ? 0.0 : double(c.monto) / double(total), catColor(c.categoria), 5, 3,
                                    fila),
                         1, Qt::AlignVCenter);
        line2->addSpacing(8);
        auto *share = fixedLabel(detalle, small, 92, Qt::AlignRight, fila);
        share->setObjectName(QStringLiteral("finCatDetalle"));
        line2->addWidget(share);
        col->addLayout(line2);
        row->addLayout(col, 1);
        // Has to run after all the child widgets have been created. Otherwise a label or bar could
        // take the press and the row would not receive the click.
        for (QWidget *w : fila->findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The connection outlives the constructor, so it keeps its own copy of the key instead of
        // a reference into the list.
        const QString key = c.categoria;
        connect(fila, &QAbstractButton::clicked, this, [shared, key] {
            if (*shared)
                (*shared)(key);
        });
        card->body()->addWidget(fila);
        // The rows are kept in the order of the items, so an index in one list fits the other.
        m_filas << fila;
    }
}

FinHistoricoCard::FinHistoricoCard(const QList<FinMesHist> &meses, std::optional<qint64> seleccion,
                                   std::function<void(qint64)> alTocar, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finHistorico"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    TavikCard *card = listCard(this);
    outer->addWidget(card);

    // One scale for all months and both kinds of amount, so that bars can be compared from row to
    // row: if the highest figure is 400, a month with 200 spent shows a half-filled bar. The 1
    // avoids a division by zero.
    qint64 scale = 1;
    for (const FinMesHist &m : meses)
        scale = std::max({scale, m.totales.gastos, m.totales.ingresos});

    auto shared = std::make_shared<std::function<void(qint64)>>(std::move(alTocar));
    for (const FinMesHist &m : meses) {
        // The number of movements decides, not the amounts, so a month whose movements add up to
        // zero still shows its figures.
        const bool con = m.totales.n != 0;
        auto *fila = new FinFila(seleccion && *seleccion == m.off, card);
        fila->setObjectName(QStringLiteral("finMes"));
        auto *col = new QVBoxLayout(fila);
        col->setContentsMargins(16, 8, 16, 8);
        col->setSpacing(0);
        auto *line1 = new QHBoxLayout;
        line1->setSpacing(0);
        auto *name = new StyledLabel(
            m.etiqueta, textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(600).withColor(
                            color(con ? ColorRole::TextPrimary : ColorRole::TextMuted)),
            fila);
        name->setObjectName(QStringLiteral("finMesNombre"));
        line1->addWidget(name, 1);
        // Grows along with the visible texts, so assistive technology reads the same figures in
        // the same order: the month, expenses, income and then the balance.
        QString accessible = m.etiqueta;
        if (con) {
            const TextStyle fig = textStyle(TextRole::BodySmall).withSize(12.5).withWeight(600);
            const QString g = QStringLiteral("-") + pesos(m.totales.gastos);
            const QString i = QStringLiteral("+") + pesos(m.totales.ingresos);
            line1->addWidget(new StyledLabel(g, fig.withColor(color(ColorRole::TextPrimary)), fila));
            line1->addSpacing(8);
            line1->addWidget(new StyledLabel(i, fig.withColor(color(ColorRole::Success)), fila));
            accessible += QStringLiteral(", ") + g + QStringLiteral(", ") + i;
        } else {
            auto *none = new StyledLabel(QStringLiteral("sin movimientos"),
                                         textStyle(TextRole::BodySmall).withSize(12).withColor(color(ColorRole::TextMuted)),
                                         fila);
            none->setObjectName(QStringLiteral("finMesVacio"));
            line1->addWidget(none);
            accessible += QStringLiteral(", sin movimientos");
        }
        col->addLayout(line1);
        if (m.totales.n > 0) {
            col->addSpacing(5);
            auto *line2 = new QHBoxLayout;
            line2->setSpacing(0);
            auto *bars = new QVBoxLayout;
            bars->setSpacing(2);
            bars->addWidget(new BarraH(double(m.totales.gastos) / double(scale), color(ColorRole::Gold), 4, 2, fila));
            bars->addWidget(new BarraH(double(m.totales.ingresos) / double(scale), color(ColorRole::Success), 4, 2, fila));
            line2->addLayout(bars, 1);
            line2->addSpacing(8);
            const qint64 balance = m.totales.ingresos - m.totales.gastos;
            // A plus is put before zero and positive balances, and a negative one gets no prefix
            // here. Zero therefore reads as a gain and takes the same green.
            const QString text = QStringLiteral("Balance ") + (balance >= 0 ? QStringLiteral("+") : QString())
                                 + pesos(balance);
            auto *bal = fixedLabel(text, textStyle(TextRole::BodySmall).withSize(11).withColor(
                                             color(balance < 0 ? ColorRole::Error : ColorRole::Success)),
                                   96, Qt::AlignRight, fila);
            bal->setObjectName(QStringLiteral("finMesBalance"));
            line2->addWidget(bal);
            col->addLayout(line2);
            accessible += QStringLiteral(", ") + text;
        }
        fila->setAccessibleName(accessible);
        // Placed after both branches, so that the labels of an empty month and the bars of a full
        // one let the mouse through alike.
        for (QWidget *w : fila->findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The month is identified by its off value, both when it is compared with the selection
        // and when it is handed to the action; the row's position plays no part.
        const qint64 off = m.off;
        connect(fila, &QAbstractButton::clicked, this, [shared, off] {
            if (*shared)
                (*shared)(off);
        });
        card->body()->addWidget(fila);
        m_filas << fila;
    }
}

}  // namespace tavik

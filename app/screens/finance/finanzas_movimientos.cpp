/*
 * Shows a period's movements as day groups under filter chips, with buttons that widen or narrow
 * the list. MovimientosFormato works on plain data: it turns period, filter and today's date into
 * a MovimientosVista and splits the chosen rows by day. FinanzasMovimientos keeps the current
 * period and filter, and its rebuild computes the view first and then paints chips, body and
 * buttons from it, in that order. Groups and rows that still apply are reused, so the keyboard
 * focus can stay on them. A click on a chip or button makes a changed copy of the filter, which is
 * stored, painted and only then announced.
 */
#include "screens/finance/finanzas_movimientos.h"

#include "app_context.h"
#include "screens/finance/finanzas_categorias.h"
#include "screens/finance/movimiento_editor.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/hora_corta.h"
#include "utils/pesos.h"
#include "widgets/divider.h"
#include "widgets/flow_layout.h"
#include "widgets/keyed_rows.h"
#include "widgets/section_header.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "widgets/enter_clicks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavik {

// ---- What the section shows --------------------------------------------------------------------

const QStringList &MovimientosFormato::diasSemana()
{
    // Monday comes first because QDate::dayOfWeek counts from 1 for Monday to 7 for Sunday, and
    // diaTexto subtracts 1 to get the index.
    static const QStringList dias{QStringLiteral("lunes"),   QStringLiteral("martes"), QStringLiteral("miércoles"),
                                  QStringLiteral("jueves"),  QStringLiteral("viernes"), QStringLiteral("sábado"),
                                  QStringLiteral("domingo")};
    return dias;
}

const QStringList &MovimientosFormato::meses()
{
    static const QStringList meses{QStringLiteral("enero"),      QStringLiteral("febrero"), QStringLiteral("marzo"),
                                   QStringLiteral("abril"),      QStringLiteral("mayo"),    QStringLiteral("junio"),
                                   QStringLiteral("julio"),      QStringLiteral("agosto"),  QStringLiteral("septiembre"),
                                   QStringLiteral("octubre"),    QStringLiteral("noviembre"),
                                   QStringLiteral("diciembre")};
    return meses;
}

// Names a day relative to hoy. Later days give a negative difference, so they get the full text
// just as days before yesterday do. With hoy in 2025, 5 March 2025 reads "Miércoles 5 de marzo";
// with hoy in 2026 it reads "Miércoles 5 de marzo de 2025".
QString MovimientosFormato::diaTexto(const QDateTime &fecha, const QDate &hoy)
{
    const QDate dia = fecha.toLocalTime().date();
    // Whole calendar dates, so a 23- or 25-hour day counts as one.
    const qint64 dias = dia.daysTo(hoy);
    if (dias == 0)
        return QStringLiteral("Hoy");
    if (dias == 1)
        return QStringLiteral("Ayer");
    QString texto = diasSemana().at(dia.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(dia.day())
                    + QStringLiteral(" de ") + meses().at(dia.month() - 1);
    if (dia.year() != hoy.year())
        texto += QStringLiteral(" de ") + QString::number(dia.year());
    texto[0] = texto.at(0).toUpper();
    return texto;
}

// Both moments are converted to local time first, so the day boundary is the user's midnight and
// not that of the stored time zone.
bool MovimientosFormato::mismoDia(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QString MovimientosFormato::neto(qint64 monto)
{
    // Zero also gets the plus. A negative amount goes to pesos with its sign, so none is added
    // here.
    return monto >= 0 ? QStringLiteral("+") + pesos(monto) : pesos(monto);
}

// Income adds and whatever esIngreso rejects subtracts, so monto is expected without a sign: an
// income of 500 and a spending of 200 give 300.
qint64 MovimientosFormato::netoDe(const QList<Movimiento> &movs)
{
    qint64 total = 0;
    for (const Movimiento &m : movs)
        total += m.esIngreso() ? m.monto : -m.monto;
    return total;
}

// Groups neighbouring movements only and sorts nothing. Days in the order 5, 5, 4, 5 give three
// groups, the last one a second group for day 5. A group is created only when there is a movement
// to put in it, so none is ever empty; pintarGrupos relies on that.
QList<MovimientosGrupo> MovimientosFormato::porDia(const QList<Movimiento> &movs, const QDate &hoy)
{
    QList<MovimientosGrupo> grupos;
    QDate dia;
    for (const Movimiento &m : movs) {
        const QDate d = m.fecha().toLocalTime().date();
        if (grupos.isEmpty() || d != dia) {
            grupos.append(MovimientosGrupo{diaTexto(m.fecha(), hoy), 0, {}});
            dia = d;
        }
        grupos.last().movs.append(m);
        grupos.last().neto += m.esIngreso() ? m.monto : -m.monto;
    }
    return grupos;
}

// Decides what the section shows without touching a widget. The filter is applied first, and
// total, neto and subtitle then cover every movement that passes it, not just the rows on display.
// With nothing left the subtitle stays empty.
MovimientosVista MovimientosFormato::vista(const FinPeriodo &periodo, const MovimientosFiltro &filtro, const QDate &hoy)
{
    MovimientosVista v;
    QList<Movimiento> base;
    for (const Movimiento &m : periodo.movs) {
        if (filtro.tipo != QLatin1String("todos") && m.tipo != filtro.tipo)
            continue;
        if (filtro.cat && m.categoria != *filtro.cat)
            continue;
        base.append(m);
    }
    v.total = base.size();
    v.neto = netoDe(base);
    if (v.total > 0)
        v.subtitulo = QString::number(v.total)
                      + (v.total == 1 ? QStringLiteral(" movimiento") : QStringLiteral(" movimientos"))
                      + QStringLiteral(" · neto ") + neto(v.neto);

    const bool esDia = periodo.p == QLatin1String("dia");
    // The list is cut to a single day unless the user asked for everything, a category is chosen
    // or the period is itself a day.
    v.cortado = !filtro.verTodos && !filtro.cat && !esDia;
    // A period still running is cut to today. A finished one is cut to the day of its first
    // filtered movement, so that day has at least one row; this takes the order of periodo.movs as
    // given.
    v.referencia = (!periodo.enCurso && !base.isEmpty()) ? base.first().fecha().toLocalTime().date() : hoy;

    // Counted even when the list is not cut, because the offer to go back to one day further down
    // needs the number.
    qsizetype delDia = 0;
    QList<Movimiento> delDiaLista;
    for (const Movimiento &m : base) {
        if (m.fecha().toLocalTime().date() == v.referencia) {
            ++delDia;
            delDiaLista.append(m);
        }
    }
    // The cut view ignores limite and shows the whole day. Otherwise the limit is held at 0 or
    // more, since a length of -1 would make mid return the whole list.
    v.filas = v.cortado ? delDiaLista : base.mid(0, std::max(0, filtro.limite));

    if (v.total == 0)
        v.cuerpo = MovimientosVista::Cuerpo::Vacio;
    else if (!v.filas.isEmpty())
        v.cuerpo = MovimientosVista::Cuerpo::Grupos;
    else
        v.cuerpo = MovimientosVista::Cuerpo::NadaHoy;

    const qsizetype resto = v.total - v.filas.size();
    if (v.cortado && resto > 0) {
        v.mas = MovimientosVista::Mas::VerTodos;
        v.textoMas = QStringLiteral("Ver todos los movimientos (") + QString::number(resto) + QStringLiteral(" más)");
    } else if (!v.cortado && resto > 0) {
        v.mas = MovimientosVista::Mas::VerMas;
        v.textoMas = QStringLiteral("Ver más (") + QString::number(resto) + QLatin1Char(')');
    }
    // Going back to one day is offered only when it would hide something, that is, when some
    // movement falls outside the reference day.
    if (filtro.verTodos && !filtro.cat && !esDia && delDia < v.total) {
        const bool deHoy = v.referencia == hoy;
        v.menos = deHoy ? MovimientosVista::Menos::SoloHoy : MovimientosVista::Menos::SoloUltimoDia;
        v.textoMenos = deHoy ? QStringLiteral("Ver solo hoy") : QStringLiteral("Ver solo el último día");
    }
    return v;
}

// Another kind means another list, so paging starts again; the category and verTodos are kept.
MovimientosFiltro MovimientosFormato::conTipo(MovimientosFiltro filtro, const QString &tipo)
{
    filtro.tipo = tipo;
    filtro.limite = MovimientosFiltro::kLimiteInicial;
    return filtro;
}

// Leaves verTodos alone, so a list that was cut to one day before the category was chosen is cut
// again once it is removed.
MovimientosFiltro MovimientosFormato::sinCategoria(MovimientosFiltro filtro)
{
    filtro.cat.reset();
    return filtro;
}

// Opens the other days but keeps limite, so a long list still arrives in pages, with verMas adding
// the next ones.
MovimientosFiltro MovimientosFormato::expandir(MovimientosFiltro filtro)
{
    filtro.verTodos = true;
    return filtro;
}

MovimientosFiltro MovimientosFormato::verMas(MovimientosFiltro filtro)
{
    filtro.limite += MovimientosFiltro::kPagina;
    return filtro;
}

// Resets the limit as well, so that expanding again begins with the first page and not with all
// the rows loaded before.
MovimientosFiltro MovimientosFormato::soloUnDia(MovimientosFiltro filtro)
{
    filtro.verTodos = false;
    filtro.limite = MovimientosFiltro::kLimiteInicial;
    return filtro;
}

// ---- One row -----------------------------------------------------------------------------------

namespace {

constexpr int kRowPadX = 16;
constexpr int kRowPadY = 10;
constexpr int kBadge = 36;
constexpr int kRowRadius = 20;

TextStyle tituloStyle()
{
    return textStyle(TextRole::BodyMedium).withSize(14).withColor(color(ColorRole::TextPrimary));
}

TextStyle detalleStyle()
{
    return textStyle(TextRole::BodySmall).withSize(11.5).withColor(color(ColorRole::TextMuted));
}

TextStyle montoStyle()
{
    return textStyle(TextRole::BodyMedium).withSize(14).withWeight(600);
}

}  // namespace

// The row paints itself and has no child labels, so its accessible texts are set by hand. WA_Hover
// makes Qt repaint it when the pointer enters or leaves, and the tooltip gives the full title
// where painting shortens it.
MovimientoFila::MovimientoFila(const Movimiento &movimiento, QWidget *parent)
    : QAbstractButton(parent), m_mov(movimiento)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(titulo() + QStringLiteral(", ") + monto());
    setAccessibleDescription(detalle());
    setToolTip(titulo());
}

// Changes the movement in place, so the row keeps its focus and position. Name, description and
// tooltip are copies derived from the movement and have to be set again with it; the painted texts
// are read from m_mov at the next paint.
void MovimientoFila::setMovimiento(const Movimiento &movimiento)
{
    if (movimiento == m_mov)
        return;
    m_mov = movimiento;
    setAccessibleName(titulo() + QStringLiteral(", ") + monto());
    setAccessibleDescription(detalle());
    setToolTip(titulo());
    update();
}

QString MovimientoFila::titulo() const
{
    // With no description the category's label stands in, and it then appears both as the title
    // and at the start of the detail.
    return m_mov.descripcion.isEmpty() ? catEtiqueta(m_mov.categoria) : m_mov.descripcion;
}

QString MovimientoFila::detalle() const
{
    return catEtiqueta(m_mov.categoria) + QStringLiteral(" · ") + horaCorta(m_mov.fecha());
}

QString MovimientoFila::monto() const
{
    // The sign comes from the kind of movement, not from monto.
    return (m_mov.esIngreso() ? QStringLiteral("+") : QStringLiteral("-")) + pesos(m_mov.monto);
}

QString MovimientoFila::iconoFuente() const
{
    return m_mov.fuente == QLatin1String("voz") ? QStringLiteral("mic") : QStringLiteral("edit_note");
}

// The height is the larger of the badge and the two text lines with their gap of 2, rounded up,
// plus the padding above and below. While the text needs no more than 36, that is 36 + 20 = 56.
QSize MovimientoFila::sizeHint() const
{
    const qreal text = tituloStyle().lineSpacing() + 2 + detalleStyle().lineSpacing();
    const int h = int(std::ceil(std::max<qreal>(kBadge, text))) + 2 * kRowPadY;
    return QSize(320, h);
}

QSize MovimientoFila::minimumSizeHint() const
{
    return QSize(200, sizeHint().height());
}

void MovimientoFila::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnEnter does not take go on to the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

// Paints from both ends towards the middle: the badge at the left and the amount at the right take
// the room they need, and title and detail are shortened to what remains.
void MovimientoFila::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pressed row gets the stronger tint; hover and keyboard focus share the weaker one.
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.08 : 0.04));
        p.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    }

    const QRectF badge(kRowPadX, (height() - kBadge) / 2.0, kBadge, kBadge);
    paintIconoCat(p, badge, m_mov.categoria);

    // Amount at the right.
    const TextStyle ms = montoStyle().withColor(m_mov.esIngreso() ? color(ColorRole::Success)
                                                                  : color(ColorRole::TextPrimary));
    const QFont mf = ms.font();
    const QFontMetricsF mfm(mf);
    const QString montoTexto = monto();
    const qreal montoW = mfm.horizontalAdvance(montoTexto);
    const qreal right = width() - kRowPadX;
    p.setFont(mf);
    p.setPen(ms.color);
    // drawText takes the baseline, not the top, so the ascent is added to the top of the centred
    // text. With height 56, ascent 13 and descent 4 the baseline is 28 - 8.5 + 13 = 32.5.
    p.drawText(QPointF(right - montoW, height() / 2.0 - (mfm.ascent() + mfm.descent()) / 2 + mfm.ascent()), montoTexto);

    // Title and detail in the middle.
    const qreal x = badge.right() + 12;
    // In a row 320 wide with an amount of 60, right is 304 and x is 16 + 36 + 12 = 64, which
    // leaves 304 - 60 - 8 - 64 = 172 for the text. The floor of 0 covers rows too narrow for any.
    const qreal w = std::max<qreal>(0, right - montoW - 8 - x);
    const TextStyle ts = tituloStyle();
    const TextStyle ds = detalleStyle();
    const QFont tf = ts.font();
    const QFont df = ds.font();
    const QFontMetricsF tfm(tf);
    const QFontMetricsF dfm(df);
    const qreal block = ts.lineSpacing() + 2 + ds.lineSpacing();
    const qreal top = (height() - block) / 2;
    p.setFont(tf);
    p.setPen(ts.color);
    p.drawText(QPointF(x, top + (ts.lineSpacing() - (tfm.ascent() + tfm.descent())) / 2 + tfm.ascent()),
               tfm.elidedText(titulo(), Qt::ElideRight, w));
    const qreal y2 = top + ts.lineSpacing() + 2;
    const int iconSize = 12;
    // Keeps room for the source icon and its gap of 6, so a shortened detail never pushes the icon
    // into the amount.
    const qreal detW = std::max<qreal>(0, w - 6 - iconSize);
    const QString det = dfm.elidedText(detalle(), Qt::ElideRight, detW);
    p.setFont(df);
    p.setPen(ds.color);
    p.drawText(QPointF(x, y2 + (ds.lineSpacing() - (dfm.ascent() + dfm.descent())) / 2 + dfm.ascent()), det);
    const qreal ix = x + dfm.horizontalAdvance(det) + 6;
    // The icon follows the text directly and is left out when it does not fit. The half pixel
    // allows for rounding when the detail fills its width exactly.
    if (ix + iconSize <= x + w + 0.5)
        paintIcon(p, QRectF(ix, y2 + (ds.lineSpacing() - iconSize) / 2, iconSize, iconSize), iconoFuente(), ds.color);
}

// ---- The section -------------------------------------------------------------------------------

namespace {

StyledLabel *textoCentrado(const QString &texto, qreal lineHeight, QWidget *parent)
{
    TextStyle s = textStyle(TextRole::BodyMedium).withSize(13).withColor(color(ColorRole::TextMuted));
    s.lineHeight = lineHeight;
    auto *l = new StyledLabel(texto, s, parent);
    l->setWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return l;
}

// Takes a widget that is no longer shown out of the tree at once (a lookup by name finds only
// what is shown) and deletes it later (the chip or button that led here may still be handling
// its click).
void soltar(QWidget *w)
{
    // Null is accepted, so callers can pass a chip, button or body that was never made. After
    // setParent(nullptr) no parent owns the widget, and deleteLater is what frees it.
    if (!w)
        return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

TextStyle diaStyle()
{
    return textStyle(TextRole::BodySmall).withSize(12);
}

}  // namespace

// Creates the parts that stay for the section's whole life: header, kind chips, and the hosts for
// body and buttons. Everything that depends on the data is filled in by rebuild at the end, which
// needs all of these to exist.
FinanzasMovimientos::FinanzasMovimientos(AppContext &context, const FinPeriodo &periodo,
                                         const MovimientosFiltro &filtro, QWidget *parent)
    : QWidget(parent), m_context(context), m_periodo(periodo), m_filtro(filtro), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("finanzasMovimientos"));
    setAccessibleName(QStringLiteral("Movimientos"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_body = new QWidget(this);
    m_col = new QVBoxLayout(m_body);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    m_layout->addWidget(m_body);

    m_header = new SectionHeader(QStringLiteral("Movimientos"), QString(), nullptr, m_body);
    m_header->setObjectName(QStringLiteral("movHeader"));
    m_col->addWidget(m_header);

    // Kind chips, then the category chip.
    auto *chips = new QWidget(m_body);
    chips->setObjectName(QStringLiteral("movChips"));
    m_chipsFlow = new FlowLayout(chips, 6, 6);
    m_chipsFlow->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> tipos{{QStringLiteral("todos"), QStringLiteral("Todos")},
                                               {QStringLiteral("gasto"), QStringLiteral("Gastos")},
                                               {QStringLiteral("ingreso"), QStringLiteral("Ingresos")}};
    for (const auto &[clave, etiqueta] : tipos) {
        // The callback holds its own copy of the key, because the loop's variables are gone by the
        // time of a click, and it reads m_filtro at that moment, so it builds on the latest
        // filter.
        auto *chip = new ChipFiltro(
            etiqueta, false, [this, clave = clave] { cambiar(MovimientosFormato::conTipo(m_filtro, clave)); }, false,
            {}, chips);
        chip->setObjectName(QStringLiteral("movChip_") + clave);
        // pintarChips compares this property with the filter's kind to decide which chip is
        // active.
        chip->setProperty("clave", clave);
        m_chipsFlow->addWidget(chip);
        m_chipsTipo << chip;
    }
    m_col->addWidget(chips);
    m_col->addSpacing(8);

    m_cuerpoHost = new QWidget(m_body);
    m_cuerpoLayout = new QVBoxLayout(m_cuerpoHost);
    m_cuerpoLayout->setContentsMargins(0, 0, 0, 0);
    m_cuerpoLayout->setSpacing(0);
    m_col->addWidget(m_cuerpoHost);

    // 8 under the list, then the buttons 2 apart, centred.
    m_botonesHost = new QWidget(m_body);
    m_botonesLayout = new QVBoxLayout(m_botonesHost);
    m_botonesLayout->setContentsMargins(0, 8, 0, 0);
    m_botonesLayout->setSpacing(2);
    // Hidden while it has no buttons, so its top margin of 8 takes no room.
    m_botonesHost->hide();
    m_col->addWidget(m_botonesHost);
    m_col->addStretch(1);  // (as under the list)

    rebuild();
}

void FinanzasMovimientos::setPeriodo(const FinPeriodo &periodo)
{
    m_periodo = periodo;
    rebuild();
}

// Sets the filter from outside and does not emit filtroCambiado; only changes made in the section
// itself, through cambiar, are announced.
void FinanzasMovimientos::setFiltro(const MovimientosFiltro &filtro)
{
    if (filtro == m_filtro)
        return;
    m_filtro = filtro;
    rebuild();
}

// Takes both values with a single rebuild, or none when nothing changed. The date is part of the
// test because after midnight the same data needs other labels: "Hoy" becomes "Ayer", and the
// one-day cut moves.
void FinanzasMovimientos::actualizar(const FinPeriodo &periodo, const MovimientosFiltro &filtro)
{
    if (periodo == m_periodo && filtro == m_filtro && Clock::current().now().date() == m_hoy)
        return;
    m_periodo = periodo;
    m_filtro = filtro;
    rebuild();
}

// The path for each change made with a chip or button. The new filter is stored and painted before
// the signal goes out, so a listener that answers through actualizar with the same period and
// filter meets its early return instead of causing a second rebuild.
void FinanzasMovimientos::cambiar(const MovimientosFiltro &filtro)
{
    m_filtro = filtro;
    rebuild();
    emit filtroCambiado(m_filtro);
}

void FinanzasMovimientos::editar(const Movimiento &m)
{
    emit editarPedido(m);
}

// Makes a row and the divider that goes above it. The divider sits in a holder that supplies the
// left inset, and it is the holder that Fila keeps as linea, so hiding it removes the whole strip.
// Neither is in the card's layout yet; pintarGrupo places them.
FinanzasMovimientos::Fila FinanzasMovimientos::nuevaFila(const Movimiento &m, QWidget *card)
{
    auto *line = new Divider(1, card);
    auto *holder = new QWidget(card);
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(60, 0, 0, 0);
    hl->setSpacing(0);
    hl->addWidget(line);
    auto *fila = new MovimientoFila(m, card);
    fila->setObjectName(QStringLiteral("movFila"));
    // The row's movement at the time of the click: a reload may have changed it in place.
    connect(fila, &QAbstractButton::clicked, this, [this, fila] { editar(fila->movimiento()); });
    return Fila{m, fila, holder};
}

// Makes an empty group, whose texts and rows come from pintarGrupo. The pair dia and vez
// identifies it across rebuilds. Its parent is m_cuerpo, so the list body must already be in
// place.
FinanzasMovimientos::Grupo FinanzasMovimientos::nuevoGrupo(const QDate &dia, int vez)
{
    Grupo g;
    g.dia = dia;
    g.vez = vez;
    auto *box = new QWidget(m_cuerpo);
    box->setObjectName(QStringLiteral("movGrupo"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    g.etiqueta = new StyledLabel(QString(), diaStyle().withWeight(600).withColor(color(ColorRole::TextSecondary)), box);
    g.etiqueta->setObjectName(QStringLiteral("movDia"));
    g.neto = new StyledLabel(QString(), diaStyle().withColor(color(ColorRole::TextMuted)), box);
    g.neto->setObjectName(QStringLiteral("movDiaNeto"));
    g.neto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(g.etiqueta, 1);
    head->addWidget(g.neto, 0);
    col->addLayout(head);
    col->addSpacing(8);

    g.card = new TavikCard(nullptr, QMargins(0, 0, 0, 0), std::nullopt, box);
    g.card->setObjectName(QStringLiteral("movCard"));
    g.card->body()->setSpacing(0);
    col->addWidget(g.card);
    col->addStretch(1);  // (as under the list)
    g.box = box;
    return g;
}

void FinanzasMovimientos::pintarGrupo(Grupo &g, const MovimientosGrupo &datos, bool primero)
{
    // The gap of 16 belongs to the top of each group but the first. It is set on every pass
    // because a kept group can become the first or stop being it.
    g.box->layout()->setContentsMargins(0, primero ? 0 : 16, 0, 0);
    g.etiqueta->setText(datos.etiqueta);
    g.neto->setText(MovimientosFormato::neto(datos.neto));
    g.neto->setColor(datos.neto >= 0 ? color(ColorRole::Success) : color(ColorRole::TextMuted));

    // Rows are kept by the movement's id; a changed movement updates its row.
    QList<Fila> nuevas;
    nuevas.reserve(datos.movs.size());
    for (const Movimiento &m : datos.movs) {
        // A row that is matched is taken out of g.filas, so a repeated id gets a row of its own,
        // and whatever is left after the loop belongs to movements no longer listed. The entry is
        // copied before erase, which invalidates the iterator.
        auto it = std::find_if(g.filas.begin(), g.filas.end(),
                               [&](const Fila &f) { return f.fila && f.mov.id == m.id; });
        if (it == g.filas.end()) {
            nuevas << nuevaFila(m, g.card);
            continue;
        }
        if (it->mov != m) {
            it->mov = m;
            it->fila->setMovimiento(m);
        }
        nuevas << *it;
        g.filas.erase(it);
    }
    for (const Fila &f : std::as_const(g.filas)) {
        soltar(f.fila);
        soltar(f.linea);
    }
    g.filas = nuevas;

    QList<LayoutSlot> orden;
    for (qsizetype i = 0; i < g.filas.size(); ++i) {
        // Which row comes first can change between rebuilds, so a divider hidden earlier may have
        // to return. The test for an explicit hide picks out just those; a new divider that was
        // never shown or hidden is left to placeInOrder.
        QWidget *linea = g.filas[i].linea;
        orden << LayoutSlot::of(linea) << LayoutSlot::of(g.filas[i].fila);
        // A line between rows, none above the first.
        if (i == 0)
            linea->hide();
        else if (linea->isHidden() && linea->testAttribute(Qt::WA_WState_ExplicitShowHide))
            linea->show();
    }
    placeInOrder(g.card->body(), orden);
}

// Matches the new day groups with the ones on screen, so that reloading the same days updates
// their cards instead of replacing them.
void FinanzasMovimientos::pintarGrupos(const QList<MovimientosGrupo> &grupos)
{
    QList<Grupo> nuevos;
    nuevos.reserve(grupos.size());
    QHash<QDate, int> veces;
    for (qsizetype i = 0; i < grupos.size(); ++i) {
        const QDate dia = grupos[i].movs.first().fecha().toLocalTime().date();
        // Numbers repeated groups of one day, since porDia can give several: days 5, 4, 5 become
        // (5, 0), (4, 0) and (5, 1). Without it two groups could claim the same card.
        const int vez = veces[dia]++;
        auto it = std::find_if(m_grupos.begin(), m_grupos.end(),
                               [&](const Grupo &g) { return g.box && g.dia == dia && g.vez == vez; });
        Grupo g;
        if (it != m_grupos.end()) {
            g = *it;
            m_grupos.erase(it);
        } else {
            g = nuevoGrupo(dia, vez);
        }
        pintarGrupo(g, grupos[i], i == 0);
        nuevos << g;
    }
    // By now the kept groups have been taken out of m_grupos, so only those that are not reused
    // are dropped. This has to come before the list is replaced, or they would be lost while still
    // on screen.
    soltarGrupos();
    m_grupos = nuevos;
    QList<LayoutSlot> orden;
    for (const Grupo &g : std::as_const(m_grupos))
        orden << LayoutSlot::of(g.box);
    // While the list shrinks, the room it still has until the page lays out again stays empty
    // below the last card (no card grows into it).
    orden << LayoutSlot::stretchBy();
    placeInOrder(m_gruposLayout, orden);
}

// Dropping the box is enough, as the labels, card and rows are its descendants and go with it.
void FinanzasMovimientos::soltarGrupos()
{
    for (const Grupo &g : std::as_const(m_grupos))
        soltar(g.box);
    m_grupos.clear();
}

// The kind chips stay and only change state. The category chip exists only while a category is
// set, and it is replaced when that category changes.
void FinanzasMovimientos::pintarChips()
{
    for (ChipFiltro *chip : std::as_const(m_chipsTipo))
        chip->setActivo(m_filtro.tipo == chip->property("clave").toString());
    if (m_chipCat && m_catPintada == m_filtro.cat)
        return;
    // Often runs inside the click of this very chip, which is why it goes through soltar and is
    // not deleted on the spot.
    soltar(m_chipCat);
    m_chipCat = nullptr;
    m_catPintada = m_filtro.cat;
    if (!m_filtro.cat)
        return;
    auto *chip = new ChipFiltro(
        catEtiqueta(*m_filtro.cat), true, [this] { cambiar(MovimientosFormato::sinCategoria(m_filtro)); }, true,
        catIcono(*m_filtro.cat), m_chipsFlow->parentWidget());
    chip->setObjectName(QStringLiteral("movChip_cat"));
    chip->setAccessibleName(QStringLiteral("Quitar filtro ") + catEtiqueta(*m_filtro.cat));
    chip->setToolTip(QStringLiteral("Quitar filtro"));
    m_chipsFlow->addWidget(chip);
    showInPlace(chip);
    m_chipCat = chip;
}

void FinanzasMovimientos::pintarCuerpo()
{
    // The body is replaced only when its kind changes. A list that stays a list keeps its widget,
    // and with it the groups that pintarGrupos can reuse.
    if (m_cuerpoPintado != m_vista.cuerpo || !m_cuerpo) {
        // The groups are children of the old body, so they go first and m_grupos is emptied; the
        // layout pointer is cleared because that layout dies with the body.
        soltarGrupos();
        soltar(m_cuerpo);
        m_gruposLayout = nullptr;
        m_cuerpoPintado = m_vista.cuerpo;
        switch (m_vista.cuerpo) {
        case MovimientosVista::Cuerpo::Vacio: {
            auto *vacio = new VacioMovimientos(m_cuerpoHost);
            vacio->setObjectName(QStringLiteral("movVacio"));
            m_cuerpo = vacio;
            break;
        }
        case MovimientosVista::Cuerpo::NadaHoy: {
            auto *nada = textoCentrado(QStringLiteral("Hoy no has anotado nada."), 0, m_cuerpoHost);
            nada->setObjectName(QStringLiteral("movNadaHoy"));
            nada->setContentsMargins(0, 16, 0, 16);
            m_cuerpo = nada;
            break;
        }
        case MovimientosVista::Cuerpo::Grupos: {
            auto *lista = new QWidget(m_cuerpoHost);
            m_gruposLayout = new QVBoxLayout(lista);
            m_gruposLayout->setContentsMargins(0, 8, 0, 0);
            m_gruposLayout->setSpacing(0);
            m_cuerpo = lista;
            break;
        }
        }
        m_cuerpoLayout->addWidget(m_cuerpo);
        showInPlace(m_cuerpo);
    }
    // Runs for a kept body too, since the rows may differ even when the kind is the same.
    if (m_vista.cuerpo == MovimientosVista::Cuerpo::Grupos)
        pintarGrupos(MovimientosFormato::porDia(m_vista.filas, m_hoy));
}

void FinanzasMovimientos::pintarBotones()
{
    if (m_vista.mas != MovimientosVista::Mas::Ninguno) {
        if (!m_mas) {
            m_mas = new TextButton(m_vista.textoMas, m_botonesHost);
            m_mas->setObjectName(QStringLiteral("movMas"));
            // One button serves both offers. The handler looks at m_vista when clicked, so it
            // follows the label shown at that time and needs no new connection.
            connect(m_mas, &QAbstractButton::clicked, this, [this] {
                cambiar(m_vista.mas == MovimientosVista::Mas::VerTodos ? MovimientosFormato::expandir(m_filtro)
                                                                        : MovimientosFormato::verMas(m_filtro));
            });
            // Inserted at position 0 so that it stays above the other button even when that one
            // was created first.
            m_botonesLayout->insertWidget(0, m_mas, 0, Qt::AlignHCenter);
        }
        m_mas->setLabel(m_vista.textoMas);
        m_mas->setIconName(m_vista.mas == MovimientosVista::Mas::VerTodos ? QStringLiteral("expand_more")
                                                                           : QString());
    } else {
        soltar(m_mas);
        m_mas = nullptr;
    }
    if (m_vista.menos != MovimientosVista::Menos::Ninguno) {
        if (!m_menos) {
            m_menos = new TextButton(m_vista.textoMenos, m_botonesHost);
            m_menos->setObjectName(QStringLiteral("movMenos"));
            m_menos->setIconName(QStringLiteral("expand_less"));
            m_menos->setColor(color(ColorRole::TextMuted));
            connect(m_menos, &QAbstractButton::clicked, this,
                    [this] { cambiar(MovimientosFormato::soloUnDia(m_filtro)); });
            m_botonesLayout->addWidget(m_menos, 0, Qt::AlignHCenter);
        }
        m_menos->setLabel(m_vista.textoMenos);
    } else {
        soltar(m_menos);
        m_menos = nullptr;
    }
    // With neither button the host is hidden, and its top margin goes with it.
    m_botonesHost->setVisible(m_mas || m_menos);
    showInPlace(m_mas);
    showInPlace(m_menos);
}

void FinanzasMovimientos::rebuild()
{
    // The keyboard stays where it was. When its widget goes (a row of a movement no longer
    // listed, a button no longer offered), it moves to the row that takes the place, to the
    // widget of the same name, or to the first chip.
    QPointer<QWidget> foco;
    QString focoNombre;
    qsizetype focoFila = -1;
    // Only focus inside the section is remembered, so a rebuild never takes the keyboard from
    // another part of the window. The name and row index are read now because the widget may be
    // dropped below. For a widget that is no row the cast gives null, and the index is -1.
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f)) {
        foco = f;
        focoNombre = f->objectName();
        focoFila = filas().indexOf(qobject_cast<MovimientoFila *>(f));
    }

    // The date is read once per rebuild, so the cut and the day labels agree even if midnight
    // passes meanwhile; actualizar later compares against it.
    m_hoy = Clock::current().now().date();
    m_vista = MovimientosFormato::vista(m_periodo, m_filtro, m_hoy);
    m_header->setSubtitle(m_vista.subtitulo);
    pintarChips();
    pintarCuerpo();
    pintarBotones();

    if (focoNombre.isEmpty() && !foco)
        return;
    // A dropped widget may still exist until its deferred deletion, but it has left the tree, so
    // the ancestor test rejects it. isVisibleTo also works while the section itself is not on
    // screen yet.
    if (foco && isAncestorOf(foco) && foco->isVisibleTo(this)) {
        if (!foco->hasFocus())
            foco->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *again = nullptr;
    const QList<MovimientoFila *> ahora = filas();
    // The row now at the old index takes the focus, or the last one when the list got shorter: if
    // the row at index 4 of five goes, index 3 gets it.
    if (focoFila >= 0 && !ahora.isEmpty())
        again = ahora.at(std::min(focoFila, ahora.size() - 1));
    if (!again && !focoNombre.isEmpty())
        again = m_body->findChild<QWidget *>(focoNombre);
    // The kind chips are never removed, so there is always a widget to fall back on.
    if (!again)
        again = m_chipsTipo.first();
    again->setFocus(Qt::OtherFocusReason);
}

QStringList FinanzasMovimientos::etiquetasDias() const
{
    QStringList out;
    for (const Grupo &g : m_grupos)
        out << g.etiqueta->text();
    return out;
}

// Gives the rows from top to bottom across all groups. rebuild uses positions in this list to move
// the focus, so the order has to match the screen.
QList<MovimientoFila *> FinanzasMovimientos::filas() const
{
    QList<MovimientoFila *> out;
    for (const Grupo &g : m_grupos)
        for (const Fila &f : g.filas)
            if (f.fila)
                out << f.fila;
    return out;
}

QList<ChipFiltro *> FinanzasMovimientos::chips() const
{
    QList<ChipFiltro *> out = m_chipsTipo;
    if (m_chipCat)
        out << m_chipCat;
    return out;
}

QList<QAbstractButton *> FinanzasMovimientos::botones() const
{
    QList<QAbstractButton *> out;
    if (m_mas)
        out << m_mas;
    if (m_menos)
        out << m_menos;
    return out;
}

}  // namespace tavik

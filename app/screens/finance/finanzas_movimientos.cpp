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
#include "widgets/section_header.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "widgets/enter_clicks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tavik {

// ---- What the section shows --------------------------------------------------------------------

const QStringList &MovimientosFormato::diasSemana()
{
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

bool MovimientosFormato::mismoDia(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QString MovimientosFormato::neto(qint64 monto)
{
    return monto >= 0 ? QStringLiteral("+") + pesos(monto) : pesos(monto);
}

qint64 MovimientosFormato::netoDe(const QList<Movimiento> &movs)
{
    qint64 total = 0;
    for (const Movimiento &m : movs)
        total += m.esIngreso() ? m.monto : -m.monto;
    return total;
}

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
    v.cortado = !filtro.verTodos && !filtro.cat && !esDia;
    v.referencia = (!periodo.enCurso && !base.isEmpty()) ? base.first().fecha().toLocalTime().date() : hoy;

    qsizetype delDia = 0;
    QList<Movimiento> delDiaLista;
    for (const Movimiento &m : base) {
        if (m.fecha().toLocalTime().date() == v.referencia) {
            ++delDia;
            delDiaLista.append(m);
        }
    }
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
    if (filtro.verTodos && !filtro.cat && !esDia && delDia < v.total) {
        const bool deHoy = v.referencia == hoy;
        v.menos = deHoy ? MovimientosVista::Menos::SoloHoy : MovimientosVista::Menos::SoloUltimoDia;
        v.textoMenos = deHoy ? QStringLiteral("Ver solo hoy") : QStringLiteral("Ver solo el último día");
    }
    return v;
}

MovimientosFiltro MovimientosFormato::conTipo(MovimientosFiltro filtro, const QString &tipo)
{
    filtro.tipo = tipo;
    filtro.limite = MovimientosFiltro::kLimiteInicial;
    return filtro;
}

MovimientosFiltro MovimientosFormato::sinCategoria(MovimientosFiltro filtro)
{
    filtro.cat.reset();
    return filtro;
}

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

QString MovimientoFila::titulo() const
{
    return m_mov.descripcion.isEmpty() ? catEtiqueta(m_mov.categoria) : m_mov.descripcion;
}

QString MovimientoFila::detalle() const
{
    return catEtiqueta(m_mov.categoria) + QStringLiteral(" · ") + horaCorta(m_mov.fecha());
}

QString MovimientoFila::monto() const
{
    return (m_mov.esIngreso() ? QStringLiteral("+") : QStringLiteral("-")) + pesos(m_mov.monto);
}

QString MovimientoFila::iconoFuente() const
{
    return m_mov.fuente == QLatin1String("voz") ? QStringLiteral("mic") : QStringLiteral("edit_note");
}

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
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void MovimientoFila::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    p.drawText(QPointF(right - montoW, height() / 2.0 - (mfm.ascent() + mfm.descent()) / 2 + mfm.ascent()), montoTexto);

    // Title and detail in the middle.
    const qreal x = badge.right() + 12;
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
    const qreal detW = std::max<qreal>(0, w - 6 - iconSize);
    const QString det = dfm.elidedText(detalle(), Qt::ElideRight, detW);
    p.setFont(df);
    p.setPen(ds.color);
    p.drawText(QPointF(x, y2 + (ds.lineSpacing() - (dfm.ascent() + dfm.descent())) / 2 + dfm.ascent()), det);
    const qreal ix = x + dfm.horizontalAdvance(det) + 6;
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

}  // namespace

FinanzasMovimientos::FinanzasMovimientos(AppContext &context, const FinPeriodo &periodo,
                                         const MovimientosFiltro &filtro, QWidget *parent)
    : QWidget(parent), m_context(context), m_periodo(periodo), m_filtro(filtro), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("finanzasMovimientos"));
    setAccessibleName(QStringLiteral("Movimientos"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
}

void FinanzasMovimientos::setPeriodo(const FinPeriodo &periodo)
{
    m_periodo = periodo;
    rebuild();
}

void FinanzasMovimientos::setFiltro(const MovimientosFiltro &filtro)
{
    if (filtro == m_filtro)
        return;
    m_filtro = filtro;
    rebuild();
}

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

QWidget *FinanzasMovimientos::grupo(const MovimientosGrupo &g, bool primero)
{
    auto *box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("movGrupo"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, primero ? 0 : 16, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    const TextStyle base = textStyle(TextRole::BodySmall).withSize(12);
    auto *dia = new StyledLabel(g.etiqueta, base.withWeight(600).withColor(color(ColorRole::TextSecondary)), box);
    dia->setObjectName(QStringLiteral("movDia"));
    auto *neto = new StyledLabel(MovimientosFormato::neto(g.neto),
                                 base.withColor(g.neto >= 0 ? color(ColorRole::Success) : color(ColorRole::TextMuted)),
                                 box);
    neto->setObjectName(QStringLiteral("movDiaNeto"));
    neto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(dia, 1);
    head->addWidget(neto, 0);
    col->addLayout(head);
    col->addSpacing(8);

    auto *card = new TavikCard(nullptr, QMargins(0, 0, 0, 0), std::nullopt, box);
    card->setObjectName(QStringLiteral("movCard"));
    card->body()->setSpacing(0);
    for (qsizetype i = 0; i < g.movs.size(); ++i) {
        if (i > 0) {
            auto *line = new Divider(1, card);
            auto *holder = new QWidget(card);
            auto *hl = new QHBoxLayout(holder);
            hl->setContentsMargins(60, 0, 0, 0);
            hl->setSpacing(0);
            hl->addWidget(line);
            card->body()->addWidget(holder);
        }
        auto *fila = new MovimientoFila(g.movs[i], card);
        fila->setObjectName(QStringLiteral("movFila"));
        connect(fila, &QAbstractButton::clicked, this, [this, m = g.movs[i]] { editar(m); });
        card->body()->addWidget(fila);
    }
    col->addWidget(card);
    return box;
}

void FinanzasMovimientos::rebuild()
{
    // Keep the keyboard where it was when a chip or a button rebuilt the section.
    QString focoNombre;
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f))
        focoNombre = f->objectName();

    m_vista = MovimientosFormato::vista(m_periodo, m_filtro, Clock::current().now().date());
    if (m_body) {
        // Out of the tree at once (a lookup by name finds only the new pieces), deleted later
        // (the chip or button that asked for this may still be handling its click).
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_layout->addWidget(m_body);

    auto *header = new SectionHeader(QStringLiteral("Movimientos"), m_vista.subtitulo, nullptr, m_body);
    header->setObjectName(QStringLiteral("movHeader"));
    col->addWidget(header);

    // Kind chips, then the category chip.
    auto *chips = new QWidget(m_body);
    chips->setObjectName(QStringLiteral("movChips"));
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> tipos{{QStringLiteral("todos"), QStringLiteral("Todos")},
                                               {QStringLiteral("gasto"), QStringLiteral("Gastos")},
                                               {QStringLiteral("ingreso"), QStringLiteral("Ingresos")}};
    for (const auto &[clave, etiqueta] : tipos) {
        auto *chip = new ChipFiltro(
            etiqueta, m_filtro.tipo == clave,
            [this, clave = clave] { cambiar(MovimientosFormato::conTipo(m_filtro, clave)); }, false, {}, chips);
        chip->setObjectName(QStringLiteral("movChip_") + clave);
        flow->addWidget(chip);
    }
    if (m_filtro.cat) {
        auto *chip = new ChipFiltro(
            catEtiqueta(*m_filtro.cat), true, [this] { cambiar(MovimientosFormato::sinCategoria(m_filtro)); }, true,
            catIcono(*m_filtro.cat), chips);
        chip->setObjectName(QStringLiteral("movChip_cat"));
        chip->setAccessibleName(QStringLiteral("Quitar filtro ") + catEtiqueta(*m_filtro.cat));
        chip->setToolTip(QStringLiteral("Quitar filtro"));
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    col->addSpacing(8);

    switch (m_vista.cuerpo) {
    case MovimientosVista::Cuerpo::Vacio: {
        auto *vacio = new VacioMovimientos(m_body);
        vacio->setObjectName(QStringLiteral("movVacio"));
        col->addWidget(vacio);
        break;
    }
    case MovimientosVista::Cuerpo::NadaHoy: {
        auto *nada = textoCentrado(QStringLiteral("Hoy no has anotado nada."), 0, m_body);
        nada->setObjectName(QStringLiteral("movNadaHoy"));
        nada->setContentsMargins(0, 16, 0, 16);
        col->addWidget(nada);
        break;
    }
    case MovimientosVista::Cuerpo::Grupos: {
        col->addSpacing(8);
        const QList<MovimientosGrupo> grupos =
            MovimientosFormato::porDia(m_vista.filas, Clock::current().now().date());
        for (qsizetype i = 0; i < grupos.size(); ++i)
            col->addWidget(grupo(grupos[i], i == 0));
        break;
    }
    }

    if (m_vista.mas != MovimientosVista::Mas::Ninguno || m_vista.menos != MovimientosVista::Menos::Ninguno) {
        col->addSpacing(8);
        auto *botones = new QVBoxLayout;
        botones->setSpacing(2);
        if (m_vista.mas != MovimientosVista::Mas::Ninguno) {
            auto *mas = new TextButton(m_vista.textoMas, m_body);
            mas->setObjectName(QStringLiteral("movMas"));
            const bool todos = m_vista.mas == MovimientosVista::Mas::VerTodos;
            if (todos)
                mas->setIconName(QStringLiteral("expand_more"));
            connect(mas, &QAbstractButton::clicked, this, [this, todos] {
                cambiar(todos ? MovimientosFormato::expandir(m_filtro) : MovimientosFormato::verMas(m_filtro));
            });
            botones->addWidget(mas, 0, Qt::AlignHCenter);
        }
        if (m_vista.menos != MovimientosVista::Menos::Ninguno) {
            auto *menos = new TextButton(m_vista.textoMenos, m_body);
            menos->setObjectName(QStringLiteral("movMenos"));
            menos->setIconName(QStringLiteral("expand_less"));
            menos->setColor(color(ColorRole::TextMuted));
            connect(menos, &QAbstractButton::clicked, this,
                    [this] { cambiar(MovimientosFormato::soloUnDia(m_filtro)); });
            botones->addWidget(menos, 0, Qt::AlignHCenter);
        }
        col->addLayout(botones);
    }

    if (!focoNombre.isEmpty()) {
        QWidget *again = m_body->findChild<QWidget *>(focoNombre);
        // A button that is gone hands the keyboard to the first chip.
        if (!again)
            again = m_body->findChild<QWidget *>(QStringLiteral("movChip_todos"));
        if (again)
            again->setFocus(Qt::OtherFocusReason);
    }
}

QStringList FinanzasMovimientos::etiquetasDias() const
{
    QStringList out;
    if (!m_body)
        return out;
    for (auto *l : m_body->findChildren<StyledLabel *>(QStringLiteral("movDia")))
        out << l->text();
    return out;
}

QList<MovimientoFila *> FinanzasMovimientos::filas() const
{
    return m_body ? m_body->findChildren<MovimientoFila *>() : QList<MovimientoFila *>{};
}

QList<ChipFiltro *> FinanzasMovimientos::chips() const
{
    return m_body ? m_body->findChildren<ChipFiltro *>() : QList<ChipFiltro *>{};
}

QList<QAbstractButton *> FinanzasMovimientos::botones() const
{
    QList<QAbstractButton *> out;
    if (!m_body)
        return out;
    for (const char *name : {"movMas", "movMenos"})
        if (auto *b = m_body->findChild<QAbstractButton *>(QString::fromLatin1(name)))
            out << b;
    return out;
}

}  // namespace tavik

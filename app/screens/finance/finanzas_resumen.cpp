#include "screens/finance/finanzas_resumen.h"

#include "screens/finance/miles.h"
#include "utils/pesos.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

const QString kAEstaAltura = QStringLiteral(" a esta altura");

// One line of text drawn in its style and shrunk to the width when it does not fit (never
// enlarged).
class TextoAjustado : public QWidget {
public:
    TextoAjustado(const QString &text, const TextStyle &style, QWidget *parent)
        : QWidget(parent), m_text(text), m_style(style)
    {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(qCeil(QFontMetricsF(style.font()).height()));
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont font = m_style.font();
        const qreal natural = QFontMetricsF(font).horizontalAdvance(m_text);
        if (natural > width() && natural > 0) {
            setFontPixelSizeF(font, std::max<qreal>(1, m_style.size * width() / natural));
        }
        p.setFont(font);
        p.setPen(m_style.color);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    TextStyle m_style;
};

QWidget *cifra(const QString &label, const QString &value, const QColor &valueColor, qreal labelSize,
               qreal valueSize, int valueWeight, QStringList &textos, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new StyledLabel(label, textStyle(TextRole::BodySmall).withSize(labelSize).withColor(
                                              color(ColorRole::TextMuted)), box));
    col->addSpacing(2);
    const TextStyle style = textStyle(TextRole::TitleLarge).withSize(valueSize).withWeight(valueWeight).withColor(valueColor);
    auto *v = new TextoAjustado(value, style, box);
    v->setObjectName(QStringLiteral("finCifraValor"));
    col->addWidget(v);
    textos << label << value;
    return box;
}

QWidget *linea(const FinLinea &l, QStringList &textos, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("finLinea"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *icon = new IconView(l.icono, 15, color(l.color), box);
    icon->setObjectName(QStringLiteral("finLineaIcono"));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(6);
    TextStyle style = textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(l.color));
    style.lineHeight = 1.3;
    auto *text = new StyledLabel(l.texto, style, box);
    text->setObjectName(QStringLiteral("finLineaTexto"));
    text->setWrap(true);
    row->addWidget(text, 1);
    textos << l.texto;
    return box;
}

}  // namespace

// FinResumenTextos ---------------------------------------------------------------------------

qint64 FinResumenTextos::porcentaje(qint64 gastado, qint64 antes)
{
    const double diff = std::fabs(double(gastado) - double(antes));
    return qint64(std::round(diff * 100.0 / std::fabs(double(antes))));
}

QString FinResumenTextos::referencia(const QString &p)
{
    if (p == QLatin1String("dia"))
        return QStringLiteral("el día anterior");
    if (p == QLatin1String("semana"))
        return QStringLiteral("la semana pasada");
    if (p == QLatin1String("anio"))
        return QStringLiteral("el año pasado");
    return QStringLiteral("el mes pasado");
}

FinLinea FinResumenTextos::comparacion(const QString &p, bool enCurso, qint64 gastado, qint64 antes)
{
    const QString plain = referencia(p);
    const QString ref = enCurso ? plain + kAEstaAltura : plain;
    const QString compare = QStringLiteral("compare_arrows");
    if (antes != 0) {
        const qint64 pct = porcentaje(gastado, antes);
        const QString cierre = QStringLiteral(" (") + pesos(antes) + QStringLiteral(")");
        if (pct == 0)
            return {compare, QStringLiteral("Igual que ") + ref + cierre, ColorRole::TextSecondary};
        const bool mas = gastado > antes;
        return {mas ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                QString::number(pct) + QStringLiteral("% ") + (mas ? QStringLiteral("más") : QStringLiteral("menos"))
                    + QStringLiteral(" que ") + ref + cierre,
                mas ? ColorRole::Warning : ColorRole::Success};
    }
    if (gastado != 0)
        return {compare, QStringLiteral("Sin gastos anotados ") + plain + QStringLiteral(" para comparar"),
                ColorRole::TextSecondary};
    return {compare, QStringLiteral("Sin gastos, igual que ") + plain, ColorRole::TextSecondary};
}

FinLinea FinResumenTextos::comparacion(const FinPeriodo &periodo)
{
    const FinTotales &antes = periodo.enCurso ? periodo.anteriorALaFecha : periodo.anterior;
    return comparacion(periodo.p, periodo.enCurso, periodo.totales.gastos, antes.gastos);
}

QString FinResumenTextos::balance(qint64 balance)
{
    return balance >= 0 ? QStringLiteral("+") + pesos(balance) : pesos(balance);
}

ColorRole FinResumenTextos::balanceColor(qint64 balance)
{
    return balance < 0 ? ColorRole::Error : ColorRole::Success;
}

std::optional<FinLinea> FinResumenTextos::proyeccion(const FinPeriodo &periodo)
{
    if (!periodo.enCurso || periodo.proyeccion <= 0 || periodo.dias <= 1 || periodo.p == QLatin1String("semana"))
        return std::nullopt;
    return FinLinea{QStringLiteral("trending_up"),
                    QStringLiteral("A este ritmo cierras ")
                        + (periodo.p == QLatin1String("anio") ? QStringLiteral("el año") : QStringLiteral("el mes"))
                        + QStringLiteral(" en ") + pesos(periodo.proyeccion),
                    ColorRole::TextSecondary};
}

std::optional<FinLinea> FinResumenTextos::mayor(const FinPeriodo &periodo)
{
    if (!periodo.mayor)
        return std::nullopt;
    const Movimiento &m = *periodo.mayor;
    const QString que = m.descripcion.isEmpty() ? catEtiqueta(m.categoria).toLower() : m.descripcion;
    return FinLinea{QStringLiteral("priority_high"),
                    QStringLiteral("El gasto más grande: ") + pesos(m.monto) + QStringLiteral(" en ") + que,
                    ColorRole::TextSecondary};
}

bool FinResumenTextos::muestraPresupuesto(const FinPeriodo &periodo)
{
    return periodo.p == QLatin1String("mes") && periodo.off == 0;
}

FinPresupuestoVista FinResumenTextos::presupuesto(qint64 monto, qint64 gastado, qint64 proyeccion)
{
    FinPresupuestoVista v;
    v.monto = monto;
    if (monto <= 0)
        return v;
    const bool over = monto < gastado;
    const bool risk = !over && monto < proyeccion;
    v.color = over ? ColorRole::Error : risk ? ColorRole::Warning : ColorRole::Success;
    v.fraccion = std::clamp(double(gastado) / double(monto), 0.0, 1.0);
    if (over)
        v.veredicto = QStringLiteral("Te pasaste ") + pesos(gastado - monto);
    else if (risk)
        v.veredicto = QStringLiteral("Te quedan ") + pesos(monto - gastado) + QStringLiteral(", pero a este ritmo te pasas");
    else
        v.veredicto = QStringLiteral("Te quedan ") + pesos(monto - gastado);
    return v;
}

QString FinResumenTextos::textoInicialPresupuesto(qint64 actual)
{
    return actual < 1 ? QString() : miles(actual);
}

// ResumenCard --------------------------------------------------------------------------------

namespace {

// The budget's progress bar: 8 px, corners of 4, filled to the fraction over the faint track.
class BarraPresupuesto : public QWidget {
public:
    BarraPresupuesto(double fraccion, const QColor &c, QWidget *parent)
        : QWidget(parent), m_fraccion(fraccion), m_color(c)
    {
        setObjectName(QStringLiteral("finBarraPresupuesto"));
        setFixedHeight(8);
    }
    double fraccion() const { return m_fraccion; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Hairline));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        if (m_fraccion > 0) {
            p.setBrush(m_color);
            p.drawRoundedRect(QRectF(0, 0, width() * m_fraccion, height()), 4, 4);
        }
    }

private:
    double m_fraccion;
    QColor m_color;
};

}  // namespace

ResumenCard::ResumenCard(const FinPeriodo &periodo, std::function<void(qint64)> alPresupuesto, QWidget *parent)
    : QWidget(parent), m_alPresupuesto(std::move(alPresupuesto))
{
    setObjectName(QStringLiteral("finResumen"));
    QStringList textos;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new TavikCard(nullptr, QMargins(16, 16, 16, 16), color(ColorRole::FieldFill), this);
    outer->addWidget(card);
    QVBoxLayout *body = card->body();
    body->setSpacing(0);

    const FinTotales &t = periodo.totales;
    auto *big = new QHBoxLayout;
    big->setSpacing(16);
    big->addWidget(cifra(QStringLiteral("Gastado"), pesos(t.gastos), color(ColorRole::TextPrimary), 12, 22, 700,
                         textos, card), 1);
    big->addWidget(cifra(QStringLiteral("Ingresos"), pesos(t.ingresos), color(ColorRole::Success), 12, 22, 700,
                         textos, card), 1);
    body->addLayout(big);
    body->addSpacing(16);

    const qint64 bal = t.ingresos - t.gastos;
    auto *minis = new QHBoxLayout;
    minis->setSpacing(8);
    minis->addWidget(cifra(QStringLiteral("Balance"), FinResumenTextos::balance(bal),
                           color(FinResumenTextos::balanceColor(bal)), 11, 14, 600, textos, card), 1);
    minis->addWidget(cifra(QStringLiteral("Promedio al día"), pesos(periodo.promedioDia),
                           color(ColorRole::TextSecondary), 11, 14, 600, textos, card), 1);
    minis->addWidget(cifra(QStringLiteral("Movimientos"), QString::number(t.n), color(ColorRole::TextSecondary), 11,
                           14, 600, textos, card), 1);
    body->addLayout(minis);
    body->addSpacing(16);

    body->addWidget(linea(FinResumenTextos::comparacion(periodo), textos, card));
    if (const auto l = FinResumenTextos::proyeccion(periodo)) {
        body->addSpacing(6);
        body->addWidget(linea(*l, textos, card));
    }
    if (const auto l = FinResumenTextos::mayor(periodo)) {
        body->addSpacing(6);
        body->addWidget(linea(*l, textos, card));
    }

    if (FinResumenTextos::muestraPresupuesto(periodo)) {
        const FinPresupuestoVista v = FinResumenTextos::presupuesto(periodo.presupuesto, t.gastos, periodo.proyeccion);
        body->addSpacing(16);
        const qint64 monto = v.monto > 0 ? v.monto : 0;
        auto tap = [this, monto] {
            if (m_alPresupuesto)
                m_alPresupuesto(monto);
        };
        if (v.monto <= 0) {
            m_enlace = new TextButton(QStringLiteral("Poner un presupuesto mensual"), card);
            m_enlace->setFont(textStyle(TextRole::BodySmall).withSize(12.5).withWeight(600).font());
            body->addWidget(m_enlace, 0, Qt::AlignLeft);
            textos << m_enlace->label();
        } else {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *label = new StyledLabel(QStringLiteral("Presupuesto"),
                                          textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), card);
            row->addWidget(label, 0, Qt::AlignVCenter);
            row->addStretch(1);
            m_enlace = new TextButton(pesos(v.monto) + QStringLiteral(" · cambiar"), card);
            m_enlace->setFont(textStyle(TextRole::BodySmall).withWeight(600).font());
            row->addWidget(m_enlace, 0, Qt::AlignVCenter);
            body->addLayout(row);
            body->addSpacing(6);
            body->addWidget(new BarraPresupuesto(v.fraccion, color(v.color), card));
            body->addSpacing(6);
            auto *verdict = new StyledLabel(v.veredicto, textStyle(TextRole::BodySmall).withColor(color(v.color)), card);
            verdict->setObjectName(QStringLiteral("finVeredicto"));
            verdict->setWrap(true);
            body->addWidget(verdict);
            textos << label->text() << m_enlace->label() << v.veredicto;
        }
        m_enlace->setObjectName(QStringLiteral("finEnlacePresupuesto"));
        connect(m_enlace, &QAbstractButton::clicked, this, tap);
    }
    setProperty("textos", textos);
}

QStringList ResumenCard::textos() const
{
    return property("textos").toStringList();
}

// PresupuestoDialog --------------------------------------------------------------------------

PresupuestoDialog *PresupuestoDialog::open(QWidget *anchor, qint64 actual)
{
    if (!anchor)
        return nullptr;
    return new PresupuestoDialog(anchor, actual);
}

PresupuestoDialog::PresupuestoDialog(QWidget *anchor, qint64 actual)
    : InWindowDialog(anchor, QStringLiteral("Presupuesto del mes"), {.width = 400})
{
    setObjectName(QStringLiteral("finPresupuestoDialog"));

    // The themed text field, with the "$ " prefix drawn inside it before the text.
    m_campo = new QLineEdit;
    body()->addWidget(m_campo);
    m_campo->setObjectName(QStringLiteral("finPresupuestoCampo"));
    m_campo->setAccessibleName(QStringLiteral("Presupuesto del mes"));
    m_campo->setInputMethodHints(Qt::ImhDigitsOnly);
    m_campo->setPlaceholderText(QStringLiteral("Vacío = sin presupuesto"));
    QPalette pal = m_campo->palette();
    pal.setColor(QPalette::PlaceholderText, color(ColorRole::TextMuted));
    m_campo->setPalette(pal);
    m_prefijo = new StyledLabel(QStringLiteral("$ "), textStyle(TextRole::BodyMedium).withColor(
                                                          color(ColorRole::TextSecondary)), m_campo);
    m_prefijo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_campo->setTextMargins(m_prefijo->sizeHint().width(), 0, 0, 0);
    m_campo->setText(FinResumenTextos::textoInicialPresupuesto(actual));
    MilesFormatter::adjuntar(m_campo);
    m_campo->installEventFilter(this);

    m_cancelar = new TextButton(QStringLiteral("Cancelar"));
    m_cancelar->setColor(color(ColorRole::TextMuted));
    m_guardar = new TextButton(QStringLiteral("Guardar"));
    addButton(m_cancelar);
    addButton(m_guardar);

    connect(m_cancelar, &QAbstractButton::clicked, this, [this] { finish(QVariant()); });
    connect(m_guardar, &QAbstractButton::clicked, this,
            [this] { finish(QVariant::fromValue(leerMiles(m_campo->text()))); });
    connect(m_campo, &QLineEdit::returnPressed, m_guardar, &QAbstractButton::click);
    start(m_campo);
}

bool PresupuestoDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_campo && event->type() == QEvent::Resize) {
        const QSize hint = m_prefijo->sizeHint();
        m_prefijo->setGeometry(15, (m_campo->height() - hint.height()) / 2, hint.width(), hint.height());
    }
    return InWindowDialog::eventFilter(watched, event);
}

}  // namespace tavik

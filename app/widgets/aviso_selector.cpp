#include "widgets/aviso_selector.h"

#include "theme/tavik_theme.h"
#include "widgets/flow_layout.h"
#include "widgets/styled_label.h"
#include "widgets/enter_clicks.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavik {

namespace {

constexpr int kAlto = 36;
constexpr int kPadX = 14;
constexpr qreal kRadio = 14;

QColor mezcla(const QColor &a, const QColor &b, qreal t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

QColor rellenoApagado()
{
    return color(ColorRole::TextPrimary, 0.06);
}

QColor rellenoEncendido()
{
    return color(ColorRole::Gold);
}

QColor textoApagado()
{
    return color(ColorRole::TextSecondary);
}

QColor textoEncendido()
{
    return color(ColorRole::InkOnGold);
}

}  // namespace

AvisoChip::AvisoChip(int minutos, const QString &etiqueta, QWidget *parent) : QAbstractButton(parent), m_minutos(minutos)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textStyle(TextRole::ChipLabel).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(kAlto);
    setText(etiqueta);
    setAccessibleName(etiqueta);
    m_anim.setDuration(kFadeMs);
    m_anim.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progreso = v.toReal();
        update();
    });
}

void AvisoChip::setSeleccionado(bool on, bool animar)
{
    const bool cambia = on != isChecked();
    setChecked(on);
    const qreal destino = on ? 1.0 : 0.0;
    if (!animar || !isVisible()) {
        m_anim.stop();
        m_progreso = destino;
        update();
        return;
    }
    if (!cambia && m_anim.state() != QAbstractAnimation::Running && m_progreso == destino)
        return;
    m_anim.stop();
    m_anim.setStartValue(m_progreso);
    m_anim.setEndValue(destino);
    m_anim.start();
}

QColor AvisoChip::rellenoColor() const
{
    return mezcla(rellenoApagado(), rellenoEncendido(), m_progreso);
}

QColor AvisoChip::textoColor() const
{
    return mezcla(textoApagado(), textoEncendido(), m_progreso);
}

QColor AvisoChip::rellenoDestino() const
{
    return isChecked() ? rellenoEncendido() : rellenoApagado();
}

QSize AvisoChip::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(kPadX + fm.horizontalAdvance(text()) + kPadX)), kAlto);
}

void AvisoChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(rellenoColor());
    p.drawRoundedRect(box, kRadio, kRadio);
    if (isDown() || underMouse()) {
        p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(box, kRadio, kRadio);
    }
    if (hasFocus()) {
        p.setPen(QPen(color(ColorRole::TextPrimary, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadio, kRadio);
    }
    p.setFont(font());
    p.setPen(textoColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void AvisoChip::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

const QList<int> &AvisoSelector::minutosOfrecidos()
{
    static const QList<int> m{0, 5, 10, 15, 30, 60};
    return m;
}

QString AvisoSelector::etiqueta(int minutos)
{
    if (minutos == 0)
        return QStringLiteral("A la hora");
    if (minutos == 60)
        return QStringLiteral("1 hora antes");
    return QString::number(minutos) + QStringLiteral(" min antes");
}

AvisoSelector::AvisoSelector(QWidget *parent)
    : TavikCard(nullptr, QMargins(16, 16, 16, 16), std::nullopt, parent)
{
    setObjectName(QStringLiteral("avisoSelector"));
    QVBoxLayout *col = body();
    col->setSpacing(0);
    auto *titulo = new StyledLabel(QStringLiteral("Avisarme con anticipación"),
                                   textStyle(TextRole::TitleMedium).withSize(15), this);
    titulo->setObjectName(QStringLiteral("avisoTitulo"));
    col->addWidget(titulo);
    col->addSpacing(4);
    auto *texto = new StyledLabel(
        QStringLiteral("Cuánto antes de un evento quieres que Tavik te avise. Cada recordatorio puede tener el "
                       "suyo; esto es lo que usa cuando no lo tiene."),
        textStyle(TextRole::BodyMedium).withSize(13).withColor(color(ColorRole::TextPrimary, 0.72)), this);
    texto->setObjectName(QStringLiteral("avisoTexto"));
    texto->setWrap(true);
    col->addWidget(texto);
    col->addSpacing(14);

    auto *chipsHost = new QWidget(this);
    chipsHost->setObjectName(QStringLiteral("avisoChips"));
    auto *flow = new FlowLayout(chipsHost, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int m : minutosOfrecidos()) {
        auto *c = new AvisoChip(m, etiqueta(m), chipsHost);
        c->setObjectName(QStringLiteral("aviso_") + QString::number(m));
        connect(c, &QAbstractButton::clicked, this, [this, m] { Q_EMIT elegido(m); });
        flow->addWidget(c);
        m_chips << c;
    }
    col->addWidget(chipsHost);

    m_nota = new StyledLabel(QStringLiteral("Sin aviso previo: Tavik habla justo a la hora del evento."),
                             textStyle(TextRole::BodySmall).withSize(12).withColor(color(ColorRole::TextMuted)), this);
    m_nota->setObjectName(QStringLiteral("avisoNota"));
    m_nota->setWrap(true);
    m_nota->setContentsMargins(0, 10, 0, 0);
    col->addWidget(m_nota);

    mostrar(-1, false);
}

AvisoChip *AvisoSelector::chip(int minutos) const
{
    for (AvisoChip *c : m_chips)
        if (c->minutos() == minutos)
            return c;
    return nullptr;
}

void AvisoSelector::mostrar(qint64 minutos, bool animar)
{
    m_minutos = minutos;
    for (AvisoChip *c : std::as_const(m_chips))
        c->setSeleccionado(c->minutos() == minutos, animar);
    m_nota->setVisible(minutos == 0);
}

}  // namespace tavik

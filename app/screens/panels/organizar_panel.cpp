/*
 * Shows the outcome of a tidy run as an animation and offers to undo it or open the folder. The
 * panel turns the organiser's moves into batches and category names, and hands both to the flight
 * widget. A QVariantAnimation then feeds that widget the elapsed milliseconds, and each paint
 * works out the whole frame afresh from that time. The title, the folder name and the undo button
 * follow the organiser's changes, while the batches stay as they were at construction. Undo
 * reports through a notice and a signal before the panel closes.
 */
#include "screens/panels/organizar_panel.h"

#include "screens/panels/organizar_comun.h"
#include "services/organizer/pc_organizer.h"
#include "services/panels/panel_controller.h"
#include "services/workspace/workspace_canal.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QVariantMap>

namespace tavik {

namespace organizar_detalle {

using namespace organizar_vista;

namespace {
// How long a box takes to turn from grey to gold after its first chip, in milliseconds.
constexpr qint64 kLuzMs = 180;
}

// The narrowest width is measured from the member m_montones, because the parameter has been moved
// from by then. This relies on m_montones being declared before m_anchoMinimo.
Vuelo::Vuelo(QList<Tanda> tandas, QStringList montones, int paso, QWidget *parent)
    : QWidget(parent)
    , m_tandas(std::move(tandas))
    , m_montones(std::move(montones))
    , m_paso(paso)
    , m_anchoMinimo(anchoMinimoCaja(m_montones, fuenteNombre()))
{
    // Room for one row of boxes, 74, plus 60 above it for the chips to fly in: 134.
    setMinimumHeight(int(kCajaAlto) + 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Archivos ordenados"));
    // Real time for the boxes' glow, kept apart from m_t, which can be set to an arbitrary moment
    // or stand still.
    m_reloj.start();
}

void Vuelo::setTranscurrido(qreal ms)
{
    m_t = ms;
    update();
}

QFont Vuelo::fuenteNombre()
{
    return textStyle(TextRole::LabelSmall).font();
}

// Nothing is cached: the frame follows from the stored time and the widget's present size, so a
// resize in mid-flight needs no extra handling.
Cuadro Vuelo::cuadroActual() const
{
    return cuadro(m_tandas, m_montones, m_t, m_paso, width(), height(), m_anchoMinimo);
}

void Vuelo::paintEvent(QPaintEvent *)
{
    const Cuadro c = cuadroActual();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    bool faltaLuz = false;
    // Read once, so that boxes first lit in the same paint share one starting time.
    const qint64 ahora = m_reloj.elapsed();
    for (const Caja &caja : c.cajas) {
        qreal luz = 0;
        // The glow starts at the first paint that finds files in the box, and that moment is kept
        // by category name. The entry stays if the time is set back, so a box reached again lights
        // up at once.
        if (caja.llegados > 0) {
            auto it = m_encendida.find(caja.monton);
            if (it == m_encendida.end())
                it = m_encendida.insert(caja.monton, ahora);
            // A box lit 90 ms ago gives 90 / 180 = 0.5, half way between the two colours.
            luz = std::clamp(qreal(ahora - it.value()) / kLuzMs, 0.0, 1.0);
            faltaLuz = faltaLuz || luz < 1;
        }
        const QRectF r = caja.rect.adjusted(kCajaMargen, 0, -kCajaMargen, 0);
        const QFont nombreFont = fuenteNombre();
        const QFontMetricsF fm(nombreFont);
        // The same margins that anchoMinimoCaja() adds around the longest word; change them
        // together, or names may be cut.
        const QStringList lineas = lineasNombre(caja.monton, nombreFont, r.width() - 2 * kNombreMargen);
        // A name on two lines lifts the figure and the name by half a line.
        const qreal alza = (lineas.size() - 1) * fm.height() / 2;
        // Blends each channel in a straight line: luz 0 gives the first colour, 1 the second.
        const auto mezcla = [luz](const QColor &a, const QColor &b) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * luz, a.greenF() + (b.greenF() - a.greenF()) * luz,
                                    a.blueF() + (b.blueF() - a.blueF()) * luz, a.alphaF() + (b.alphaF() - a.alphaF()) * luz);
        };
        p.setPen(QPen(mezcla(color(ColorRole::CardBorder), color(ColorRole::Gold)), 1.2));
        p.setBrush(mezcla(color(ColorRole::FieldFill), color(ColorRole::Gold, 0.08)));
        // The half-pixel inset keeps the border's outer half from spilling out of the box's
        // rectangle.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        TextStyle cifra = textStyle(TextRole::HeadingMedium);
        cifra.weight = 700;
        p.setFont(cifra.font());
        p.setPen(mezcla(color(ColorRole::TextMuted), color(ColorRole::Gold)));
        p.drawText(QRectF(r.left(), r.top() + 6 - alza, r.width(), r.height() * 0.6), Qt::AlignHCenter | Qt::AlignVCenter,
                   QString::number(caja.llegados));
        p.setFont(nombreFont);
        p.setPen(color(ColorRole::TextSecondary));
        for (int i = 0; i < lineas.size(); ++i) {
            const QRectF linea(r.left() + kNombreMargen, r.top() + r.height() * 0.62 - alza + i * fm.height(),
                               r.width() - 2 * kNombreMargen, fm.height());
            p.drawText(linea, Qt::AlignHCenter | Qt::AlignVCenter, lineas.at(i));
        }
    }
    // Chips come after the boxes so that they pass in front of them. chip.tanda is an index into
    // m_tandas, the list the frame was computed from.
    for (const Chip &chip : c.chips) {
        const Tanda &tanda = m_tandas.at(chip.tanda);
        p.save();
        p.setOpacity(std::clamp(chip.opacidad, 0.0, 1.0));
        const QPointF centro = chip.rect.center();
        // Moving the origin to the chip's centre and back makes it shrink in place instead of
        // towards the widget's corner.
        p.translate(centro);
        p.scale(chip.escala, chip.escala);
        p.translate(-centro);
        p.setPen(QPen(color(ColorRole::CardBorder), 1));
        p.setBrush(color(ColorRole::PageBackground));
        p.drawRoundedRect(chip.rect, chip.rect.height() / 2, chip.rect.height() / 2);
        const QRectF icono(chip.rect.left() + 8, chip.rect.center().y() - 7, 14, 14);
        paintIcon(p, icono, QStringLiteral("description"), color(ColorRole::TextPrimary));
        const QFont f = textStyle(TextRole::LabelSmall).font();
        p.setFont(f);
        p.setPen(color(ColorRole::TextPrimary));
        // A 132 wide chip leaves 97 for the text: 22 go to the left margin and icon, 5 to the gap
        // after it and 8 to the right margin.
        const QRectF texto(icono.right() + 5, chip.rect.top(), chip.rect.right() - icono.right() - 13, chip.rect.height());
        p.drawText(texto, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(chipTexto(tanda), Qt::ElideRight, texto.width()));
        p.restore();
    }
    // The glow can outlast the animation, so the widget asks for its own repaints. With 10 batches
    // 90 ms apart the last chip lands at 1270 ms and the animation ends at 1360, but a box first
    // lit by that chip glows until about 1450.
    if (faltaLuz)
        QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
}

}  // namespace organizar_detalle

using organizar_comun::BotonContorno;
using organizar_detalle::Vuelo;

// Without an organiser the batches and names stay empty, and the panel shows no boxes and a
// disabled undo button.
OrganizarPanel::OrganizarPanel(AppContext &context, QWidget *parent)
    : PanelFlotante(context, QStringLiteral("Carpeta ordenada"), parent)
{
    QStringList montones;
    if (PcOrganizer *org = m_context.organizer) {
        m_tandas = organizar_vista::agrupar(org->movimientos());
        montones = organizar_vista::montonesOrdenados(org->resumen());
    }
    // Must be set before the flight is made and before duracionMs() is called, since both use it.
    m_paso = organizar_vista::paso(int(m_tandas.size()));

    auto *body = cuerpo();
    const organizar_comun::Cabecera cabecera = ponerCabecera(QStringLiteral("auto_awesome_mosaic"), true, true);
    m_titulo = cabecera.titulo;
    m_carpeta = cabecera.subtitulo;
    m_cerrar = cabecera.cerrar;

    m_vuelo = new Vuelo(m_tandas, montones, m_paso);
    body->addWidget(m_vuelo, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_deshacer = new BotonContorno(QStringLiteral("Deshacer"), QStringLiteral("undo"));
    m_abrir = new GoldButton(QStringLiteral("Abrir carpeta"));
    m_abrir->setIconName(QStringLiteral("folder_open"));
    m_abrir->setOnTap([this]() { abrirCarpeta(); });
    actions->addWidget(m_deshacer, 1);
    actions->addWidget(m_abrir, 1);
    body->addLayout(actions);

    connect(m_deshacer, &QAbstractButton::clicked, this, [this]() { deshacer(); });
    if (m_context.organizer)
        connect(m_context.organizer, &PcOrganizer::changed, this, [this]() { refrescar(); });

    m_c = new QVariantAnimation(this);
    m_c->setStartValue(0.0);
    m_c->setEndValue(1.0);
    m_c->setDuration(duracionMs());
    // The animation's default easing is linear, so its value from 0 to 1 times the duration is the
    // elapsed time in milliseconds.
    connect(m_c, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_vuelo->setTranscurrido(v.toDouble() * duracionMs()); });
    m_c->start();

    refrescar();
    setTabOrder(this, m_cerrar);
    setTabOrder(m_cerrar, m_deshacer);
    setTabOrder(m_deshacer, m_abrir);
}

// The animation's handler uses m_vuelo, so it is stopped before the base classes tear down the
// widgets.
OrganizarPanel::~OrganizarPanel()
{
    m_c->stop();
}

// With no batches this is still 90 + 460 = 550 ms, so the animation has a positive length.
int OrganizarPanel::duracionMs() const
{
    return organizar_vista::duracion(int(m_tandas.size()), m_paso);
}

// The animation stops first; its next tick would otherwise overwrite the chosen time.
void OrganizarPanel::saltarA(qreal ms)
{
    m_c->stop();
    m_vuelo->setTranscurrido(ms);
}

organizar_vista::Cuadro OrganizarPanel::cuadroActual() const
{
    return m_vuelo->cuadroActual();
}

// Leaves the flight alone: rebuilding it here would restart or empty the animation whenever the
// organiser changed.
void OrganizarPanel::refrescar()
{
    PcOrganizer *org = m_context.organizer;
    const int n = org ? int(org->movimientos().size()) : 0;
    m_titulo->setText(organizar_vista::titulo(n));
    m_carpeta->setText(org ? organizar_vista::nombreDe(org->carpeta()) : QString());
    m_deshacer->setEnabled(n > 0);
}

void OrganizarPanel::deshacer()
{
    PcOrganizer *org = m_context.organizer;
    if (!org)
        return;
    // Copied before the undo starts, so the notice names the folder that was undone whatever the
    // organiser holds when the answer arrives.
    const QString carpeta = org->carpeta();
    org->deshacer(this, [this, carpeta](int n) {
        const QString texto = organizar_vista::avisoDeshacer(n, carpeta);
        Notice::post(this, texto, n > 0 ? NoticeKind::Success : NoticeKind::Error);
        emit avisado(texto);
        // Closing comes last, after the notice and the signal have gone out from the panel. It
        // happens even when no file could be returned.
        cerrarPanel();
    });
}

void OrganizarPanel::abrirCarpeta()
{
    PcOrganizer *org = m_context.organizer;
    if (!org || org->carpeta().isEmpty())
        return;
    // Through the host, which opens folders the system's way; failures are ignored.
    const CanalWorkspace canal(m_context.channels);
    canal.invocarCanal(QStringLiteral("openPath"), QVariantMap{{QStringLiteral("path"), org->carpeta()}}, this,
                       [](const std::optional<QVariant> &) {});
}

QString OrganizarPanel::tituloMostrado() const
{
    return m_titulo->text();
}

QString OrganizarPanel::carpetaMostrada() const
{
    return m_carpeta->text();
}

QAbstractButton *OrganizarPanel::botonDeshacer() const
{
    return m_deshacer;
}

QAbstractButton *OrganizarPanel::botonAbrirCarpeta() const
{
    return m_abrir;
}

QAbstractButton *OrganizarPanel::botonCerrar() const
{
    return m_cerrar;
}

}  // namespace tavik

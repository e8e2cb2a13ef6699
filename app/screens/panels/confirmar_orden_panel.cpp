/*
 * Shows the organiser's current folder, split into name and parent, with two buttons to decline or
 * go on. refrescar copies the folder into the labels at the start and on each change the organiser
 * signals. ordenar starts the work and gives it a callback that may outlive this panel, so it
 * holds guarded pointers and not the panel itself.
 */
#include "screens/panels/confirmar_orden_panel.h"

#include "screens/panels/organizar_comun.h"
#include "screens/panels/organizar_vista.h"
#include "services/organizer/pc_organizer.h"
#include "services/panels/panel_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

namespace {

// The dark rounded box that holds the folder's name and where it is.
class CajaOscura : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(ColorRole::CardBorder), 1));
        p.setBrush(color(ColorRole::PageBackground));
        // A 1 wide pen is centred on its path, so the half-pixel inset keeps the border inside the
        // widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

using organizar_comun::BotonContorno;

ConfirmarOrdenPanel::ConfirmarOrdenPanel(AppContext &context, QWidget *parent)
    : PanelFlotante(context, organizar_vista::kConfirmarTitulo, parent)
{
    auto *body = cuerpo();
    // Both extras are turned off, so titulo is the one part of the returned header to use here.
    ponerCabecera(QStringLiteral("help"), false, false).titulo->setText(organizar_vista::kConfirmarTitulo);

    auto *caja = new CajaOscura;
    auto *cajaLayout = new QVBoxLayout(caja);
    cajaLayout->setContentsMargins(14, 10, 14, 10);
    cajaLayout->setSpacing(2);
    m_nombre = new StyledLabel(QString(), TextRole::TitleMedium);
    m_nombre->setColor(color(ColorRole::TextPrimary));
    m_ruta = new StyledLabel(QString(), TextRole::BodySmall);
    m_ruta->setColor(color(ColorRole::TextMuted));
    m_ruta->setWrap(true);
    m_ruta->setMaxLines(2);
    cajaLayout->addWidget(m_nombre);
    cajaLayout->addWidget(m_ruta);
    body->addWidget(caja);

    auto *texto = new StyledLabel(organizar_vista::kConfirmarTexto, TextRole::BodyMedium);
    texto->setColor(color(ColorRole::TextSecondary));
    texto->setWrap(true);
    body->addWidget(texto);
    body->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_ahoraNo = new BotonContorno(QStringLiteral("Ahora no"), QStringLiteral("close"));
    m_ordenar = new GoldButton(QStringLiteral("Ordenar"));
    m_ordenar->setIconName(QStringLiteral("auto_awesome_mosaic"));
    m_ordenar->setOnTap([this]() { ordenar(); });
    actions->addWidget(m_ahoraNo, 1);
    actions->addWidget(m_ordenar, 1);
    body->addLayout(actions);

    connect(m_ahoraNo, &QAbstractButton::clicked, this, [this]() { cerrarPanel(); });
    // The organiser is optional. With this as receiver, Qt drops the connection when the panel is
    // destroyed.
    if (m_context.organizer)
        connect(m_context.organizer, &PcOrganizer::changed, this, [this]() { refrescar(); });
    // Filled by hand once, since the signal reports later changes only.
    refrescar();
    setTabOrder(this, m_ahoraNo);
    setTabOrder(m_ahoraNo, m_ordenar);
}

void ConfirmarOrdenPanel::refrescar()
{
    // Without an organiser the folder is an empty string, and the labels show whatever the helpers
    // return for that.
    const QString carpeta = m_context.organizer ? m_context.organizer->carpeta() : QString();
    m_nombre->setText(organizar_vista::nombreDe(carpeta));
    m_ruta->setText(organizar_vista::padreDe(carpeta));
}

void ConfirmarOrdenPanel::ordenar()
{
    PcOrganizer *org = m_context.organizer;
    QPointer<PanelController> panel(m_context.panel);
    if (!org) {
        // With nothing to run, the press just closes the panel, and ordenado is not emitted.
        if (panel)
            panel->cerrar();
        return;
    }
    // The answer is wanted even when the panel has gone meanwhile (the window switched).
    QPointer<ConfirmarOrdenPanel> self(this);
    // A null context keeps the call from being tied to this panel. For n = 0 the controller closes
    // first and the signal follows; self is tested after the close because that may already have
    // destroyed the panel. For n = 3 nothing is closed here and the signal carries 3.
    org->ordenarConfirmado(nullptr, [self, panel](int n) {
        if (n == 0 && panel)
            panel->cerrar();
        if (self)
            emit self->ordenado(n);
    });
}

QString ConfirmarOrdenPanel::nombreMostrado() const
{
    return m_nombre->text();
}

QString ConfirmarOrdenPanel::rutaMostrada() const
{
    return m_ruta->text();
}

QAbstractButton *ConfirmarOrdenPanel::botonOrdenar() const
{
    return m_ordenar;
}

QAbstractButton *ConfirmarOrdenPanel::botonAhoraNo() const
{
    return m_ahoraNo;
}

}  // namespace tavik

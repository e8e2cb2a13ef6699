/*
 * Builds a centred, scrollable card with one row per permission and three buttons, and keeps it in
 * step with the permissions service. The constructor creates the rows blank, connects the
 * service's change signal to refrescar, and then calls refrescar once to fill them. The buttons
 * only ask the service to act; what the screen shows changes when the service reports back.
 * Without a service the card shows the initial permission infos, and its buttons do nothing.
 */
#include "screens/permissions/permisos_screen.h"

#include "screens/permissions/permisos_vista.h"
#include "services/permissions/permisos_service.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kAnchoMaximo = 460;
}

PermisosScreen::PermisosScreen(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setAccessibleName(permisos_vista::kTitulo);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The page follows the viewport's width, so with the horizontal bar off long texts wrap and
    // the card only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the page stay unfilled so that the background drawn in paintEvent shows
    // through them.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *center = new QHBoxLayout(page);
    center->setContentsMargins(24, 24, 24, 24);
    scroll->setWidget(page);

    auto *card = new TavikCard(nullptr, QMargins(24, 24, 24, 20));
    card->setMaximumWidth(kAnchoMaximo);
    // The wrapped texts ask for their height at the card's width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    center->addStretch(1);
    auto *column = new QVBoxLayout;
    column->addStretch(1);
    column->addWidget(card);
    column->addStretch(1);
    // The factor of 100 against 1 on each side gives the column nearly all the width on a narrow
    // window. On a wide one the card stops at kAnchoMaximo and the side stretches keep it centred.
    center->addLayout(column, 100);
    center->addStretch(1);

    auto *body = card->body();
    body->setSpacing(0);
    auto *titulo = new StyledLabel(permisos_vista::kTitulo, TextRole::TitleLarge);
    body->addWidget(titulo);
    body->addSpacing(8);
    auto *explicacion = new StyledLabel(permisos_vista::kExplicacion, TextRole::BodyMedium);
    explicacion->setWrap(true);
    explicacion->setColor(color(ColorRole::TextMuted));
    body->addWidget(explicacion);
    body->addSpacing(16);

    // The rows start without icon or text and are matched to permissions by index in refrescar.
    // The count must agree with the list of permissions: a fifth one would get no row, and a
    // missing one would leave a blank row.
    for (int i = 0; i < 4; ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(14);
        auto *icono = new IconView(QString(), 24, color(ColorRole::TextMuted));
        row->addWidget(icono, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *t = new StyledLabel(QString(), TextRole::TitleMedium);
        t->setColor(color(ColorRole::TextPrimary));
        auto *d = new StyledLabel(QString(), TextRole::BodySmall);
        d->setWrap(true);
        d->setColor(color(ColorRole::TextMuted));
        texts->addWidget(t);
        texts->addWidget(d);
        row->addLayout(texts, 1);
        body->addLayout(row);
        m_filas << Fila{icono, t, d};
    }
    body->addSpacing(18);

    m_dar = new GoldButton(permisos_vista::botonPrincipal(false));
    body->addWidget(m_dar);
    body->addSpacing(10);

    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    m_ajustes = new TextButton(permisos_vista::kAbrirAjustes);
    m_ajustes->setColor(color(ColorRole::TextSecondary));
    m_continuar = new TextButton(permisos_vista::kContinuar);
    links->addWidget(m_ajustes);
    links->addStretch(1);
    links->addWidget(m_continuar);
    body->addLayout(links);

    // The pointer is read again at each click through m_context, which is held by reference and so
    // must outlive the screen.
    connect(m_ajustes, &QAbstractButton::clicked, this, [this]() {
        if (m_context.permisos)
            m_context.permisos->abrirAjustes();
    });
    connect(m_continuar, &QAbstractButton::clicked, this, [this]() {
        if (m_context.permisos)
            m_context.permisos->saltar();
    });
    if (m_context.permisos)
        connect(m_context.permisos, &PermisosService::changed, this, &PermisosScreen::refrescar);

    // Qt only chains widgets of the same window, so this comes after the layouts have given the
    // buttons their parents.
    setTabOrder(m_dar, m_ajustes);
    setTabOrder(m_ajustes, m_continuar);
    refrescar();
}

// Rewrites every row and button from the service's current data and keeps nothing from the
// previous pass, so it can run at any time and any number of times.
void PermisosScreen::refrescar()
{
    PermisosService *service = m_context.permisos;
    QList<PermisoInfo> items;
    if (service) {
        items = service->items();
    } else {
        for (const PermisoId id : todosLosPermisos())
            items << PermisoInfo::inicial(id);
    }
    // Stops at the shorter of the two lists, so neither index can run past its end.
    for (int i = 0; i < m_filas.size() && i < items.size(); ++i) {
        const PermisoInfo &info = items.at(i);
        const auto icono = permisos_vista::iconoDe(info.estado);
        m_filas[i].icono->setIconName(icono.nombre);
        m_filas[i].icono->setColor(color(icono.color));
        m_filas[i].titulo->setText(info.titulo);
        m_filas[i].texto->setText(permisos_vista::textoDe(info));
    }
    // While a request is in progress the main button shows its waiting label, and both links below
    // are disabled, so the owner can't skip or open settings halfway through.
    const bool ocupado = service && service->ocupado();
    m_dar->setLabel(permisos_vista::botonPrincipal(ocupado));
    m_dar->setBusy(ocupado);
    if (service)
        m_dar->setOnTap([this]() {
            if (m_context.permisos)
                m_context.permisos->pedirTodos();
        });
    else
        m_dar->clearOnTap();
    m_ajustes->setEnabled(service && !ocupado);
    m_continuar->setEnabled(service && !ocupado);
}

QString PermisosScreen::iconoFila(int i) const
{
    // value() returns a Fila with null pointers when i is out of range, so the test covers bad
    // indexes and at(i) is reached only for a real row. The three accessors below rely on the same
    // thing.
    return m_filas.value(i).icono ? m_filas.at(i).icono->iconName() : QString();
}

QColor PermisosScreen::colorFila(int i) const
{
    return m_filas.value(i).icono ? m_filas.at(i).icono->color() : QColor();
}

QString PermisosScreen::tituloFila(int i) const
{
    return m_filas.value(i).titulo ? m_filas.at(i).titulo->text() : QString();
}

QString PermisosScreen::textoFila(int i) const
{
    return m_filas.value(i).texto ? m_filas.at(i).texto->text() : QString();
}

void PermisosScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color(ColorRole::PageBackground));
}

}  // namespace tavik

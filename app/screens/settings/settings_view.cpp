/*
 * Builds the settings page once, in the constructor, as a scrolled column of sections, and then
 * keeps it in step with two services. Controller changes and edits to the id field both
 * re-evaluate the save button, while changes in the permission service rebuild the permission
 * rows. Saving runs from the field or the button through guardarId to the controller, and a timer
 * later ends the "Guardado" state. Without a permission service its card is hidden; without a
 * controller saving does nothing.
 */
#include "screens/settings/settings_view.h"

#include "screens/settings/ajustes_textos.h"
#include "screens/setup/donde_esta_id.h"
#include "services/controller/tavik_controller.h"
#include "services/permissions/permisos_service.h"
#include "theme/material_icon.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/aviso_selector.h"
#include "widgets/icon_view.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
#include "widgets/seccion_ajustes.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"
#include "widgets/transparent_scroll.h"
#include "widgets/enter_clicks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

namespace {

// Shared by all settings views. guardarId reads it when it starts the timer, so a new value counts
// from the next save on.
int g_guardadoMs = 2000;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TextStyle estiloControl()
{
    return textStyle(TextRole::BodySmall).withSize(12.5).withWeight(600);
}

// The id field's box: filled with black at 12 %, rounded, no border.
class IdBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::Shadow, 0.12));
        p.drawRoundedRect(QRectF(rect()), ThemeMetrics::fieldRadius, ThemeMetrics::fieldRadius);
    }
};

}  // namespace

// Links both ways: a pick goes to the controller, and the controller's changes come back to the
// card. Each connection has its receiver as context, so Qt drops it when either end is destroyed.
void enlazarAvisoSelector(AvisoSelector &selector, TavikController *controller)
{
    if (!controller) {
        selector.mostrar(-1, false);
        return;
    }
    selector.mostrar(controller->avisoMin(), false);
    // The lambdas outlive this call and capture by value; capturing the reference that way would
    // try to copy the widget, which QObject forbids.
    AvisoSelector *card = &selector;
    QObject::connect(card, &AvisoSelector::elegido, controller,
                     [controller, card](int minutos) { controller->setAviso(minutos, card); });
    QObject::connect(controller, &TavikController::changed, card,
                     [controller, card] { card->mostrar(controller->avisoMin(), true); });
}

// --- GuardarId --------------------------------------------------------------------------------

GuardarId::GuardarId(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFont(estiloControl().font());
    setFixedHeight(32);
    // Brings the enabled state, cursor and accessible name in line with the initial flags.
    refresh();
}

void GuardarId::setSaved(bool saved)
{
    if (saved == m_saved)
        return;
    m_saved = saved;
    refresh();
}

void GuardarId::setCanSave(bool canSave)
{
    // Typing in the id field calls this on each edit, so an unchanged value stops here instead of
    // causing a new layout and repaint.
    if (canSave == m_canSave)
        return;
    m_canSave = canSave;
    refresh();
}

QString GuardarId::shownText() const
{
    return m_saved ? s("Guardado") : s("Guardar");
}

// The one place where the two flags become visible state; both setters end here.
void GuardarId::refresh()
{
    // Saved wins: until it is cleared the button stays off, even if the field's text differs from
    // the stored id again.
    setEnabled(!m_saved && m_canSave);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(shownText());
    // The word and the padding differ between the states, so the layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

QSize GuardarId::sizeHint() const
{
    const QFontMetrics fm(font());
    const int text = fm.horizontalAdvance(shownText());
    // Saved: glyph 15, gap 6, the text and 16 of padding, so a text 50 wide gives 87. Otherwise 14
    // on each side, which gives 78.
    return QSize(m_saved ? 15 + 6 + text + 16 : text + 28, 32);
}

void GuardarId::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void GuardarId::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    // The saved state has no box, just a glyph and a word, so it returns before the button is
    // drawn.
    if (m_saved) {
        const QColor green = tavik::color(ColorRole::Success);
        paintIcon(p, QRectF(4, (height() - 15) / 2.0, 15, 15), s("check"), green);
        p.setPen(green);
        // The text starts at 4 + 15 + 6 = 25, and the same 25 comes off the width.
        p.drawText(QRectF(4 + 15 + 6, 0, width() - 25, height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        return;
    }
    const bool on = isEnabled();
    p.setPen(hasFocus() && on ? QPen(tavik::color(ColorRole::TextPrimary, 0.6), 1.5) : Qt::NoPen);
    p.setBrush(on ? tavik::color(ColorRole::Gold) : tavik::color(ColorRole::TextPrimary, 0.06));
    // The inset of 1 leaves room for the outer half of the 1.5 wide focus ring, which the widget's
    // edge would otherwise cut.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    p.setPen(on ? tavik::color(ColorRole::InkOnGold) : tavik::color(ColorRole::TextMuted));
    p.drawText(QRectF(rect()), Qt::AlignCenter, shownText());
}

// --- SettingsView -----------------------------------------------------------------------------

int SettingsView::guardadoMsPorDefecto()
{
    return g_guardadoMs;
}

void SettingsView::setGuardadoMsPorDefecto(int ms)
{
    g_guardadoMs = ms;
}

SettingsView::SettingsView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setAccessibleName(s("Ajustes"));
    m_header = new PageHeader(s("Ajustes"), s("Cómo trabaja Tavik en este computador"),
                              s("Permisos del sistema, avisos de la agenda y conexión con el robot"), nullptr, 26,
                              QMargins(kPageMargin, 24, kPageMargin, 0));

    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kPageMargin, 20, kPageMargin, 32);
    col->setSpacing(0);

    // Permissions.
    col->addWidget(new SeccionAjustes(s("Permisos del sistema"), true));
    m_permisosCard = new TavikCard(nullptr, QMargins(16, 16, 16, 16));
    // Kept because refreshPermisos appends the rows to this same layout, below the explanation;
    // the parts added here stay while the rows are replaced.
    m_permisosLayout = m_permisosCard->body();
    m_permisosLayout->setSpacing(0);
    auto *top = new QHBoxLayout;
    // Starts empty; refreshPermisos fills it in when there is a service.
    m_summary = new StyledLabel(QString(), TextRole::TitleMedium);
    top->addWidget(m_summary, 1);
    m_spinner = new Spinner(14, 2, tavik::color(ColorRole::Gold));
    m_spinner->hide();
    top->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_revisar = new TextButton(s("Revisar"));
    top->addWidget(m_revisar, 0, Qt::AlignVCenter);
    m_permisosLayout->addLayout(top);
    m_permisosLayout->addSpacing(6);
    m_explanation = new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withSize(13).withColor(tavik::color(ColorRole::TextPrimary, 0.72)));
    m_explanation->setWrap(true);
    m_permisosLayout->addWidget(m_explanation);
    m_permisosLayout->addSpacing(8);
    col->addWidget(m_permisosCard);
    connect(m_revisar, &QAbstractButton::clicked, this, [this] {
        if (m_ctx.permisos)
            m_ctx.permisos->revisar();
    });

    // The agenda's lead-time selector goes here.
    col->addWidget(new SeccionAjustes(s("Avisos de la Agenda")));
    m_avisoSlot = new QWidget;
    m_avisoSlot->setObjectName(s("avisoSelectorSlot"));
    auto *slotLayout = new QVBoxLayout(m_avisoSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto *avisos = new AvisoSelector(m_avisoSlot);
    enlazarAvisoSelector(*avisos, m_ctx.controller);
    slotLayout->addWidget(avisos);
    col->addWidget(m_avisoSlot);

    // Connection.
    col->addWidget(new SeccionAjustes(s("Conexión")));
    auto *conexion = new TavikCard(nullptr, QMargins(16, 16, 16, 16));
    conexion->body()->setSpacing(0);
    conexion->body()->addWidget(new StyledLabel(
        s("ID del robot"), textStyle(TextRole::BodyMedium).withWeight(600).withColor(tavik::color(ColorRole::TextPrimary))));
    conexion->body()->addSpacing(12);
    conexion->body()->addWidget(new DondeEstaId);
    conexion->body()->addSpacing(12);
    auto *box = new IdBox;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(0, 0, 10, 0);
    boxRow->setSpacing(8);
    m_idField = new TavikTextField;
    // The field gives up its own border and fill so that the box behind it, which also holds the
    // button, looks like one control.
    m_idField->setBordered(false);
    m_idField->setFillColor(QColor(Qt::transparent));
    m_idField->setHint(s("Ej: D9B4"));
    m_idField->setAccessibleName(s("ID del robot"));
    // Filled before textChanged is connected: the slot uses m_save, which does not exist yet at
    // this point.
    m_idField->setText(m_ctx.controller ? m_ctx.controller->robotId() : QString());
    boxRow->addWidget(m_idField, 1);
    m_save = new GuardarId;
    boxRow->addWidget(m_save, 0, Qt::AlignVCenter);
    conexion->body()->addWidget(box);
    col->addWidget(conexion);

    // About.
    col->addWidget(new SeccionAjustes(s("Acerca de")));
    auto *about = new TavikCard(nullptr, QMargins(16, 16, 16, 16));
    auto *aboutText = new StyledLabel(s("Tavik Workspace — panel de escritorio.\nEstado y control por internet."),
                                      textStyle(TextRole::BodyMedium).withSize(13).withColor(tavik::color(ColorRole::TextPrimary, 0.72)));
    aboutText->setWrap(true);
    about->body()->addWidget(aboutText);
    col->addWidget(about);
    // Takes the spare height on a tall window, so the cards stay at the top.
    col->addStretch(1);

    m_scroll = transparentScrollArea();
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content, which had no parent until now.
    m_scroll->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Outside the scroll area, so the header stays in place while the sections scroll.
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);

    // Saving again while it runs restarts it, so "Guardado" lasts the full time from the last
    // save.
    m_savedTimer.setSingleShot(true);
    connect(&m_savedTimer, &QTimer::timeout, this, [this] { m_save->setSaved(false); });
    // Typing and controller changes share one slot, since either can alter the comparison between
    // the field and the stored id.
    connect(m_idField, &TavikTextField::textChanged, this, &SettingsView::onControllerChanged);
    connect(m_idField, &TavikTextField::submitted, this, &SettingsView::guardarId);
    connect(m_save, &QAbstractButton::clicked, this, [this] { guardarId(m_idField->text()); });
    if (m_ctx.controller) {
        // Connected before fetchAviso is called, so that a change signalled during that call is
        // not missed.
        connect(m_ctx.controller, &TavikController::changed, this, &SettingsView::onControllerChanged);
        m_ctx.controller->fetchAviso(this);
    }
    if (m_ctx.permisos)
        connect(m_ctx.permisos, &PermisosService::changed, this, &SettingsView::refreshPermisos);
    // Signals report only later changes, so both parts are brought up to date once by hand.
    onControllerChanged();
    refreshPermisos();
}

void SettingsView::onControllerChanged()
{
    const QString robotId = m_ctx.controller ? m_ctx.controller->robotId() : QString();
    // With "D9B4" stored, " D9B4 " leaves the button off and "D9B5" turns it on.
    m_save->setCanSave(AjustesTextos::puedeGuardar(m_idField->text(), robotId));
}

void SettingsView::guardarId(const QString &text)
{
    TavikController *c = m_ctx.controller;
    if (!c)
        return;
    const QString id = text.trimmed();
    // Tested again here because submitting from the field does not pass through the button, and so
    // not through its enabled state.
    if (id == c->robotId())
        return;
    // The answer comes only while this view lives (the root view usually removes it).
    c->setRobotId(id, this, [this] {
        // Puts the id as the controller now holds it in place of what was typed.
        if (m_ctx.controller)
            m_idField->setText(m_ctx.controller->robotId());
        // Called directly, because setting a text equal to the shown one may emit no textChanged.
        onControllerChanged();
    });
    // Does not wait for the answer above.
    m_save->setSaved(true);
    m_savedTimer.start(g_guardadoMs);
}

void SettingsView::refreshPermisos()
{
    PermisosService *ps = m_ctx.permisos;
    m_permisosCard->setVisible(ps != nullptr);
    if (!ps)
        return;
    // The summary and the rows come from this one list, so they agree with each other.
    const QList<PermisoInfo> items = ps->items();
    m_summary->setText(AjustesTextos::resumen(items));
    const bool revisando = ps->revisando();
    const bool ocupado = ps->ocupado();
    m_spinner->setVisible(revisando);
    m_revisar->setLabel(revisando ? s("Revisando…") : s("Revisar"));
    // During a check the spinner takes the place of the glyph.
    m_revisar->setIconName(revisando ? QString() : s("refresh"));
    m_revisar->setEnabled(!revisando && !ocupado);
    m_explanation->setText(AjustesTextos::explicacion() + AjustesTextos::revisado(ps->revisadoEn()));

    // The rows are rebuilt whole. The old ones are hidden at once, so they do not show beside the
    // new ones, but deleted later, since this may run from a click on one of their own buttons.
    if (m_rowsHost) {
        m_rowsHost->hide();
        m_rowsHost->deleteLater();
    }
    // These pointers belong to the old rows and would dangle once those are deleted.
    m_rowButtons.clear();
    m_rowHints.clear();
    m_rowsHost = new QWidget;
    auto *rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const PermisoInfo &info : items) {
        auto *row = new QWidget;
        row->setAccessibleName(info.titulo);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 10, 0, 10);
        h->setSpacing(12);
        QString icon;
        QColor iconColor;
        // The description is the default second line; a refused permission shows its hint instead,
        // in the error colour.
        QString second = info.descripcion;
        QColor secondColor = tavik::color(ColorRole::TextPrimary, 0.72);
        switch (info.estado) {
        case PermisoEstado::concedido:
            icon = s("check_circle");
            iconColor = tavik::color(ColorRole::Success);
            break;
        case PermisoEstado::pendiente:
            icon = s("help_outline");
            iconColor = tavik::color(ColorRole::TextPrimary, 0.72);
            break;
        case PermisoEstado::denegado:
            icon = s("error_outline");
            iconColor = tavik::color(ColorRole::Error);
            second = AjustesTextos::pista(info.id);
            secondColor = tavik::color(ColorRole::Error);
            break;
        }
        h->addWidget(new IconView(icon, 18, iconColor), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledLabel(info.titulo, textStyle(TextRole::BodyMedium).withWeight(600).withColor(tavik::color(ColorRole::TextPrimary))));
        auto *secondLabel = new StyledLabel(second, textStyle(TextRole::BodySmall).withSize(12.5).withColor(secondColor));
        secondLabel->setWrap(true);
        texts->addWidget(secondLabel);
        h->addLayout(texts, 1);
        m_rowHints << second;
        TextButton *button = nullptr;
        if (info.estado == PermisoEstado::pendiente) {
            button = new TextButton(s("Pedir"));
            button->setEnabled(!ocupado);
            // The id is copied into the lambda because info refers to a local list that is gone by
            // the time of a click.
            connect(button, &QAbstractButton::clicked, this, [this, id = info.id] {
                if (!m_ctx.permisos)
                    return;
                // The answer may come after the view has been destroyed; the pointer is then null
                // and nothing is posted.
                QPointer<SettingsView> self(this);
                m_ctx.permisos->pedirUno(id, [self](const std::optional<QString> &texto) {
                    if (self && texto && !texto->isEmpty())
                        Notice::post(self, *texto);
                });
            });
        } else if (info.estado == PermisoEstado::denegado) {
            // Unlike "Pedir", this button stays enabled while the service is busy.
            button = new TextButton(s("Abrir"));
            connect(button, &QAbstractButton::clicked, this, [this, id = info.id] {
                if (m_ctx.permisos)
                    m_ctx.permisos->abrirAjustes(id);
            });
        }
        if (button) {
            // Adds the permission's title to the label, so that several "Pedir" buttons can be
            // told apart by a screen reader.
            button->setAccessibleName(button->label() + s(" ") + info.titulo);
            h->addWidget(button, 0, Qt::AlignVCenter);
        }
        // Added even when null, as for a granted permission, so that the index matches items and
        // m_rowHints. A granted row followed by a refused one gives null, then the "Abrir" button.
        m_rowButtons << button;
        rows->addWidget(row);
    }
    // Added at the end of the card's layout, which puts the rows under the explanation.
    m_permisosLayout->addWidget(m_rowsHost);
}

}  // namespace tavik

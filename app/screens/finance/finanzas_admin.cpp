/*
 * Edits a finance configuration on one scrolling form and hands the result to the controller to be
 * saved. The four editing views are all built on the same draft, m_b, and guardar() turns that
 * draft back into a configuration. Two flags steer the rest: m_guardando lets one save run at a
 * time, and m_cerrado makes sure that cerrado goes out at most once, whichever of leaving and
 * saving ends first. The answer to a save arrives later through a callback, so the page can have
 * been left by then.
 */
#include "screens/finance/finanzas_admin.h"

#include "app_context.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
#include "widgets/section_header.h"
#include "widgets/transparent_scroll.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavik {

// The configuration is held twice: m_config stays as it was received, while m_b is the draft that
// the save is made from.
FinanzasAdmin::FinanzasAdmin(AppContext &context, const FinConfig &config, QWidget *parent)
    : QWidget(parent), m_context(context), m_config(config), m_b(FinBorrador::desde(config))
{
    setObjectName(QStringLiteral("finanzasAdmin"));
    setAccessibleName(QStringLiteral("Administrar finanzas"));
    // A plain child QWidget paints no background of its own, so without this whatever lies behind
    // the page would show through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(pal);

    m_header = new PageHeader(QStringLiteral("Administrar finanzas"), {}, {}, nullptr, 20, QMargins(8, 8, 16, 0), this);
    m_header->setOnBack([this] { volver(); });
    if (m_header->backButton()) {
        m_header->backButton()->setColor(color(ColorRole::TextMuted));
        m_header->backButton()->setAccessibleName(QStringLiteral("Volver"));
        m_header->backButton()->setToolTip(QStringLiteral("Volver"));
    }

    auto *scroll = transparentScrollArea(this);
    // On a wide window the form keeps a readable column in the middle.
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(outer);
    content->setAutoFillBackground(false);
    content->setMaximumWidth(680);
    // The content has the only stretch factor, so it takes the whole width until it reaches 680
    // px; the rest is then split between the two sides. A 1000 px viewport leaves 320 px, 160 on
    // each side.
    centre->addStretch(0);
    centre->addWidget(content, 1);
    centre->addStretch(0);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(0);

    list->addWidget(new SectionHeader(QStringLiteral("Sueldo"), {}, nullptr, content));
    list->addSpacing(8);
    m_sueldo = new fin_edit::SueldoVista(m_b, content);
    list->addWidget(m_sueldo);
    list->addSpacing(24);

    list->addWidget(new SectionHeader(QStringLiteral("Tope del mes"), {}, nullptr, content));
    list->addSpacing(8);
    m_topeMes = new fin_edit::TopeMesVista(m_b, m_config, content);
    list->addWidget(m_topeMes);
    list->addSpacing(24);

    list->addWidget(new SectionHeader(QStringLiteral("Categorías propias"), {}, nullptr, content));
    list->addSpacing(8);
    m_categorias = new fin_edit::CategoriasVista(m_b, content);
    list->addWidget(m_categorias);
    list->addSpacing(24);

    list->addWidget(new SectionHeader(QStringLiteral("Topes por categoría"), QStringLiteral("Al mes"), nullptr, content));
    list->addSpacing(8);
    m_topes = new fin_edit::TopesCategoriaVista(m_b, m_config, content);
    list->addWidget(m_topes);
    list->addSpacing(16);

    m_guardar = new GoldButton(QStringLiteral("Guardar"), [this] { guardar(); }, content);
    m_guardar->setObjectName(QStringLiteral("finAdminGuardar"));
    list->addWidget(m_guardar);
    list->addStretch(1);
    scroll->setWidget(outer);
    // The scroll bar takes its width from the right margin, so the fields stay aligned.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [scroll, list](int, int max) {
        // The maximum is 0 when everything fits, which gives the full margin of 16. A bar of 10 px
        // leaves 6, and one of 14 px leaves the minimum of 4.
        const int bar = max > 0 ? scroll->verticalScrollBar()->sizeHint().width() : 0;
        list->setContentsMargins(16, 16, std::max(4, 16 - bar), 16);
    });

    // A change of the own categories changes the caps' rows.
    connect(m_categorias, &fin_edit::CategoriasVista::cambiado, m_topes, [this] { m_topes->rehacer(); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_header);
    // Only the scroll area stretches, and the header sits outside it, so the back arrow stays in
    // view while the form scrolls.
    col->addWidget(scroll, 1);

    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc must also work while the focus is in one of the form's fields, but not when it is in
    // another part of the window.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { volver(); });
}

void FinanzasAdmin::volver()
{
    if (m_cerrado)
        return;
    // Set before the signal goes out, so a slot that calls back into the page finds it closed
    // already. A save still under way is not cancelled: if it succeeds later, its answer sees this
    // flag and emits nothing.
    m_cerrado = true;
    emit cerrado(false);
}

void FinanzasAdmin::guardar()
{
    if (m_guardando || m_cerrado)
        return;
    // guardar() is public and can be called without the button, so disabling the button is not
    // enough to keep a second save from starting.
    m_guardando = true;
    m_guardar->setEnabled(false);
    // Both outcomes release the page first, so that after a failure the owner can press "Guardar"
    // again with the draft untouched.
    auto alResponder = [this](bool ok) {
        m_guardando = false;
        m_guardar->setEnabled(true);
        if (ok) {
            if (!m_cerrado) {
                m_cerrado = true;
                emit cerrado(true);
            }
            return;
        }
        Notice::post(this, QStringLiteral("No se pudo guardar."), NoticeKind::Error, ThemeMetrics::noticeDurationMs);
    };
    if (!m_context.controller) {
        // Without a controller the failure is delivered through the event loop, so that, here too,
        // guardar() returns before the answer comes. The QPointer keeps the answer from reaching a
        // page that was destroyed in between.
        QPointer<FinanzasAdmin> self(this);
        QMetaObject::invokeMethod(this, [self, alResponder] { if (self) alResponder(false); }, Qt::QueuedConnection);
        return;
    }
    // The draft is converted at this moment; what is typed while the answer is pending is not part
    // of this save.
    m_context.controller->saveFinConfig(m_b.aConfig(), this, alResponder);
}

}  // namespace tavik

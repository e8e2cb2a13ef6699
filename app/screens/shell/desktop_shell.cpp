#include "screens/shell/desktop_shell.h"

#include "screens/shell/shell_nav_item.h"
#include "screens/shell/shell_sections.h"
#include "screens/shell/shell_sidebar.h"
#include "services/controller/tavik_controller.h"
#include "theme/box_shadow.h"
#include "theme/tavik_theme.h"
#include "utils/desktop_nav.h"
#include "utils/devolver_memoria.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

namespace {

// The 1-unit line between the sidebar and the section.
class VerticalDivider : public QWidget
{
public:
    explicit VerticalDivider(QWidget *parent = nullptr) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), color(ColorRole::Hairline));
    }
};

}  // namespace

DesktopShell::DesktopShell(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_sidebar(new ShellSidebar(context)), m_content(new QWidget)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(pal);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(new VerticalDivider);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    layout->addWidget(m_content, 1);

    m_devolver.setSingleShot(true);
    m_devolver.setInterval(1500);
    connect(&m_devolver, &QTimer::timeout, this, &DesktopShell::devolverMemoria);
    connect(m_sidebar, &ShellSidebar::sectionChosen, this, &DesktopShell::select);
    connect(&DesktopNav::instancia(), &DesktopNav::tickChanged, this, &DesktopShell::pedidoDeAfuera);
    if (m_ctx.controller) {
        m_sidebar->setStatus(m_ctx.controller->status());
        connect(m_ctx.controller, &TavikController::changed, this, &DesktopShell::onControllerChanged);
    }
    select(0);
}

QString DesktopShell::selectedLabel() const
{
    const auto &sections = shellSections();
    return m_selected >= 0 && m_selected < sections.size() ? sections[m_selected].label : QString();
}

void DesktopShell::onControllerChanged()
{
    // Only a new status reaches the sidebar; the section view follows its own data.
    m_sidebar->setStatus(m_ctx.controller->status());
}

void DesktopShell::pedidoDeAfuera()
{
    const int index = shellSectionIndex(shellDestino(DesktopNav::instancia().destino()));
    if (index >= 0 && index != m_selected)
        select(index);
}

void DesktopShell::devolverMemoria()
{
    // The views of a section leave many freed blocks behind, and the shadow pictures of its cards
    // (the ones still on screen are drawn again at the next paint, a fraction of a millisecond).
    clearBoxShadowCache();
    tavik::devolverMemoria();
}

void DesktopShell::select(int index)
{
    const auto &sections = shellSections();
    if (index < 0 || index >= sections.size() || (index == m_selected && m_view))
        return;
    m_selected = index;
    m_sidebar->setSelected(index);

    if (QWidget *old = m_view.data()) {
        const bool hadFocus = old->isAncestorOf(QApplication::focusWidget());
        m_content->layout()->removeWidget(old);
        old->hide();
        // Later, not now: the request may come from inside the old view itself.
        old->deleteLater();
        m_devolver.start();
        if (hadFocus)
            m_sidebar->navItems().value(index)->setFocus(Qt::OtherFocusReason);
    }
    QWidget *view = buildShellSection(sections[index].label, m_ctx, m_content);
    m_view = view;
    m_content->layout()->addWidget(view);
    view->show();
}

}  // namespace tavik

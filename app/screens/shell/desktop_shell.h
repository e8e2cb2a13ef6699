#pragma once

// The main window once the robot is paired and linked: the sidebar on the left (the robot at a
// glance, the nine sections, the footer), a 1-unit divider, and the selected section's view
// filling the rest. A new shell starts on "Resumen". The robot's open-screen requests
// (DesktopNav) select a section while the shell exists; a pushed status updates the sidebar in
// place and never rebuilds the section view.

#include "app_context.h"
#include "app_export.h"

#include <QPointer>
#include <QWidget>

namespace tavik {

class ShellSidebar;

class TAVIK_APP_EXPORT DesktopShell : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopShell(AppContext &context, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    QString selectedLabel() const;
    // The selected section's view (the only one that exists).
    QWidget *sectionView() const { return m_view; }
    ShellSidebar *sidebar() const { return m_sidebar; }

    // Shows the section at `index`; the same index, or one out of range, changes nothing.
    void select(int index);

private:
    void pedidoDeAfuera();
    void onControllerChanged();

    AppContext &m_ctx;
    int m_selected = -1;
    ShellSidebar *m_sidebar;
    QWidget *m_content;
    QPointer<QWidget> m_view;
};

}  // namespace tavik

#pragma once

// The main window once the robot is paired and linked: the sidebar on the left (the robot at a
// glance, the nine sections, the footer), a 1-unit divider, and the selected section's view
// filling the rest. A new shell starts on "Resumen". The robot's open-screen requests
// (DesktopNav) select a section while the shell exists; a pushed status updates the sidebar in
// place and never rebuilds the section view. A section that is left is deleted with all it
// built, and once changes settle the freed heap goes back to the system.

#include "app_context.h"
#include "app_export.h"

#include <QPointer>
#include <QTimer>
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
    void devolverMemoria();

    AppContext &m_ctx;
    int m_selected = -1;
    ShellSidebar *m_sidebar;
    QWidget *m_content;
    QPointer<QWidget> m_view;
    // Runs once section changes have settled: gives the freed heap back to the system.
    QTimer m_devolver;
};

}  // namespace tavik

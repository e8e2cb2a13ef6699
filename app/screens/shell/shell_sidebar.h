#pragma once

// The shell's left column, 300 wide: the robot at a glance (figure, name, link line, status
// chips), the list of the nine sections and the footer. It shows one robot status at a time and
// updates in place only what a new status changes.

#include "app_context.h"
#include "app_export.h"
#include "models/device_status.h"
#include "screens/shell/sidebar_model.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QScrollArea;

namespace tavik {

class Dot;
class RobotFigure;
class ShellNavItem;
class SidebarFooter;
class StatusChip;
class StyledLabel;

class TAVIK_APP_EXPORT ShellSidebar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 300;

    explicit ShellSidebar(AppContext &context, QWidget *parent = nullptr);

    void setStatus(const DeviceStatus &status);
    const DeviceStatus &status() const { return m_status; }
    void setSelected(int index);
    int selected() const { return m_selected; }

    // The link line again from the same status: a connected robot turns stale by time alone.
    void recheckStale();
    // Runs recheckStale every 30 s while the sidebar is on screen.
    const QTimer &staleCheckTimer() const { return m_staleCheck; }

    RobotFigure *figure() const { return m_figure; }
    StyledLabel *nameLabel() const { return m_name; }
    const SidebarLinkLine &linkLine() const { return m_link; }
    StyledLabel *linkLabel() const { return m_linkText; }
    const QList<StatusChip *> &chips() const { return m_chips; }
    const QList<ShellNavItem *> &navItems() const { return m_items; }
    SidebarFooter *footer() const { return m_footer; }

signals:
    // The owner chose a section in the list.
    void sectionChosen(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStatus(bool force);
    void applyLinkLine();
    void applyFigureSize();

    AppContext &m_ctx;
    DeviceStatus m_status;
    bool m_applied = false;
    int m_selected = -1;
    SidebarLinkLine m_link{QString(), ColorRole::TextMuted};
    RobotFigure *m_figure;
    StyledLabel *m_name;
    Dot *m_linkDot;
    StyledLabel *m_linkText;
    QWidget *m_chipRow;
    QList<StatusChip *> m_chips;
    QScrollArea *m_scroll;
    QList<ShellNavItem *> m_items;
    SidebarFooter *m_footer;
    QTimer m_staleCheck;
};

}  // namespace tavik

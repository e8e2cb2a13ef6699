#pragma once

// The shell's "Resumen" section: the greeting with the sync pill, the robot's four needs, eight
// facts about the robot, the three most recently changed workspace files, and a footer with the
// version and how long ago the robot reported. A new status updates the texts in place (no
// rebuild, the scroll stays where it is); the recent-files card follows the workspace.

#include "app_context.h"
#include "app_export.h"
#include "models/device_status.h"

#include <QList>
#include <QWidget>

class QScrollArea;

namespace tavik {

class GhostButton;
class PageHeader;
class Pill;
class StyledLabel;
class TavikCard;
class TextButton;

class TAVIK_APP_EXPORT DashboardView : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardView(AppContext &context, QWidget *parent = nullptr);

    // Shows `status` (the controller's, when it notifies).
    void setStatus(const DeviceStatus &status);

    // What is shown, for tests and the gallery.
    PageHeader *header() const { return m_header; }
    Pill *pill() const { return m_pill; }
    StyledLabel *reportLabel() const { return m_report; }
    QScrollArea *scrollArea() const { return m_scroll; }
    TavikCard *needsCard() const { return m_needsCard; }
    TavikCard *statusCard() const { return m_statusCard; }
    TavikCard *filesCard() const { return m_filesCard; }
    QWidget *tileGrid() const { return m_tiles; }
    // The needs' percentages and the facts' values, in order.
    QStringList needTexts() const;
    QStringList statValues() const;
    // The recent-file rows (their accessible names are the file names) and the empty text.
    QList<QWidget *> recentRows() const { return m_rows; }
    QString filesEmptyText() const;
    GhostButton *finderButton() const { return m_finder; }
    TextButton *allFilesButton() const { return m_allFiles; }
    // The width the body lays out in (inside the side margins) and whether it has two columns.
    int bodyWidth() const;
    bool twoColumns() const { return m_twoColumns; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayoutBody();
    void refreshFiles();

    AppContext &m_ctx;
    DeviceStatus m_status;
    bool m_haveStatus = false;
    PageHeader *m_header;
    Pill *m_pill;
    QScrollArea *m_scroll;
    QWidget *m_body;
    TavikCard *m_needsCard;
    TavikCard *m_statusCard;
    TavikCard *m_filesCard;
    QList<QWidget *> m_needRows;
    QWidget *m_tiles;
    QWidget *m_rowsHost;
    QList<QWidget *> m_rows;
    StyledLabel *m_filesEmpty;
    GhostButton *m_finder;
    TextButton *m_allFiles;
    StyledLabel *m_version;
    StyledLabel *m_report;
    bool m_twoColumns = false;
};

}  // namespace tavik

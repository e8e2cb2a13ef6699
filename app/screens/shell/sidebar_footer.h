#pragma once

// The foot of the sidebar: a rounded box with the robot's firmware ("Tavik " and the version,
// a green pill when an update waits), a line on the update state, and two links that open the
// service's support and news pages in the browser (http and https only).

#include "app_context.h"
#include "app_export.h"
#include "screens/shell/sidebar_model.h"

#include "widgets/label_button.h"

#include <QWidget>

namespace tavik {

class Pill;
class StyledLabel;

// One of the footer's two page links: a compact glyph and label in the secondary text colour.
class TAVIK_APP_EXPORT FooterLink : public LabelButton
{
    Q_OBJECT

public:
    FooterLink(const QString &label, const QString &icon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TAVIK_APP_EXPORT SidebarFooter : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarFooter(AppContext &context, QWidget *parent = nullptr);

    void setInfo(const SidebarFooterInfo &info);
    const SidebarFooterInfo &info() const { return m_info; }

    StyledLabel *firmwareLabel() const { return m_firmware; }
    StyledLabel *stateLabel() const { return m_state; }
    Pill *updatePill() const { return m_pill; }
    FooterLink *soporteButton() const { return m_soporte; }
    FooterLink *novedadesButton() const { return m_novedades; }

    // Opens the service page at `path` through the URL launcher, when it is an http or https
    // address; nothing happens otherwise. Answers whether it was handed to the launcher.
    bool abrir(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppContext &m_ctx;
    SidebarFooterInfo m_info;
    StyledLabel *m_firmware;
    Pill *m_pill;
    StyledLabel *m_state;
    FooterLink *m_soporte;
    FooterLink *m_novedades;
};

}  // namespace tavik

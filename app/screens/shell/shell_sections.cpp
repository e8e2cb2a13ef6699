/*
 * Holds the table that joins each sidebar label to its icon and to a factory for its page, with
 * the lookups over it. The sidebar makes one item per row and reports the row's index,
 * buildShellSection turns a label into a widget, and selectShellSection lets a view inside the
 * shell ask for another section by name. Row order therefore fixes the indexes in use. The lookups
 * differ in strictness: navigation ignores case, while building a page needs the label exactly as
 * the table spells it.
 */
#include "screens/shell/shell_sections.h"

#include "screens/shell/desktop_shell.h"
#include "screens/dashboard/dashboard_view.h"
#include "screens/files/archivos_view.h"
#include "screens/finance/finanzas_completa.h"
#include "screens/finance/finanzas_screen.h"
#include "screens/ideas/ideas_screen.h"
#include "screens/mail_alerts/correo_avisos_view.h"
#include "screens/multimedia/desktop_multimedia_view.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_screen.h"
#include "screens/planner/planner_view.h"
#include "screens/settings/settings_view.h"
#include "screens/shell/shell_placeholder.h"
#include "screens/store/integraciones_view.h"

namespace tavik {

// The list is built on the first call and lives until the program ends, so the reference stays
// valid and a caller can keep indexes into it. The factories capture nothing: context and parent
// arrive when a page is built.
const QList<ShellSection> &shellSections()
{
    // One row per section. The label is the key; the view is the section's whole page.
    static const QList<ShellSection> sections{
        {QStringLiteral("Resumen"), QStringLiteral("home"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return new DashboardView(c, p); }},
        {QStringLiteral("Planner"), QStringLiteral("event"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return crearPlanner(c, p); }},
        {QStringLiteral("Correo"), QStringLiteral("mail_outline"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return new CorreoAvisosView(c, p); }},
        {QStringLiteral("Finanzas"), QStringLiteral("account_balance_wallet"), IconStyle::Outlined, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return crearFinanzasScreen(c, p); }},
        {QStringLiteral("Ideas"), QStringLiteral("lightbulb_outline"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return new IdeasScreen(c, p); }},
        {QStringLiteral("Archivos"), QStringLiteral("folder"), IconStyle::Outlined, true,
         [](AppContext &c, QWidget *p) -> QWidget * { return new ArchivosView(c, p); }},
        {QStringLiteral("Multimedia"), QStringLiteral("library_music"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return new DesktopMultimediaView(c, p); }},
        {QStringLiteral("Tavik Store"), QStringLiteral("storefront"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return new IntegracionesView(c, p); }},
        {QStringLiteral("Ajustes"), QStringLiteral("settings"), IconStyle::Rounded, false,
         [](AppContext &c, QWidget *p) -> QWidget * { return new SettingsView(c, p); }},
    };
    return sections;
}

// A linear scan: "ARCHIVOS" gives 5, just as "Archivos" does.
int shellSectionIndex(const QString &label)
{
    const QString wanted = label.toLower();
    const auto &sections = shellSections();
    for (int i = 0; i < sections.size(); ++i) {
        if (sections[i].label.toLower() == wanted)
            return i;
    }
    return -1;
}

// Case is folded for the comparison alone: "EVENTOS" becomes "Planner", but "ARCHIVOS" comes back
// as typed and relies on shellSectionIndex to ignore its case.
QString shellDestino(const QString &destino)
{
    return destino.toLower() == QStringLiteral("eventos") ? QStringLiteral("Planner") : destino;
}

// Never returns null: a row without a factory and a factory that returns null both fall through to
// the placeholder. Since case counts here, "ideas" yields a placeholder titled "ideas", not the
// Ideas page.
QWidget *buildShellSection(const QString &label, AppContext &context, QWidget *parent)
{
    for (const ShellSection &s : shellSections()) {
        if (s.label == label && s.view) {
            if (QWidget *view = s.view(context, parent)) {
                view->setProperty(kShellSectionProperty, label);
                return view;
            }
        }
    }
    auto *placeholder = new ShellPlaceholder(label, parent);
    placeholder->setProperty(kShellSectionProperty, label);
    return placeholder;
}

// Climbs the parent chain starting with `from` itself; a null `from` skips the loop and gives
// false. The nearest DesktopShell decides, so an unknown label ends the search there.
bool selectShellSection(QWidget *from, const QString &label)
{
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<DesktopShell *>(w)) {
            const int index = shellSectionIndex(label);
            if (index < 0)
                return false;
            shell->select(index);
            return true;
        }
    }
    return false;
}

}  // namespace tavik

#pragma once

// The shell's nine sections, in sidebar order, and the one place where each section's view is
// registered: the table in shell_sections.cpp. A section without a view shows the placeholder
// page. A section's view is built when the section is selected and destroyed when another one
// is, so its timers and requests live only while it is shown.
//
// Registering a view: give its entry in shell_sections.cpp a ScreenFactory, e.g.
//   {QStringLiteral("Ideas"), QStringLiteral("lightbulb_outline"), IconStyle::Rounded, false,
//    [](AppContext &ctx, QWidget *parent) -> QWidget * { return new IdeasScreen(ctx, false, parent); }},

#include "app_context.h"
#include "app_export.h"
#include "theme/material_icon.h"

#include <QList>
#include <QString>

namespace tavik {

// Every section view the shell builds carries this property, holding its section's label.
inline constexpr char kShellSectionProperty[] = "tavikShellSection";

struct TAVIK_APP_EXPORT ShellSection
{
    QString label;       // also the key that picks the view
    QString icon;
    IconStyle iconStyle;
    bool dot;            // a gold dot at the row's right end
    ScreenFactory view;  // empty: the placeholder page
};

// The nine sections: "Resumen", "Planner", "Correo", "Finanzas", "Ideas", "Archivos",
// "Multimedia", "Tavik Store", "Ajustes".
TAVIK_APP_EXPORT const QList<ShellSection> &shellSections();

// The index of the first section whose label, lower-cased, equals `label` lower-cased; -1
// when none does.
TAVIK_APP_EXPORT int shellSectionIndex(const QString &label);

// The section a navigation request names: "eventos" (in any case) means "Planner"; other
// names are returned unchanged.
TAVIK_APP_EXPORT QString shellDestino(const QString &destino);

// Builds the view of the section whose label is exactly `label` (the placeholder page when it
// has no view or the label is unknown).
TAVIK_APP_EXPORT QWidget *buildShellSection(const QString &label, AppContext &context, QWidget *parent);

// Asks the shell that holds `from` to show the section named `label` (matched as by
// shellSectionIndex). For views inside the shell, e.g. the dashboard's link to "Archivos".
// False when `from` is not inside a shell or no section matches.
TAVIK_APP_EXPORT bool selectShellSection(QWidget *from, const QString &label);

}  // namespace tavik

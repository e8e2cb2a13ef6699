/*
 * Builds the whole page once in the constructor, as a single column; the label passed in serves as
 * title, accessible name and the value label() returns, and nothing changes it afterwards.
 */
#include "screens/shell/shell_placeholder.h"

#include "theme/tavik_theme.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include <QVBoxLayout>

namespace tavik {

ShellPlaceholder::ShellPlaceholder(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setAccessibleName(label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the block in
    // the vertical middle at whatever size the page gets.
    layout->addStretch(1);
    auto *icon = new IconView(QStringLiteral("auto_awesome"), 40, color(ColorRole::TextMuted));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto *title = new StyledLabel(label, textStyle(TextRole::TitleLarge).withSize(18));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    auto *soon = new StyledLabel(QStringLiteral("Próximamente"),
                                 textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)));
    soon->setAlignment(Qt::AlignCenter);
    layout->addWidget(soon, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

}  // namespace tavik

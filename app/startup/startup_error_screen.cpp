/*
 * The constructor builds the whole screen: it sets the background through the palette, then stacks
 * title, error and trace as wrapped labels in a column inside a frameless scroll area.
 */
#include "startup/startup_error_screen.h"

#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

const QString StartupErrorScreen::kTitulo = QStringLiteral("Error de arranque");

StartupErrorScreen::StartupErrorScreen(const QString &error, const QString &traza, QWidget *parent)
    : QWidget(parent), m_error(error), m_traza(traza)
{
    setObjectName(QStringLiteral("startupError"));
    // Auto-fill paints the palette's Window role, so the background colour is set there below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color(ColorRole::StartupErrorBackground));
    p.setColor(QPalette::Base, color(ColorRole::StartupErrorBackground));
    setPalette(p);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's width, so long lines wrap instead of widening it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setPalette(p);
    // An unfilled viewport lets the colour painted by this widget show through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    const auto label = [content](const QString &text, const TextStyle &style, const char *name) {
        auto *l = new StyledLabel(text, style, content);
        l->setWrap(true);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const TextStyle base = textStyle(TextRole::BodyMedium);
    col->addWidget(label(kTitulo, base.withColor(color(ColorRole::Error)).withSize(20).withWeight(700), "titulo"));
    col->addWidget(label(error, base.withColor(color(ColorRole::TextPrimary)).withSize(13), "error"));
    col->addWidget(label(traza, base.withColor(color(ColorRole::TextSecondary)).withSize(11), "traza"));
    // The stretch takes the spare height, keeping short texts together at the top.
    col->addStretch(1);
    // The layout must already be set on the content when QScrollArea receives it, which also takes
    // ownership.
    scroll->setWidget(content);
    setAccessibleName(kTitulo);
}

}  // namespace tavik

#include "screens/setup/desktop_setup_screen.h"

#include "screens/setup/donde_esta_id.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/centred_page.h"
#include "widgets/gold_button.h"
#include "widgets/robot_figure.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/tavik_text_field.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tavik {

DesktopSetupScreen::DesktopSetupScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_figure(new RobotFigure(140, Mood::neutral, QStringLiteral("negro"))),
      m_field(new TavikTextField),
      m_conectar(new GoldButton(QStringLiteral("Conectar")))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(pal);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // Room around "Conectar" for its glow, which the column paints (nothing past its edges).
    column->setContentsMargins(20, 0, 20, 28);
    column->setSpacing(16);
    column->addWidget(m_figure);
    auto *title = new StyledLabel(QStringLiteral("Conecta tu Tavik"), TextRole::TitleLarge);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(new DondeEstaId);

    m_field->setHint(QStringLiteral("Ej: D9B4"));
    m_field->setBordered(false);
    // Black at 12 % does not show on the dark card; a faint light fill marks the field.
    m_field->setFillColor(color(ColorRole::TextPrimary, 0.06));
    m_field->setTextStyle(textStyle(TextRole::BodyLarge).withColor(color(ColorRole::TextPrimary)));
    m_field->lineEdit()->setAccessibleName(QStringLiteral("ID de tu Tavik"));
    column->addWidget(m_field);

    m_conectar->setOnTap([this] { conectar(m_field->text()); });
    column->addWidget(m_conectar);
    connect(m_field, &TavikTextField::submitted, this, &DesktopSetupScreen::conectar);

    auto *card = new TavikCard(body, QMargins(16, 16, 16, 16));
    card->setMaximumWidth(kMaxCardWidth);

    centreOnPage(this, card);

    setFocusProxy(m_field);
}

void DesktopSetupScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

void DesktopSetupScreen::conectar(const QString &text)
{
    // Every tap calls again; the controller settles the text and applies only its latest call.
    if (m_ctx.controller)
        m_ctx.controller->setRobotId(text);
    emit conectarPedido(text);
}

}  // namespace tavik

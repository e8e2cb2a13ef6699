/*
 * Builds the page around the robot link and keeps its widgets in step with the link state. The
 * controller's changed signal drives refresh(), which turns the status into one ConnectingTextos
 * value and sets the title, sentence, pulse and retry button from it. Requests go the other way:
 * kick() makes one after the first show if the link is down, and retry() makes one per accepted
 * click. Both only call the controller; the result comes back through changed.
 */
#include "screens/connecting/connecting_screen.h"

#include "screens/connecting/connecting_pulse.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/unhandled.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "widgets/enter_clicks.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavik {

namespace {

// The filled, pill-shaped "Reintentar": gold fill, dark bold label, 30 by 13 of inner margin.
class PillButton : public QAbstractButton
{
public:
    explicit PillButton(const QString &label, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(textStyle(TextRole::ButtonLabel).withSize(15).font());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // The text size is rounded up so that a fraction is not cut off, then the inner margin is
        // added on both sides: a label 78.2 wide gives 79 + 60 = 139.
        return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 60, int(std::ceil(fm.height())) + 26);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // A second pass over the same shape tints the gold. Pressed is tested before hovered,
        // since the pointer is usually over the button in both cases; with neither, no pen and no
        // brush draw nothing.
        if (isDown())
            p.setBrush(color(ColorRole::Shadow, 0.14));
        else if (underMouse())
            p.setBrush(color(ColorRole::TextPrimary, 0.12));
        else
            p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        if (hasFocus()) {
            p.setPen(QPen(color(ColorRole::TextPrimary, 0.85), 2));
            p.setBrush(Qt::NoBrush);
            // The 2 wide pen is centred on its path, so the path moves in by 1 to keep the whole
            // ring inside the widget, and the radius shrinks by 1 to stay concentric with the
            // pill.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
        }
        p.setFont(font());
        p.setPen(color(ColorRole::InkOnGold));
        p.drawText(box, Qt::AlignCenter, text());
    }
};

}  // namespace

// The empty label makes the other constructor leave out the extra button, so accionButton()
// answers null.
ConnectingScreen::ConnectingScreen(AppContext &context, bool remoto, QWidget *parent)
    : ConnectingScreen(context, remoto, QString(), {}, parent)
{
}

ConnectingScreen::ConnectingScreen(AppContext &context, bool remoto, const QString &accionTexto,
                                   std::function<void()> accion, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_remoto(remoto), m_accionFn(std::move(accion)),
      m_pulse(new ConnectingPulse(remoto)),
      m_title(new StyledLabel(QString(), textStyle(TextRole::TitleLarge))),
      m_sentence(new StyledLabel(QString(), textStyle(TextRole::BodyMedium))),
      m_retryGap(new QWidget),
      m_retry(new PillButton(QStringLiteral("Reintentar")))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(pal);

    TextStyle sentence = textStyle(TextRole::BodyMedium).withSize(14).withColor(color(ColorRole::TextPrimary, 0.45));
    sentence.lineHeight = 1.35;
    sentence.letterSpacing = 0;
    m_sentence->setTextStyle(sentence);
    m_sentence->setWrap(true);
    m_sentence->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setTextStyle(textStyle(TextRole::TitleLarge).withColor(color(ColorRole::TextPrimary)));
    m_title->setWrap(true);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(m_pulse, 0, Qt::AlignHCenter);
    layout->addSpacing(34);
    layout->addWidget(m_title);
    layout->addSpacing(10);
    layout->addWidget(m_sentence);
    // The gap is a widget and not layout spacing, so that refresh() can hide it together with the
    // button.
    m_retryGap->setFixedHeight(30);
    layout->addWidget(m_retryGap);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QAbstractButton::clicked, this, [this] { retry(); });
    if (!accionTexto.isEmpty()) {
        m_accionGap = new QWidget;
        m_accionGap->setFixedHeight(8);
        layout->addWidget(m_accionGap);
        m_accion = new TextButton(accionTexto);
        m_accion->setColor(color(ColorRole::TextSecondary));
        layout->addWidget(m_accion, 0, Qt::AlignHCenter);
        connect(m_accion, &QAbstractButton::clicked, this, [this] {
            // An empty function is skipped, because calling an empty std::function throws.
            if (m_accionFn)
                guarded([this] { m_accionFn(); });
        });
    }
    layout->addStretch(1);

    if (m_ctx.controller)
        connect(m_ctx.controller, &TavikController::changed, this, &ConnectingScreen::refresh);
    refresh();
}

// Runs once from the constructor and then on every changed signal. Without a controller it works
// from a default DeviceStatus.
void ConnectingScreen::refresh()
{
    const DeviceStatus status = m_ctx.controller ? m_ctx.controller->status() : DeviceStatus{};
    const QString robotId = m_ctx.controller ? m_ctx.controller->robotId() : QString();
    const ConnectingTextos textos =
        ConnectingModel::textos(status.conn, ConnectingModel::nombreVisible(status, robotId), m_remoto);
    // Equal texts need no widget update. The title is checked too because on the first run it is
    // still empty, and a result equal to the default m_textos would otherwise never reach the
    // widgets.
    if (textos == m_textos && !m_title->text().isEmpty())
        return;
    m_textos = textos;
    m_title->setText(textos.titulo);
    m_sentence->setText(textos.frase);
    m_pulse->setActive(textos.pulsoActivo);
    m_retryGap->setVisible(textos.reintentar);
    m_retry->setVisible(textos.reintentar);
}

void ConnectingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_kickScheduled) {
        // Once per screen, after its first frame.
        m_kickScheduled = true;
        // The zero timer fires from the event loop, after this show has been handled; with this
        // screen as its context it does not fire once the screen is destroyed.
        QTimer::singleShot(0, this, &ConnectingScreen::kick);
    }
}

void ConnectingScreen::kick()
{
    // The screen may have been hidden between the show and the timer.
    if (!isVisible() || !m_ctx.controller)
        return;
    // This request does not go through m_throttle, so a click on the button right after it is
    // still accepted.
    if (m_ctx.controller->status().conn == ConnState::disconnected)
        m_ctx.controller->connect(this);
}

bool ConnectingScreen::retry()
{
    if (!m_throttle.aceptar(Clock::current().now()))
        return false;
    if (m_ctx.controller)
        m_ctx.controller->connect(this);
    return true;
}

}  // namespace tavik

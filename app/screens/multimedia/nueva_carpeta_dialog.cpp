#include "screens/multimedia/nueva_carpeta_dialog.h"

#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kMaxPanelWidth = 420;
constexpr int kMargin = 24;
constexpr int kPadding = 24;
constexpr qreal kRadius = 28;
}  // namespace

NuevaCarpetaDialog *NuevaCarpetaDialog::open(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    return new NuevaCarpetaDialog(anchor->window());
}

NuevaCarpetaDialog::NuevaCarpetaDialog(QWidget *window)
    : QWidget(window), m_panelWidget(new QWidget(this)),
      m_title(new StyledLabel(QStringLiteral("Nueva carpeta"), TextRole::TitleLarge, m_panelWidget)),
      m_field(new QLineEdit(m_panelWidget)),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), m_panelWidget)),
      m_create(new TextButton(QStringLiteral("Crear"), m_panelWidget)),
      m_previousFocus(QApplication::focusWidget())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Nueva carpeta"));
    m_field->setAccessibleName(QStringLiteral("Nombre de la carpeta"));
    m_field->setMinimumHeight(44);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));

    auto *column = new QVBoxLayout(m_panelWidget);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 8);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(16);
    column->addWidget(m_field);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    setTabOrder(m_field, m_cancel);
    setTabOrder(m_cancel, m_create);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(QVariant()); });
    connect(m_create, &QAbstractButton::clicked, this, [this] { finish(m_field->text()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { finish(m_field->text()); });

    window->installEventFilter(this);
    setGeometry(window->rect());
    relayout();
    raise();
    show();
    m_field->setFocus(Qt::PopupFocusReason);
}

void NuevaCarpetaDialog::relayout()
{
    const int w = std::max(0, std::min(kMaxPanelWidth, width() - 2 * kMargin));
    const int h = m_panelWidget->layout()->hasHeightForWidth() ? m_panelWidget->layout()->totalHeightForWidth(w)
                                                               : m_panelWidget->sizeHint().height();
    m_panel = QRect((width() - w) / 2, std::max(kMargin, (height() - h) / 2), w, h);
    m_panelWidget->setGeometry(m_panel);
    update();
}

bool NuevaCarpetaDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void NuevaCarpetaDialog::finish(const QVariant &answer)
{
    if (!m_open)
        return;
    m_open = false;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT closed(answer);
    deleteLater();
}

void NuevaCarpetaDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), tavik::color(ColorRole::Scrim));
    const QRectF panel = QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
    p.setBrush(tavik::color(ColorRole::FieldFill));
    p.drawRoundedRect(panel, kRadius, kRadius);
}

void NuevaCarpetaDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel.contains(event->position().toPoint()))
        finish(QVariant());
    event->accept();
}

void NuevaCarpetaDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(QVariant());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tavik

#include "screens/ideas/borrar_idea_dialog.h"

#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kMaxPanelWidth = 420;
constexpr int kMargin = 24;      // between the panel and the window's edges
constexpr int kPadding = 24;     // inside the panel
constexpr qreal kRadius = 28;
}  // namespace

BorrarIdeaDialog *BorrarIdeaDialog::open(QWidget *anchor, const QString &texto)
{
    if (!anchor)
        return nullptr;
    return new BorrarIdeaDialog(anchor->window(), texto);
}

BorrarIdeaDialog::BorrarIdeaDialog(QWidget *window, const QString &texto)
    : QWidget(window), m_panelWidget(new QWidget(this)),
      m_title(new StyledLabel(QStringLiteral("Borrar idea"), TextRole::TitleLarge, m_panelWidget)),
      m_content(new StyledLabel(QStringLiteral("\"") + texto + QStringLiteral("\""), TextRole::BodyMedium,
                                m_panelWidget)),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), m_panelWidget)),
      m_delete(new TextButton(QStringLiteral("Borrar"), m_panelWidget)),
      m_previousFocus(QApplication::focusWidget())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Borrar idea"));
    m_content->setWrap(true);
    m_content->setMaxLines(8);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_delete->setColor(tavik::color(ColorRole::Error));

    auto *column = new QVBoxLayout(m_panelWidget);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 8);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(16);
    column->addWidget(m_content);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { finish(true); });

    window->installEventFilter(this);
    setGeometry(window->rect());
    relayout();
    raise();
    show();
    m_cancel->setFocus(Qt::PopupFocusReason);
}

void BorrarIdeaDialog::relayout()
{
    const int w = std::max(0, std::min(kMaxPanelWidth, width() - 2 * kMargin));
    const int h = m_panelWidget->layout()->hasHeightForWidth() ? m_panelWidget->layout()->totalHeightForWidth(w)
                                                               : m_panelWidget->sizeHint().height();
    m_panel = QRect((width() - w) / 2, std::max(kMargin, (height() - h) / 2), w, h);
    m_panelWidget->setGeometry(m_panel);
    update();
}

bool BorrarIdeaDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void BorrarIdeaDialog::finish(const QVariant &answer)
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

void BorrarIdeaDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), tavik::color(ColorRole::Scrim));
    const QRectF panel = QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
    p.setBrush(tavik::color(ColorRole::FieldFill));
    p.drawRoundedRect(panel, kRadius, kRadius);
}

void BorrarIdeaDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel.contains(event->position().toPoint()))
        dismiss();
    event->accept();  // the scrim takes every click
}

void BorrarIdeaDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BorrarIdeaDialog::focusNextPrevChild(bool next)
{
    // Tab stays on the dialog's two buttons while it is open.
    (m_cancel->hasFocus() ? m_delete : m_cancel)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace tavik

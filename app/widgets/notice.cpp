/*
 * Shows a self-deleting message box as a direct child of a window, centred along its bottom edge.
 * Posting dismisses the notice already showing there, then builds a new one, which lays itself
 * out, shows itself and starts a single-shot timer. The timer, the action button and outside
 * callers all end it through dismiss(), where m_showing makes the first call the only one that
 * counts. An event filter on the window runs relayout() again at each resize.
 */
#include "widgets/notice.h"

#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QPainter>

namespace tavik {

namespace {

int g_defaultDurationMs = ThemeMetrics::noticeDurationMs;
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
constexpr int kPadX = 16;
constexpr int kPadY = 14;

}  // namespace

int Notice::defaultDurationMs()
{
    return g_defaultDurationMs;
}

void Notice::setDefaultDurationMs(int ms)
{
    // Affects later posts only: a notice gets its duration when it is created.
    g_defaultDurationMs = ms;
}

Notice *Notice::post(QWidget *anchor, const QString &text, NoticeKind kind, int durationMs)
{
    if (!anchor)
        return nullptr;
    QWidget *window = anchor->window();
    if (Notice *old = current(window))
        old->dismiss();
    // Zero is kept as a real duration, so the notice closes as soon as the event loop handles the
    // timer. The last argument, 0, makes relayout() use kMaxWidth.
    return new Notice(window, text, kind, durationMs < 0 ? g_defaultDurationMs : durationMs, 0);
}

Notice *Notice::postWidth(QWidget *anchor, const QString &text, NoticeKind kind, int width, int durationMs)
{
    if (!anchor)
        return nullptr;
    QWidget *window = anchor->window();
    if (Notice *old = current(window))
        old->dismiss();
    return new Notice(window, text, kind, durationMs < 0 ? g_defaultDurationMs : durationMs, std::max(0, width));
}

Notice *Notice::current(QWidget *widget)
{
    if (!widget)
        return nullptr;
    const auto notices = widget->window()->findChildren<Notice *>(Qt::FindDirectChildrenOnly);
    // A dismissed notice remains a child until its deferred deletion runs, so children that no
    // longer show are skipped.
    for (auto it = notices.crbegin(); it != notices.crend(); ++it) {
        if ((*it)->isShowing())
            return *it;
    }
    return nullptr;
}

// textColor() reads m_kind while m_label is being initialised, so m_kind must stay declared before
// m_label.
Notice::Notice(QWidget *window, const QString &text, NoticeKind kind, int durationMs, int width)
    : QWidget(window), m_kind(kind), m_duration(durationMs), m_width(width),
      m_label(new StyledLabel(text, textStyle(TextRole::NoticeLabel).withColor(textColor()), this)),
      m_action(new TextButton(QString(), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_label->setWrap(true);
    m_label->setMaxLines(4);
    m_action->setColor(textColor());
    m_action->hide();
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        // Copied first because a listener to closed() may delete this notice, and m_onAction with
        // it; after dismiss() only the local copy is used.
        auto action = m_onAction;
        dismiss();
        if (action)
            guarded([&] { action(); });
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Notice::dismiss);
    window->installEventFilter(this);
    relayout();
    raise();
    show();
    m_timer.start(std::max(0, durationMs));
}

QString Notice::text() const
{
    return m_label->text();
}

QColor Notice::fillColor() const
{
    switch (m_kind) {
    case NoticeKind::Error:
        return tavik::color(ColorRole::Error);
    case NoticeKind::Success:
        return tavik::color(ColorRole::Success);
    case NoticeKind::Dark:
        return tavik::color(ColorRole::FieldFill);
    case NoticeKind::Info:
        break;
    }
    return tavik::color(ColorRole::NoticeFill);
}

QColor Notice::textColor() const
{
    switch (m_kind) {
    case NoticeKind::Error:
        return tavik::color(ColorRole::OnError);
    case NoticeKind::Success:
        return tavik::color(ColorRole::OnSuccess);
    case NoticeKind::Dark:
        return tavik::color(ColorRole::TextPrimary);
    case NoticeKind::Info:
        break;
    }
    return tavik::color(ColorRole::NoticeText);
}

void Notice::setAction(const QString &label, std::function<void()> onTap)
{
    m_onAction = std::move(onTap);
    m_action->setLabel(label);
    m_action->setVisible(!label.isEmpty());
    // Must follow setVisible(), since relayout() reserves room for the button only when it is not
    // hidden.
    relayout();
}

QString Notice::actionLabel() const
{
    return m_action->isHidden() ? QString() : m_action->label();
}

void Notice::dismiss()
{
    if (!m_showing)
        return;
    m_showing = false;
    m_timer.stop();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();  // before the signal: a listener may delete the window, and the notice with it
    emit closed();
}

void Notice::relayout()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const int wanted = m_width > 0 ? m_width : kMaxWidth;
    const int w = std::max(0, std::min(wanted, window->width() - 2 * kMargin));
    const int actionW = m_action->isHidden() ? 0 : m_action->sizeHint().width() + 8;
    // With w = 560 and a button 80 wide, actionW is 88 and textW 440: the label spans 16 to 456
    // and the button 472 to 552.
    const int textW = std::max(1, w - 2 * kPadX - actionW);
    const int textH = m_label->heightForWidth(textW);
    // Text 16 high would need 44, so the minimum of 48 applies; text 40 high gives 68.
    const int h = std::max(48, textH + 2 * kPadY);
    setGeometry((window->width() - w) / 2, window->height() - kMargin - h, w, h);
    m_label->setGeometry(kPadX, (h - textH) / 2, textW, textH);
    if (!m_action->isHidden()) {
        const QSize a = m_action->sizeHint();
        m_action->setGeometry(w - kPadX / 2 - a.width(), (h - a.height()) / 2, a.width(), a.height());
    }
}

bool Notice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void Notice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dark fill sits on a dark page: a thin card border keeps its edge visible.
    if (m_kind == NoticeKind::Dark)
        p.setPen(QPen(tavik::color(ColorRole::CardBorder), 1));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    // A one-pixel pen is centred on the outline, so the half-pixel inset keeps the whole border
    // inside the widget.
    const QRectF box = m_kind == NoticeKind::Dark ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    p.drawRoundedRect(box, ThemeMetrics::noticeRadius, ThemeMetrics::noticeRadius);
}

}  // namespace tavik

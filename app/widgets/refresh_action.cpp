/*
 * Turns a click or a shortcut into one run of the callback, and swaps the button for a spinner
 * until that run ends. refresh() marks the widget busy and numbers the run before calling out;
 * finish() accepts only the number of the run in progress. A done() that is repeated, late or
 * called after the widget's destruction therefore has no effect. finish() touches widgets, so
 * done() must be called on the GUI thread.
 */
#include "widgets/refresh_action.h"

#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/icon_button.h"
#include "widgets/spinner.h"

#include <QPointer>
#include <QShortcut>

namespace tavik {

namespace {
constexpr int kSize = 40;
}

RefreshAction::RefreshAction(QWidget *parent, QWidget *scope)
    : QWidget(parent), m_alive(std::make_shared<bool>(true)),
      m_button(new IconButton(QStringLiteral("refresh"), tavik::color(ColorRole::TextSecondary), kSize, 22, this)),
      m_spinner(new Spinner(20, 2.5, tavik::color(ColorRole::Gold), this))
{
    setFixedSize(kSize, kSize);
    m_button->setToolTip(QStringLiteral("Actualizar (F5)"));
    m_button->setAccessibleName(QStringLiteral("Actualizar"));
    m_spinner->move((kSize - m_spinner->width()) / 2, (kSize - m_spinner->height()) / 2);
    m_spinner->hide();
    connect(m_button, &QAbstractButton::clicked, this, [this] { refresh(); });

    QWidget *area = scope ? scope : (parent ? parent : this);
    QList<QKeySequence> keys{QKeySequence(Qt::Key_F5)};
    const QKeySequence platform(QKeySequence::Refresh);
    // Where the platform's key is F5 as well, a second shortcut would make the key ambiguous and
    // neither would be activated.
    if (!platform.isEmpty() && platform != keys.first())
        keys << platform;
    for (const QKeySequence &key : keys) {
        auto *shortcut = new QShortcut(key, area);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { refresh(); });
        m_shortcuts << shortcut;
    }
}

// Shortcuts left on a scope that outlives this widget would go on claiming their keys.
RefreshAction::~RefreshAction()
{
    *m_alive = false;
    // The shortcuts may live on another widget (the scope), which may already be gone.
    for (const auto &shortcut : std::as_const(m_shortcuts))
        delete shortcut.data();
}

void RefreshAction::setOnRefresh(Callback callback)
{
    m_callback = std::move(callback);
}

QList<QShortcut *> RefreshAction::shortcuts() const
{
    QList<QShortcut *> out;
    for (const auto &shortcut : m_shortcuts) {
        // A shortcut destroyed along with its scope leaves a null pointer here.
        if (shortcut)
            out << shortcut.data();
    }
    return out;
}

QSize RefreshAction::sizeHint() const
{
    return QSize(kSize, kSize);
}

bool RefreshAction::refresh()
{
    if (m_busy || !m_callback)
        return false;
    // Set before the signal and the callback, since either may call refresh() again and done() may
    // be called before the callback returns.
    m_busy = true;
    const quint64 generation = ++m_generation;
    m_button->hide();
    m_spinner->show();
    emit refreshStarted();

    // done() may come at any later time, more than once, or after this widget is gone.
    std::weak_ptr<bool> alive = m_alive;
    QPointer<RefreshAction> self(this);
    Done done = [alive, self, generation] {
        if (alive.expired() || !self)
            return;
        self->finish(generation);
    };
    // A copy, so the callback can call setOnRefresh() without destroying the function being run.
    auto callback = m_callback;
    try {
        callback(done);
    } catch (const std::exception &e) {
        reportUnhandled(e);
        // After a throw done() may never come, so the run ends here; if it was already called,
        // finish() does nothing.
        finish(generation);
    } catch (...) {
        reportUnhandled(QStringLiteral("unknown error"));
        finish(generation);
    }
    return true;
}

void RefreshAction::finish(quint64 generation)
{
    // If run 1 calls done() again during run 2, 1 does not match 2 and the spinner stays.
    if (!m_busy || generation != m_generation)
        return;
    // Cleared before the signal, so a slot on refreshFinished() can start the next refresh.
    m_busy = false;
    m_spinner->hide();
    m_button->show();
    emit refreshFinished();
}

}  // namespace tavik

#pragma once

// The desktop form of pull-to-refresh: a round refresh button, plus F5 (and the platform's
// refresh key) anywhere inside its scope. A refresh calls the async callback with a `done`
// function; until done() is called the button shows a spinner and further refreshes are
// ignored.
//
//   refresh->setOnRefresh([this](RefreshAction::Done done) {
//       controller->fetchNotas([done] { done(); });
//   });

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QShortcut;

namespace tavik {

class IconButton;
class Spinner;

class TAVIK_APP_EXPORT RefreshAction : public QWidget
{
    Q_OBJECT

public:
    using Done = std::function<void()>;
    using Callback = std::function<void(Done done)>;

    // The shortcut works while the focus is inside `scope` (the parent when null).
    explicit RefreshAction(QWidget *parent = nullptr, QWidget *scope = nullptr);
    ~RefreshAction() override;

    void setOnRefresh(Callback callback);
    bool busy() const { return m_busy; }

    // Starts a refresh unless one is running or there is no callback; answers whether it did.
    bool refresh();

    IconButton *button() const { return m_button; }
    QList<QShortcut *> shortcuts() const;

    QSize sizeHint() const override;

signals:
    void refreshStarted();
    void refreshFinished();

private:
    void finish(quint64 generation);

    Callback m_callback;
    bool m_busy = false;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive;
    IconButton *m_button;
    Spinner *m_spinner;
    QList<QPointer<QShortcut>> m_shortcuts;
};

}  // namespace tavik

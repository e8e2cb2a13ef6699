#pragma once

// One update per turn of the event loop, however many changes ask for it in that turn.
//
//   // The screen rebuilds once on the next turn after any number of controller changes.
//   coalesce(controller, &TavikController::changed, this, [this] { rebuild(); });
//
// The update runs on the next turn (a queued call), never inside the code that made the change,
// and only while its owner lives. A request made while the update runs asks for one more turn.

#include "app_export.h"

#include <QObject>

#include <functional>

namespace tavik {

class TAVIK_APP_EXPORT CoalescedUpdate : public QObject {
    Q_OBJECT
public:
    // Owned by `owner`: deleted with it, so the update never runs after the owner is gone.
    CoalescedUpdate(QObject *owner, std::function<void()> update);

    // Asks for the update on the next turn; further requests before it runs are merged into it.
    void request();
    // True while a requested update has not run yet.
    bool pending() const { return m_pending; }
    // Runs a requested update now instead of on the next turn (nothing when none is pending).
    void flush();

private:
    void run();

    std::function<void()> m_update;
    bool m_pending = false;
};

// Connects `signal` of `sender` (nothing when it is null) to one coalesced update owned by
// `owner`, and answers the update (to request or flush it directly).
template<typename Sender, typename Signal>
CoalescedUpdate *coalesce(Sender *sender, Signal signal, QObject *owner, std::function<void()> update)
{
    auto *coalesced = new CoalescedUpdate(owner, std::move(update));
    if (sender)
        QObject::connect(sender, signal, coalesced, &CoalescedUpdate::request);
    return coalesced;
}

}  // namespace tavik

#include "utils/coalesced_update.h"

namespace tavik {

CoalescedUpdate::CoalescedUpdate(QObject *owner, std::function<void()> update)
    : QObject(owner), m_update(std::move(update))
{
}

void CoalescedUpdate::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &CoalescedUpdate::run, Qt::QueuedConnection);
}

void CoalescedUpdate::flush()
{
    run();
}

void CoalescedUpdate::run()
{
    // A flush() ran it already; the queued call left behind finds nothing to do.
    if (!m_pending)
        return;
    m_pending = false;
    if (m_update)
        m_update();
}

}  // namespace tavik

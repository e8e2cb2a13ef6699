/*
 * Keeps one shared Entry per listener, whose flag is shared with the listener's Subscription.
 * add() posts one queued call per active entry, and the call looks at the flag again when it runs.
 * Cancelling only clears the flag; the entry itself goes at the next add() or at close(). Nothing
 * here is locked, so a stream and its subscriptions belong on one thread.
 */
#pragma once

// A broadcast stream of values. Listeners receive each value on a later turn of the event loop,
// never from inside add(). A stream made with replayLast hands its last value to each new
// listener first. A Subscription ends its listener when cancelled or destroyed.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavik {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<bool> active) : m_active(std::move(active)) {}
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    Subscription(Subscription &&other) noexcept = default;
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            // Ends the listener held so far; without this its flag would stay true with no
            // Subscription left to clear it.
            cancel();
            m_active = std::move(other.m_active);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (m_active)
            *m_active = false;
        // Letting go of the flag makes a second cancel(), or the destructor after it, do nothing.
        m_active.reset();
    }
    bool active() const { return m_active && *m_active; }

private:
    std::shared_ptr<bool> m_active;
};

template<typename T>
class Broadcast {
public:
    using Listener = std::function<void(const T &)>;

    explicit Broadcast(bool replayLast = false) : m_replayLast(replayLast) {}
    Broadcast(const Broadcast &) = delete;
    Broadcast &operator=(const Broadcast &) = delete;
    ~Broadcast() { close(); }

    Subscription listen(Listener listener)
    {
        // A closed stream returns a Subscription that is inactive from the start and drops the
        // listener.
        auto active = std::make_shared<bool>(!m_closed);
        if (m_closed)
            return Subscription(active);
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), active});
        m_entries.push_back(entry);
        // Queued before any later add(), so the replayed value arrives ahead of newer ones.
        if (m_replayLast && m_last)
            deliver(entry, *m_last);
        return Subscription(active);
    }

    void add(const T &value)
    {
        if (m_closed)
            return;
        // Kept even when nobody listens; without replayLast, last() stays empty.
        if (m_replayLast)
            m_last = value;
        std::erase_if(m_entries, [](const auto &e) { return !*e->active; });
        for (const auto &entry : m_entries)
            deliver(entry, value);
    }

    void close()
    {
        m_closed = true;
        // Clearing the flags silences calls already queued, which hold their entries alive beyond
        // the clear() below.
        for (const auto &entry : m_entries)
            *entry->active = false;
        m_entries.clear();
    }

    bool isClosed() const { return m_closed; }
    const std::optional<T> &last() const { return m_last; }
    bool hasListeners() const
    {
        for (const auto &e : m_entries)
            if (*e->active)
                return true;
        return false;
    }

private:
    struct Entry {
        Listener listener;
        std::shared_ptr<bool> active;
    };

    void deliver(const std::shared_ptr<Entry> &entry, const T &value)
    {
        // The call owns a copy of the value, so the caller's may be gone by then. A cancel()
        // between add() and this turn still stops the delivery.
        QMetaObject::invokeMethod(
            &m_anchor,
            [entry, value]() {
                if (*entry->active && entry->listener)
                    entry->listener(value);
            },
            Qt::QueuedConnection);
    }

    QObject m_anchor;  // queued deliveries die with the stream
    std::vector<std::shared_ptr<Entry>> m_entries;
    std::optional<T> m_last;
    bool m_replayLast;
    bool m_closed = false;
};

}  // namespace tavik

#pragma once

// Asynchronous work answers its caller through a callback, and the caller names a context object
// to say how long it wants that answer: a caller that gave a context is there while that object
// lives; one that gave none is always there.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tavik {

class ContextGuard {
public:
    explicit ContextGuard(QObject *context = nullptr) : m_context(context), m_hasContext(context != nullptr) {}

    // Whether the caller still wants its answer.
    bool alive() const { return !m_hasContext || !m_context.isNull(); }

private:
    QPointer<QObject> m_context;
    bool m_hasContext;
};

// `done`, made to run at most once, and only while `context` (when given) still exists.
template<typename... Args>
std::function<void(Args...)> onceWhileAlive(QObject *context, std::function<void(Args...)> done)
{
    const ContextGuard caller(context);
    auto answered = std::make_shared<bool>(false);
    return [caller, answered, done = std::move(done)](Args... args) {
        if (*answered)
            return;
        *answered = true;
        if (!caller.alive() || !done)
            return;
        done(args...);
    };
}

}  // namespace tavik

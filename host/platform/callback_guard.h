#pragma once

// Callbacks handed to asynchronous work: each runs at most once, and only while the context of
// the caller that asked still exists.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tavik {

template<typename... Args>
std::function<void(Args...)> onceWhileAlive(QObject *context, std::function<void(Args...)> done)
{
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto answered = std::make_shared<bool>(false);
    return [guard, hasContext, answered, done = std::move(done)](Args... args) {
        if (*answered)
            return;
        *answered = true;
        if ((hasContext && guard.isNull()) || !done)
            return;
        done(args...);
    };
}

}  // namespace tavik

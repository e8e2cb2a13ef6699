#pragma once

// The one place where errors that escape an asynchronous step end up. Each asynchronous
// boundary catches what its work throws and hands it here; nothing escapes into the event loop.

#include "app_export.h"

#include <QString>

#include <exception>
#include <functional>

namespace tavik {

// Logs "Unhandled async error: " with the error and tells the installed observer (the start-up
// error screen, while start-up has not finished).
TAVIK_APP_EXPORT void reportUnhandled(const QString &error);
TAVIK_APP_EXPORT void reportUnhandled(const std::exception &error);

// Replaces the observer; an empty function removes it. Returns the previous one.
using UnhandledObserver = std::function<void(const QString &error)>;
TAVIK_APP_EXPORT UnhandledObserver setUnhandledObserver(UnhandledObserver observer);

// Runs `work`, reporting anything it throws.
template<typename F>
void guarded(F &&work) noexcept
{
    try {
        work();
    } catch (const std::exception &e) {
        reportUnhandled(e);
    } catch (...) {
        reportUnhandled(QStringLiteral("unknown error"));
    }
}

}  // namespace tavik

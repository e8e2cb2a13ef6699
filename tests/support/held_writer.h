#pragma once

// Holds a preferences store's writer of long texts until opened: whatever is queued behind it
// stays on its way, so a test can act while saves still wait (the service goes, the store
// closes, a newer save comes).

#include "utils/preferences.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace tavik::testing {

class HeldWriter {
public:
    // Queues, under `key`, a text whose forming waits until open(); answers once the writer holds it.
    void hold(tavik::Preferences &prefs, const QString &key = QStringLiteral("compuerta"))
    {
        prefs.setLongString(key, [this]() {
            m_waiting = true;
            while (!m_open.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return QStringLiteral("abierta");
        });
        while (!m_waiting.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void open() { m_open = true; }
    // A test that fails while holding it still lets the store close.
    ~HeldWriter() { open(); }

private:
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_waiting{false};
};

}  // namespace tavik::testing

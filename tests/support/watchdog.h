#pragma once

// Guards for tests of calls that must never block the GUI thread. On code that does block, a
// test guarded by them fails instead of hanging the run until CTest's timeout.
//
// Watchdog: ends the process with a failure message when the guarded scope does not end within
// its limit (a hang guard only; the test asserts nothing about time).
//
// PipeReaderWatch: a named pipe (FIFO) created at `path` and watched from another thread. Whenever
// somebody waits to read it, the watch opens its writing end, which releases the reader, and
// records it: `opened()` then tells that the code under test opened the pipe at all.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavik::testing {

class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char *what);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

class PipeReaderWatch {
public:
    explicit PipeReaderWatch(const QString &path);
    ~PipeReaderWatch();
    PipeReaderWatch(const PipeReaderWatch &) = delete;
    PipeReaderWatch &operator=(const PipeReaderWatch &) = delete;

    // The pipe was made.
    bool isValid() const { return m_valid; }
    // Somebody opened the pipe for reading.
    bool opened() const { return m_opened.load(); }

private:
    QString m_path;
    bool m_valid = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace tavik::testing

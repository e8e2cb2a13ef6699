/*
 * Each guard starts one helper thread in its constructor and ends it in its destructor, which sets
 * a flag and then joins, so the thread cannot outlive the members it reads through `this`. The
 * watchdog's thread sleeps until woken or out of time; the pipe's polls every 20 ms.
 */
#include "tests/support/watchdog.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::testing {

Watchdog::Watchdog(std::chrono::seconds limit, const char *what)
{
    m_thread = std::thread([this, limit, what]() {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "FAIL!  : %s did not come back within %lld s: it blocks the GUI thread\n", what,
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            // _Exit runs no destructors or atexit handlers, which could themselves wait on the
            // blocked thread; hence the flush by hand before it.
            std::_Exit(1);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
}

PipeReaderWatch::PipeReaderWatch(const QString &path) : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    m_valid = ::mkfifo(native.constData(), 0600) == 0;
    if (!m_valid)
        return;
    m_thread = std::thread([this, native]() {
        while (!m_stop.load()) {
            // Opening the writing end without waiting succeeds only while a reader has the pipe
            // open (or waits in its open).
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened.store(true);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

PipeReaderWatch::~PipeReaderWatch()
{
    m_stop.store(true);
    // When mkfifo failed no thread was started, and joining would throw.
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace tavik::testing

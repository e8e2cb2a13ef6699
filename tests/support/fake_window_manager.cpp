/*
 * Keeps a window's state in plain fields. Each step that changes state goes through record()
 * before it touches its field, so a step set to fail leaves its line in `calls` but the state as
 * it was. The queries only read fields and record nothing.
 */
#include "fake_window_manager.h"

#include <stdexcept>

namespace tavik::testing {

void FakeWindowManager::record(const QString &call, const QString &args)
{
    calls << (args.isEmpty() ? call : call + QLatin1Char(' ') + args);
    // The bare name is compared, without arguments: failOn("setBounds") fails for whatever frame
    // is given.
    if (!failing.isEmpty() && failing == call)
        throw std::runtime_error("window step failed");
}

void FakeWindowManager::show()
{
    record(QStringLiteral("show"));
    visible = true;
}

void FakeWindowManager::hide()
{
    record(QStringLiteral("hide"));
    visible = false;
}

void FakeWindowManager::focus()
{
    record(QStringLiteral("focus"));
    focused = true;
}

bool FakeWindowManager::isVisible() const
{
    return visible;
}

bool FakeWindowManager::isMinimized() const
{
    return minimized;
}

void FakeWindowManager::restore()
{
    record(QStringLiteral("restore"));
    minimized = false;
}

void FakeWindowManager::setAlwaysOnTop(bool v)
{
    // int(v) writes the flag as 1 or 0.
    record(QStringLiteral("setAlwaysOnTop"), QString::number(int(v)));
    onTop = v;
}

void FakeWindowManager::setTitleBarHidden(bool v)
{
    record(QStringLiteral("setTitleBarHidden"), QString::number(int(v)));
    titleBarHidden = v;
}

void FakeWindowManager::setResizable(bool v)
{
    record(QStringLiteral("setResizable"), QString::number(int(v)));
    resizable = v;
}

QRect FakeWindowManager::bounds() const
{
    return frame;
}

void FakeWindowManager::setBounds(const QRect &f)
{
    record(QStringLiteral("setBounds"), QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
    frame = f;
}

QRect FakeWindowManager::visibleAreaUnderPointer() const
{
    return area;
}

}  // namespace tavik::testing

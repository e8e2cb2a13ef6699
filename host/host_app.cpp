#include "host/host_app.h"

#include "host/platform/host_platform.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tavik {

HostApp::HostApp(HostPlatform &platform, AppEntry entry, bool testControl, AppDelegate::Terminate terminate,
                 QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_entry(std::move(entry))
    , m_testControl(testControl)
    , m_window(std::make_unique<MainWindow>())
    , m_windowManager(std::make_unique<engine::WidgetWindowManager>(m_window.get()))
    , m_channel(platform)
    , m_delegate(std::make_unique<AppDelegate>(m_window.get(), std::move(terminate)))
{
    m_window->setCanHide([this]() { return m_delegate->iconoVisible(); });
}

HostApp::~HostApp()
{
    // The menu-bar item and the window's actions go before the window.
    m_delegate.reset();
    m_windowManager.reset();
    m_window.reset();
}

void HostApp::start()
{
    // The audio server is asked about only once the window's first frame is out (the link may
    // open before it): its processes do not compete with the first paint. A window started
    // hidden lets it go a few seconds later.
    m_audioHeld = true;
    m_platform.holdAudio();
    m_window->installEventFilter(this);
    QTimer::singleShot(kAudioHoldLimitMs, this, &HostApp::releaseAudio);
    m_window->placeOnScreen();
    m_channel.registerOn(&m_registry);
    if (m_entry)
        m_entry(engine::HostContext{&m_registry, m_windowManager.get(), m_window->contentParent()});
    m_delegate->instalarIconoDeBarra();
    m_window->show();
}

bool HostApp::eventFilter(QObject *watched, QEvent *event)
{
    // The window's first repaint after it is shown: the first frame is being drawn.
    if (m_audioHeld && watched == m_window.get() && event->type() == QEvent::UpdateRequest && m_window->isVisible())
        QTimer::singleShot(0, this, &HostApp::releaseAudio);
    return QObject::eventFilter(watched, event);
}

void HostApp::releaseAudio()
{
    if (!m_audioHeld)
        return;
    m_audioHeld = false;
    m_window->removeEventFilter(this);
    m_platform.releaseAudio();
}

QByteArray HostApp::command(const QByteArray &message)
{
    if (message == "show") {
        m_delegate->reabrir();
        return "ok";
    }
    if (!m_testControl)
        return "unknown";
    if (message == "close") {
        m_window->close();
        return "ok";
    }
    if (message == "quit") {
        // After the answer has gone out.
        QMetaObject::invokeMethod(this, [this]() { m_delegate->accionSalir()->trigger(); }, Qt::QueuedConnection);
        return "ok";
    }
    if (message == "report")
        return report();
    return "unknown";
}

QByteArray HostApp::report() const
{
    const auto rect = [](const QRect &r) {
        return QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ',' + QByteArray::number(r.width()) + ','
            + QByteArray::number(r.height());
    };
    const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return "visible=" + QByteArray::number(m_window->isVisible()) + " minimized="
        + QByteArray::number(m_window->isMinimized()) + " geometry=" + rect(m_window->geometry())
        + " available=" + rect(screen ? screen->availableGeometry() : QRect()) + " tray="
        + QByteArray::number(m_delegate->iconoVisible());
}

}  // namespace tavik

#pragma once

// The application executable put together: the main window sized to its screen, the channel
// "tavik/workspace" served, then the app's entry point building the window's content, then the
// menu-bar item, and the window shown. It also answers the messages of later launches.

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "engine/window_manager.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "host/workspace_channel.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

namespace tavik {

class HostPlatform;

class HostApp : public QObject {
    Q_OBJECT
public:
    using AppEntry = std::function<bool(const engine::HostContext &)>;

    // `testControl` lets later launches also send the test messages (see command()); it is only
    // ever set by the end-to-end tests.
    HostApp(HostPlatform &platform, AppEntry entry, bool testControl = false, AppDelegate::Terminate terminate = {},
            QObject *parent = nullptr);
    ~HostApp() override;

    void start();

    // A message from a later launch. "show" brings the window back and answers "ok". With test
    // control also: "close" (the window's close button), "quit" (the menu's "Salir de Tavik"),
    // "report" (one line: visible, minimized, geometry, available screen area, tray). Anything
    // else answers "unknown".
    QByteArray command(const QByteArray &message);

    engine::ChannelRegistry *registry() { return &m_registry; }
    MainWindow *window() const { return m_window.get(); }
    AppDelegate *delegate() const { return m_delegate.get(); }
    engine::WindowManager *windowManager() const { return m_windowManager.get(); }

    // Longest wait for the first frame before the audio server may be asked about.
    static constexpr int kAudioHoldLimitMs = 5000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QByteArray report() const;
    void releaseAudio();

    HostPlatform &m_platform;
    bool m_audioHeld = false;
    AppEntry m_entry;
    bool m_testControl;
    engine::ChannelRegistry m_registry;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<engine::WidgetWindowManager> m_windowManager;
    WorkspaceChannel m_channel;
    std::unique_ptr<AppDelegate> m_delegate;
};

}  // namespace tavik

#pragma once

// What the host hands the app's entry point: the channel registry (with "tavik/workspace"
// already served), the window manager over the main window, and the widget that the app fills.

#include "engine/method_channel.h"
#include "engine/window_manager.h"

class QWidget;

namespace engine {

inline const QString kWorkspaceChannel = QStringLiteral("tavik/workspace");

struct HostContext {
    ChannelRegistry *registry = nullptr;
    WindowManager *windowManager = nullptr;
    // The main window's content area; the app installs its root view here.
    QWidget *contentParent = nullptr;
};

}  // namespace engine

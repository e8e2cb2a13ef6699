#pragma once

// What every screen receives: the long-lived services of the process, handed down from the root
// view. A screen keeps the reference, reads the services it needs and connects to their signals
// with itself as context, so nothing outlives it. Pointers are never owned here; a service that
// is not part of this build (or not yet created by start-up) is null and the screen shows its
// empty state instead.

#include "app_export.h"

#include <QObject>
#include <QWidget>

#include <functional>

namespace engine {
class ChannelRegistry;
class WindowManager;
}  // namespace engine

namespace tavik {

class Clock;
class CorreoWeb;
class ImageGenService;
class DesktopNav;
class MailService;
class MusicaService;
class NotificationService;
class PanelController;
class PcActions;
class PcLinkService;
class PcOrganizer;
class PermisosService;
class Preferences;
class ProcessRunner;
class ServerTavikDevice;
class TavikController;
class TavikHttp;
class UrlLauncher;
class Vinculo;
class WorkspaceService;

class TAVIK_APP_EXPORT AppContext : public QObject {
    Q_OBJECT
public:
    explicit AppContext(QObject *parent = nullptr) : QObject(parent) {}

    // App core
    Preferences *prefs = nullptr;
    TavikHttp *http = nullptr;
    Vinculo *vinculo = nullptr;
    TavikController *controller = nullptr;
    ServerTavikDevice *device = nullptr;
    PcLinkService *link = nullptr;
    PcActions *actions = nullptr;
    // Workspace, orders and their panels
    WorkspaceService *workspace = nullptr;
    PcOrganizer *organizer = nullptr;
    PanelController *panel = nullptr;
    CorreoWeb *correoWeb = nullptr;
    MailService *mail = nullptr;
    PermisosService *permisos = nullptr;
    ImageGenService *imagen = nullptr;   // new images from a description
    // Shell, store and media; personal organiser
    MusicaService *musica = nullptr;
    NotificationService *notifications = nullptr;
    // Platform
    engine::ChannelRegistry *channels = nullptr;
    engine::WindowManager *windowManager = nullptr;
    UrlLauncher *urls = nullptr;
    ProcessRunner *processes = nullptr;
    const Clock *clock = nullptr;    // the process clock (Clock::current())
    DesktopNav *nav = nullptr;       // navigation requests (DesktopNav::instancia())

signals:
    // The application came back to the foreground (activated, or its window shown or raised).
    void appBecameActive();
};

// Builds one screen (a section view of the shell, a root screen, a page) over the context.
using ScreenFactory = std::function<QWidget *(AppContext &context, QWidget *parent)>;

}  // namespace tavik

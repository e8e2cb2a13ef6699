#pragma once

// The long-lived services built once at start-up, in the order they are built. Nothing here
// is owned by the record; start-up owns them for the whole process. A service whose feature is
// not part of this build yet is null.

namespace tavik {

class CorreoWeb;
class PanelController;
class PcLinkService;
class PcOrganizer;
class ServerTavikDevice;
class WorkspaceService;

struct TavikServicios {
    ServerTavikDevice *device = nullptr;
    WorkspaceService *workspace = nullptr;
    PcLinkService *link = nullptr;
    PcOrganizer *organizer = nullptr;
    PanelController *panel = nullptr;
    CorreoWeb *correoWeb = nullptr;
};

}  // namespace tavik

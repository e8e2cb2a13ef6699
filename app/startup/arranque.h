#pragma once

// Start-up: everything that happens before the first screen, and the objects that live from
// then on for the whole process.
//
// In order, without blocking the event loop: the toolkit and the window manager; then, on the
// next turn, the preferences store; the pairing tokens (the secret store answers
// asynchronously, within a time limit past which the tokens serve this run only); the error
// handlers; the service graph (armar); the controller and the other services of the context
// object handed to every screen; the two foreground checks (pending music and the mail popup);
// and, once the controller has read the stored robot id (which opens the PC link when there is
// one), the root view. When that first choice would be the connecting screen, the root view
// waits up to `esperaEnlace` for the link's first status, so that the shell is the first screen
// drawn. Nothing is drawn before the root view: its first screen is the first frame. Any error
// on the way shows only the start-up error screen and logs "Startup error: "; an unhandled
// asynchronous error logs "Unhandled async error: " and shows the same screen while start-up
// has not finished.
//
// Test-only report lines on standard error: with TAVIK_REPORT_FIRST_FRAME set, "tavik: first
// frame (<screen>)" at the first frame; with TAVIK_REPORT_LINK_OPEN set, "tavik: link open"
// when the PC link first connects.

#include "app_context.h"
#include "app_export.h"
#include "engine/host_context.h"
#include "screens/root/root_screens.h"
#include "screens/root/root_view.h"
#include "services/mail/correo_popup.h"
#include "services/link/pc_link_service.h"
#include "services/music/musica_pendiente.h"
#include "startup/startup_error_screen.h"
#include "startup/tavik_servicios.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QTimer;

namespace tavik {

class AppLauncher;
class ControlEquipo;
class CorreoWeb;
class ImageGenService;
class MailService;
class NameSearch;
class WorkspaceService;
class NotificationService;

class CorreoPopup;
class MusicaPendiente;
class MusicaService;
class PcActions;
class PermisosService;
class Preferences;
class ProcessRunner;
class RootView;
class SecretStore;
class StartupErrorScreen;
class TavikController;
class TavikHttp;
class UrlLauncher;
class Vinculo;

// What start-up may be given instead of the real facilities (tests, benchmarks).
struct TAVIK_APP_EXPORT ArranqueOpciones {
    // Opens the preferences store; throws when it cannot. Default: the user's preferences.
    std::function<std::unique_ptr<Preferences>()> abrirPreferencias;
    // Default: the OS secret store.
    std::function<std::unique_ptr<SecretStore>()> secretos;
    // How long each secret-store call may take (unset: the pairing client's own bound).
    std::optional<std::chrono::milliseconds> plazoSecretos;
    // Default: the desktop's URL opener.
    std::function<std::unique_ptr<UrlLauncher>()> urls;
    // Default: real processes.
    std::function<std::unique_ptr<ProcessRunner>()> procesos;
    PcLinkService::Settings link;
    ChequeoTiming chequeos;
    RootScreens pantallas = RootScreens::app();
    int fadeMs = 450;
    // How long the first screen waits for the PC link's first status before the connecting
    // screen shows (0: it does not wait).
    std::chrono::milliseconds esperaEnlace{1000};

    // The defaults, with the test-only environment settings applied:
    //   TAVIK_LINK_RETRY_MS=<n>  every PC-link reconnection waits n ms (first and longest wait);
    //                            used by the end-to-end soak test.
    static ArranqueOpciones desdeEntorno();
};

class TAVIK_APP_EXPORT Arranque : public QObject {
    Q_OBJECT
public:
    // Lives as a child of context.contentParent (so with the window).
    Arranque(const engine::HostContext &context, ArranqueOpciones opciones);
    ~Arranque() override;

    // The synchronous first steps and the first page; the rest follows on later turns of the
    // event loop. False when start-up failed at once (the error screen then shows).
    bool iniciar();

    bool started() const { return m_started; }
    bool failed() const { return m_failed; }
    AppContext &context() { return *m_context; }
    const TavikServicios &servicios() const { return m_servicios; }
    RootView *root() const { return m_root; }
    StartupErrorScreen *errorScreen() const { return m_errorScreen; }
    MusicaPendiente *musicaPendiente() const { return m_musicaPendiente; }
    CorreoPopup *correoPopup() const { return m_correoPopup; }
    QWidget *host() const { return m_host; }

    // The service graph over the opened preferences (public for tests).
    TavikServicios armar(Preferences &prefs);

    // The app came to the foreground (coalesced: one signal per turn of the event loop).
    void senalActiva();

Q_SIGNALS:
    // Start-up finished: the root view shows.
    void arrancado();
    // Start-up failed: the start-up error screen shows.
    void fallo(const QString &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paso(const char *nombre, const std::function<void()> &trabajo);
    void continuar();
    void crearControlador();
    void quizaMostrar(bool plazoVencido);
    void mostrarVistas();
    void fallar(const QString &error, const QString &traza);

    engine::HostContext m_hostContext;
    ArranqueOpciones m_opciones;
    bool m_started = false;
    bool m_failed = false;
    bool m_activaPendiente = false;
    bool m_primerFrame = false;
    bool m_enlaceAbierto = false;
    bool m_enlaceFallo = false;
    // While the first screen waits: the context of its watchers, and its time limit.
    QPointer<QObject> m_espera;
    QPointer<QTimer> m_plazo;
    QString m_paso;

    QPointer<QWidget> m_host;
    QStackedLayout *m_stack = nullptr;
    QPointer<RootView> m_root;
    QPointer<StartupErrorScreen> m_errorScreen;

    // Owned for the whole process (destroyed in reverse order of creation).
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SecretStore> m_secretos;
    std::unique_ptr<UrlLauncher> m_urls;
    std::unique_ptr<ProcessRunner> m_procesos;
    std::unique_ptr<TavikHttp> m_http;
    std::unique_ptr<Vinculo> m_vinculo;
    std::unique_ptr<NameSearch> m_busqueda;
    std::unique_ptr<AppLauncher> m_apps;
    std::unique_ptr<WorkspaceService> m_workspace;
    std::unique_ptr<PanelController> m_panel;
    std::unique_ptr<CorreoWeb> m_correoWeb;
    std::unique_ptr<MailService> m_mail;
    std::unique_ptr<PcActions> m_actions;
    std::unique_ptr<ControlEquipo> m_equipo;
    std::unique_ptr<PcLinkService> m_link;
    std::unique_ptr<ServerTavikDevice> m_device;
    std::unique_ptr<TavikController> m_controller;
    std::unique_ptr<MusicaService> m_musica;
    std::unique_ptr<PermisosService> m_permisos;
    std::unique_ptr<NotificationService> m_notificaciones;
    std::unique_ptr<ImageGenService> m_imagen;
    QPointer<MusicaPendiente> m_musicaPendiente;
    QPointer<CorreoPopup> m_correoPopup;
    TavikServicios m_servicios;
};

}  // namespace tavik

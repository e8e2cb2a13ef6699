#include "startup/arranque.h"

#include "platform/process_runner.h"
#include "platform/url_launcher.h"
#include "screens/mail/correo_popup_dialog.h"
#include "screens/root/root_view.h"
#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "services/link/server_tavik_device.h"
#include "services/mail/correo_popup.h"
#include "services/music/musica_pendiente.h"
#include "services/music/musica_service.h"
#include "services/orders/orden_ordenar.h"
#include "services/orders/pc_actions.h"
#include "services/organizer/pc_organizer.h"
#include "services/pairing/keychain_secret_store.h"
#include "services/pairing/vinculo.h"
#include "services/panels/panel_controller.h"
#include "services/permissions/permisos_service.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/ws_file.h"
#include "services/workspace/imagen_service.h"
#include "services/workspace/workspace_service.h"
#include "services/mail/correo_web.h"
#include "services/mail/mail_service.h"
#include "services/orders/ordenes_buscar.h"
#include "services/orders/ordenes_correo.h"
#include "services/orders/ordenes_musica.h"
#include "services/orders/ordenes_sistema.h"
#include "platform/app_launcher.h"
#include "platform/control_equipo.h"
#include "platform/name_search.h"
#include "services/notifications/notification_service.h"
#include "startup/startup_error_screen.h"
#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/desktop_nav.h"
#include "utils/json.h"
#include "utils/log.h"
#include "utils/preferences.h"
#include "utils/unhandled.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QStackedLayout>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace tavik {

namespace {

const QString kRobotDeviceId = QStringLiteral("robotDeviceId");

}  // namespace

ArranqueOpciones ArranqueOpciones::desdeEntorno()
{
    ArranqueOpciones o;
    bool ok = false;
    const int retry = qEnvironmentVariableIntValue("TAVIK_LINK_RETRY_MS", &ok);
    if (ok && retry > 0) {
        o.link.primeraEspera = std::chrono::milliseconds(retry);
        o.link.esperaMaxima = std::chrono::milliseconds(retry);
    }
    return o;
}

Arranque::Arranque(const engine::HostContext &context, ArranqueOpciones opciones)
    : QObject(context.contentParent), m_hostContext(context), m_opciones(std::move(opciones))
{
    if (!m_opciones.abrirPreferencias)
        m_opciones.abrirPreferencias = []() { return std::make_unique<Preferences>(); };
    if (!m_opciones.secretos)
        m_opciones.secretos = []() { return std::make_unique<KeychainSecretStore>(); };
    if (!m_opciones.urls)
        m_opciones.urls = []() { return std::make_unique<DesktopUrlLauncher>(); };
    if (!m_opciones.procesos)
        m_opciones.procesos = []() { return std::make_unique<QtProcessRunner>(); };
}

Arranque::~Arranque()
{
    setUnhandledObserver({});
    // The screens go first: they watch the services below.
    delete m_root.data();
    delete m_errorScreen.data();
    delete m_musicaPendiente.data();
    delete m_correoPopup.data();
    delete m_host.data();
    if (m_controller)
        m_controller->dispose();
    if (Vinculo::i() == m_vinculo.get())
        Vinculo::setInstance(nullptr);
}

void Arranque::paso(const char *nombre, const std::function<void()> &trabajo)
{
    if (m_failed)
        return;
    m_paso = QString::fromLatin1(nombre);
    try {
        trabajo();
    } catch (const std::exception &e) {
        fallar(QString::fromUtf8(e.what()), QStringLiteral("arranque: ") + m_paso);
    } catch (...) {
        fallar(QStringLiteral("unknown error"), QStringLiteral("arranque: ") + m_paso);
    }
}

bool Arranque::iniciar()
{
    // Every error that escapes an asynchronous step before start-up finished stops it.
    setUnhandledObserver([self = QPointer<Arranque>(this)](const QString &error) {
        if (self && !self->m_started && !self->m_failed)
            self->fallar(error, QStringLiteral("arranque: ") + self->m_paso);
    });

    QWidget *parent = m_hostContext.contentParent;
    if (!parent)
        return false;
    // The page that holds the root view (or the start-up error screen). It stays hidden until one
    // of them is in it, so that the first frame drawn is a real screen.
    m_host = new QWidget(parent);
    m_host->setObjectName(QStringLiteral("tavikApp"));
    m_host->setAutoFillBackground(true);
    QPalette p = m_host->palette();
    p.setColor(QPalette::Window, color(ColorRole::PageBackground));
    m_host->setPalette(p);
    m_stack = new QStackedLayout(m_host);
    if (!parent->layout()) {
        auto *fill = new QStackedLayout(parent);
        fill->addWidget(m_host);
    } else {
        parent->layout()->addWidget(m_host);
    }
    m_host->hide();
    if (QWidget *window = parent->window())
        window->installEventFilter(this);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                senalActiva();
        });
    }

    m_context = std::make_unique<AppContext>();
    m_context->channels = m_hostContext.registry;
    m_context->windowManager = m_hostContext.windowManager;
    m_context->clock = &Clock::current();
    m_context->nav = &DesktopNav::instancia();

    paso("gestor de ventanas", [this]() {
        if (!m_hostContext.windowManager)
            throw std::runtime_error("no window manager");
    });
    if (m_failed)
        return false;
    // The rest after the first frame can be painted.
    QTimer::singleShot(0, this, &Arranque::continuar);
    return true;
}

void Arranque::continuar()
{
    paso("preferencias", [this]() {
        m_prefs = m_opciones.abrirPreferencias();
        if (!m_prefs)
            throw std::runtime_error("the preferences store could not be opened");
        m_context->prefs = m_prefs.get();
    });
    paso("vinculo", [this]() {
        m_secretos = m_opciones.secretos();
        m_urls = m_opciones.urls();
        m_procesos = m_opciones.procesos();
        m_http = std::make_unique<TavikHttp>(ServiceConfig::current());
        m_vinculo = std::make_unique<Vinculo>(*m_prefs, *m_secretos, *m_http);
        if (m_opciones.plazoSecretos)
            m_vinculo->setSecretTimeout(*m_opciones.plazoSecretos);
        m_http->setTokenSource(m_vinculo.get());
        Vinculo::setInstance(m_vinculo.get());
        m_context->http = m_http.get();
        m_context->vinculo = m_vinculo.get();
        m_context->urls = m_urls.get();
        m_context->processes = m_procesos.get();
        // The tokens are there before the root view is first built.
        m_vinculo->cargar(this, [this]() {
            paso("servicios", [this]() { m_servicios = armar(*m_prefs); });
            // The controller reads the stored robot id on the next turn and then opens the PC
            // link; the views wait for it (and briefly for the link), not the other way round.
            paso("controlador", [this]() { crearControlador(); });
            if (m_failed)
                return;
            QObject *espera = new QObject(this);
            m_espera = espera;
            const auto revisar = [this]() { paso("vistas", [this]() { quizaMostrar(false); }); };
            connect(m_controller.get(), &TavikController::changed, espera, revisar);
            connect(m_vinculo.get(), &Vinculo::changed, espera, revisar);
            connect(m_permisos.get(), &PermisosService::changed, espera, revisar);
            connect(m_panel.get(), &PanelController::changed, espera, revisar);
            // A first attempt that failed (service unreachable, link refused) ends the wait: the
            // connecting screen, which says so and retries, shows at once.
            connect(m_link.get(), &PcLinkService::reintentoProgramado, espera, [this, revisar]() {
                m_enlaceFallo = true;
                revisar();
            });
            revisar();
        });
    });
}

void Arranque::quizaMostrar(bool plazoVencido)
{
    if (m_failed || m_root || !m_controller || !m_controller->prefsLoaded())
        return;
    // With a stored pairing the first choice is the connecting screen until the link's first
    // status arrives, which takes a moment: the shell then comes as the first screen. The
    // connecting screen shows instead once the link's first attempt has failed, or at the end of
    // the wait. Meanwhile the window shows the page's background, nothing else.
    const RootChoice choice = RootChoice::elegir(RootView::inputsOf(*m_context));
    if (choice.kind == RootKind::connecting && !plazoVencido && !m_enlaceFallo
        && m_opciones.esperaEnlace.count() > 0) {
        if (!m_plazo) {
            m_plazo = new QTimer(m_espera);
            m_plazo->setSingleShot(true);
            connect(m_plazo, &QTimer::timeout, this, [this]() { paso("vistas", [this]() { quizaMostrar(true); }); });
            m_plazo->start(m_opciones.esperaEnlace);
        }
        return;
    }
    delete m_espera.data();
    mostrarVistas();
    if (m_failed)
        return;
    m_started = true;
    logDebug(QStringLiteral("tavik: arranque listo"));
    Q_EMIT arrancado();
}

TavikServicios Arranque::armar(Preferences &prefs)
{
    TavikServicios s;
    // 1. The workspace folder, its index and search; init() runs on without being awaited.
    m_busqueda = crearNameSearch(m_procesos.get());
    m_apps = crearAppLauncher(m_procesos.get());
    m_workspace = std::make_unique<WorkspaceService>(&prefs, CanalWorkspace(m_hostContext.registry), m_busqueda.get());
    s.workspace = m_workspace.get();
    s.workspace->init();
    // 2. The robot id.
    const QString robotId = prefs.string(kRobotDeviceId, QString());
    // 3.
    m_panel = std::make_unique<PanelController>();
    m_panel->setWindowManager(m_hostContext.windowManager);
    s.panel = m_panel.get();
    // 4. PcOrganizer, with its panel callbacks; owned by this object.
    {
        auto *organizer = new PcOrganizer(s.workspace, this);
        QPointer<PanelController> panelOrden(s.panel);
        organizer->mostrarOrden = [panelOrden]() {
            if (panelOrden)
                panelOrden->mostrarOrden();
        };
        organizer->pedirPermiso = [panelOrden]() {
            if (panelOrden)
                panelOrden->pedirPermiso();
        };
        s.organizer = organizer;
    }
    // 5. The web-mail helper (system mail until the owner picks another) and the Mail helper.
    m_correoWeb = std::make_unique<CorreoWeb>(&prefs, m_urls.get());
    s.correoWeb = m_correoWeb.get();
    s.correoWeb->init();
    m_mail = std::make_unique<MailServiceCanal>(m_hostContext.registry);
    // 6. The orders, with the workspace, the organiser and the web-mail helper once they exist.
    m_actions = std::make_unique<PcActions>(m_procesos.get());
    m_actions->teclasFuncionan = false;
    if (s.organizer)
        instalarOrdenOrdenar(*m_actions, *s.organizer);
    QPointer<PanelController> panel(s.panel);
    QPointer<engine::WindowManager> ventana(m_hostContext.windowManager);
    m_actions->mostrarResultados = [panel](const QList<WsFile> &lista, const QString &consulta) {
        if (panel)
            panel->mostrarResultados(lista, consulta);
    };
    m_actions->abrirPantalla = [panel, ventana](const QString &pantalla, const Json &args, PcActions::Hecho hecho) {
        // Answered first: the screen opens on a later turn, after the answer has gone out, so
        // that neither this order nor the ones behind it wait for a section to be built.
        if (hecho)
            hecho();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, ventana, pantalla, args]() {
                guarded([&]() {
                    if (panel)
                        panel->cerrar();
                    DesktopNav::instancia().abrir(pantalla, args);
                    PanelController::sonar();
                    if (ventana) {
                        ventana->show();
                        ventana->focus();
                    }
                });
            },
            Qt::QueuedConnection);
    };
    m_actions->elegirBorrar = [panel](const QString &titulo, const Json &opciones, PcActions::Hecho hecho) {
        QList<OpcionBorrar> lista;
        if (opciones.is_array()) {
            lista.reserve(qsizetype(opciones.size()));
            for (const Json &item : opciones)
                lista.append(OpcionBorrar::fromJson(item));
        }
        if (panel)
            panel->mostrarBorrar(titulo, lista);
        if (hecho)
            hecho();
    };
    // Nothing is ever confirmed: the answer is no, at once, without asking.
    m_actions->confirmar = [](const QString &, std::function<void(bool)> respuesta) {
        if (respuesta)
            respuesta(false);
    };
    // The order families plug into the dispatcher.
    instalarOrdenesBuscar(*m_actions, *s.workspace, m_urls.get(), m_apps.get());
    m_equipo = crearControlEquipo(*m_actions, *m_procesos);
    instalarOrdenesMusica(*m_actions, CanalWorkspace(m_hostContext.registry), *m_equipo);
    instalarOrdenesSistema(*m_actions, *m_equipo);
    instalarOrdenesCorreo(*m_actions, *m_mail, *s.correoWeb);
    // 7.
    m_link = std::make_unique<PcLinkService>(m_actions.get(), m_http.get(), CanalWorkspace(m_hostContext.registry),
                                             m_opciones.link);
    s.link = m_link.get();
    if (qEnvironmentVariableIsSet("TAVIK_REPORT_LINK_OPEN")) {
        connect(m_link.get(), &PcLinkService::conectadoChanged, this, [this](bool conectado) {
            if (!conectado || m_enlaceAbierto)
                return;
            m_enlaceAbierto = true;
            std::fprintf(stderr, "tavik: link open\n");
            std::fflush(stderr);
        });
    }
    // 8. Listens to the link's status; nothing connects yet.
    m_device = std::make_unique<ServerTavikDevice>(robotId, *m_link);
    s.device = m_device.get();

    m_context->panel = s.panel;
    m_context->actions = m_actions.get();
    m_context->link = s.link;
    m_context->device = s.device;
    m_context->workspace = s.workspace;
    m_context->organizer = s.organizer;
    m_context->correoWeb = s.correoWeb;
    m_context->mail = m_mail.get();
    return s;
}

void Arranque::crearControlador()
{
    // The services handed down to every screen.
    m_controller = std::make_unique<TavikController>(m_servicios.device, m_http.get(), m_prefs.get(), m_vinculo.get());
    m_context->controller = m_controller.get();
    // The phone applications allowed to notify: held by the controller, read by its screen.
    m_notificaciones = std::make_unique<NotificationService>(m_http.get(), m_prefs.get());
    m_controller->setNotificationService(m_notificaciones.get());
    m_context->notifications = m_notificaciones.get();
    // One image generator for the run, so its availability answer is kept.
    m_imagen = std::make_unique<ImageGenService>(*m_http);
    m_context->imagen = m_imagen.get();
    m_musica = std::make_unique<MusicaService>(m_prefs.get(), m_urls.get());
    m_context->musica = m_musica.get();
    m_musica->init();
    m_permisos = std::make_unique<PermisosService>(m_prefs.get(), CanalWorkspace(m_hostContext.registry), nullptr);
    m_context->permisos = m_permisos.get();
    // Its stored answer is read now, so the first screen never is a permissions screen that
    // the stored answer would take back at once.
    guarded([permisos = m_permisos.get()]() { permisos->init(); });

    // The gate: the two foreground checks, for as long as the root view lives.
    QPointer<TavikController> controller(m_controller.get());
    const auto deviceId = [controller]() { return controller ? controller->deviceId() : QString(); };
    auto *musicaPendiente = new MusicaPendiente(*m_musica, *m_http, deviceId, m_opciones.chequeos, this);
    m_musicaPendiente = musicaPendiente;
    QPointer<QWidget> host(m_host);
    auto *correoPopup = new CorreoPopup(*m_http, [host]() -> QWidget * { return host.data(); },
                                        CorreoPopupDialog::presentador(m_urls.get()), deviceId, m_opciones.chequeos, this);
    m_correoPopup = correoPopup;
    musicaPendiente->iniciar(*m_context);
    correoPopup->iniciar(*m_context);
}

void Arranque::mostrarVistas()
{
    auto *root = new RootView(*m_context, m_opciones.pantallas, m_host);
    root->setFadeMs(m_opciones.fadeMs);
    m_root = root;
    m_stack->addWidget(root);
    m_stack->setCurrentWidget(root);
    m_host->show();
}

void Arranque::fallar(const QString &error, const QString &traza)
{
    m_failed = true;
    qWarning().noquote() << QStringLiteral("Startup error: ") + error;
    qWarning().noquote() << traza;
    // The error screen becomes the whole content.
    if (m_musicaPendiente)
        m_musicaPendiente->terminar();
    if (m_correoPopup)
        m_correoPopup->terminar();
    delete m_musicaPendiente.data();
    delete m_correoPopup.data();
    if (m_root) {
        m_root->hide();
        m_root->deleteLater();
    }
    if (!m_host)
        return;
    delete m_espera.data();
    auto *screen = new StartupErrorScreen(error, traza, m_host);
    m_errorScreen = screen;
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    m_host->show();
    Q_EMIT fallo(error);
}

void Arranque::senalActiva()
{
    if (m_activaPendiente)
        return;
    m_activaPendiente = true;
    QTimer::singleShot(0, this, [this]() {
        m_activaPendiente = false;
        if (m_context)
            Q_EMIT m_context->appBecameActive();
    });
}

bool Arranque::eventFilter(QObject *watched, QEvent *event)
{
    // The first frame is the window's first repaint with the page shown. The page itself gets no
    // paint event when its screen covers it whole, so the window's update request is watched;
    // the line goes out once that repaint is done.
    if (!m_primerFrame && m_host && watched == m_host->window() && event->type() == QEvent::UpdateRequest
        && m_host->isVisible()) {
        m_primerFrame = true;
        // The fonts the first screens do not draw with.
        QTimer::singleShot(0, this, []() { loadBundledFonts(); });
        if (qEnvironmentVariableIsSet("TAVIK_REPORT_FIRST_FRAME")) {
            // The screen the first frame shows: "(shell)", "(connecting)", "(error)", ...
            const QString what = m_root && m_root->current() ? RootChoice::nombre(m_root->choice().kind)
                                                             : QStringLiteral("error");
            QMetaObject::invokeMethod(
                this,
                [what]() {
                    std::fprintf(stderr, "tavik: first frame (%s)\n", qPrintable(what));
                    std::fflush(stderr);
                },
                Qt::QueuedConnection);
        }
    }
    if (m_host && watched == m_host->window()
        && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
        senalActiva();
    return QObject::eventFilter(watched, event);
}

}  // namespace tavik

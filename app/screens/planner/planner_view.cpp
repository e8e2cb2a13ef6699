#include "screens/planner/planner_view.h"

#include "app_context.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/planner/planner_agenda_preview.h"
#include "screens/planner/planner_bar.h"
#include "screens/planner/planner_box.h"
#include "screens/planner/planner_layout.h"
#include "screens/planner/planner_legend.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_stat.h"
#include "screens/planner/planner_tabs.h"
#include "screens/planner/planner_time_line.h"
#include "services/controller/tavik_controller.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/desktop_nav.h"
#include "utils/json.h"
#include "utils/unhandled.h"
#include "widgets/divider.h"
#include "widgets/gold_button.h"
#include "widgets/icon_view.h"
#include "widgets/on_screen_watch.h"
#include "widgets/styled_label.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

namespace {

const QList<CalendarEvent> kSinEventos;
const QList<Reminder> kSinRecordatorios;

// Merged dates kept between rebuilds, at most about: a month grid and an agenda's fortnight.
constexpr qsizetype kDiasGuardados = 64;

// Takes every item out of a layout without deleting the widgets, then deletes the layout.
void soltarLayout(QWidget *owner)
{
    QLayout *old = owner->layout();
    if (!old)
        return;
    while (QLayoutItem *item = old->takeAt(0))
        delete item;
    delete old;
}

}  // namespace

PlannerView::PlannerView(AppContext &context, QWidget *parent, PlannerTiming timing)
    : QWidget(parent),
      _ctx(context),
      _controller(context.controller),
      _nav(context.nav ? context.nav : &DesktopNav::instancia())
{
    setObjectName(QStringLiteral("plannerView"));
    setAccessibleName(QStringLiteral("Planner"));
    _ahora = _leerAhora();
    _estado.fecha = _ahora.date();

    // Header: title, subtitle and tabs on the left; "Crear" on the right.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kPageMargin, 24, kPageMargin, 0);
    headerRow->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    auto *title = new StyledLabel(QStringLiteral("Planner"), TextRole::PageTitle, header);
    auto *subtitle = new StyledLabel(QStringLiteral("Organiza tu tiempo, tareas y rutinas con Tavik."),
                                     TextRole::PageSubtitle, header);
    subtitle->setWrap(true);
    left->addWidget(title);
    left->addSpacing(3);
    left->addWidget(subtitle);
    left->addSpacing(16);
    _pestanas = new PlannerTabs(header);
    // Aligned: the tabs' maximum width must not centre the header's column.
    left->addWidget(_pestanas, 0, Qt::AlignLeft);
    headerRow->addLayout(left, 1);
    _crear = new GoldButton(QStringLiteral("Crear"), [this] { crear(); }, header);
    _crear->setObjectName(QStringLiteral("plannerCrear"));
    _crear->setIconName(QStringLiteral("add"));
    _crear->setAccessibleName(QStringLiteral("Crear"));
    _crear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headerRow->addWidget(_crear, 0, Qt::AlignTop);
    connect(_pestanas, &PlannerTabs::elegida, this, [this](bool agenda) { setEnAgenda(agenda); });

    // The planner box: bar, divider, legend, divider, then the time line or the month.
    _caja = new PlannerBox({}, this);
    _caja->setObjectName(QStringLiteral("plannerCaja"));
    _barra = new PlannerBar(_caja);
    _caja->body()->addWidget(_barra);
    _caja->body()->addWidget(new Divider(1, _caja));
    _leyenda = new PlannerLegend(_caja);
    _caja->body()->addWidget(_leyenda);
    _caja->body()->addWidget(new Divider(1, _caja));
    _vistaHost = new QVBoxLayout;
    _vistaHost->setContentsMargins(0, 0, 0, 0);
    _caja->body()->addLayout(_vistaHost, 1);
    connect(_barra, &PlannerBar::vistaElegida, this, [this](Vista v) { setVista(v); });
    connect(_barra, &PlannerBar::moverPedido, this, [this](int n) { mover(n); });
    connect(_barra, &PlannerBar::hoyPedido, this, [this] { irAHoy(); });

    // The agenda tab's places.
    _agendaHost = new QWidget(this);
    _agendaHost->setObjectName(QStringLiteral("plannerAgendaHost"));
    auto *agendaLayout = new QVBoxLayout(_agendaHost);
    agendaLayout->setContentsMargins(0, 0, 0, 0);
    _agendaPreview = new PlannerAgendaPreview(_agendaHost);
    agendaLayout->addWidget(_agendaPreview);
    _agendaActual = _agendaPreview;
    _filtrosHost = new QWidget(this);
    _filtrosHost->setObjectName(QStringLiteral("plannerFiltrosHost"));
    auto *filtrosLayout = new QVBoxLayout(_filtrosHost);
    filtrosLayout->setContentsMargins(0, 0, 0, 0);

    // The side column: three figures, then its lists.
    _lateral = new QWidget(this);
    _lateral->setObjectName(QStringLiteral("plannerLateral"));
    auto *lateral = new QVBoxLayout(_lateral);
    lateral->setContentsMargins(0, 0, 0, 0);
    lateral->setSpacing(0);
    auto *statsRow = new QHBoxLayout;
    statsRow->setSpacing(12);
    _stats << new PlannerStat(QStringLiteral("calendar_month"), PlannerItems::kColorEvento, QStringLiteral("Eventos hoy"), _lateral)
           << new PlannerStat(QStringLiteral("check_box"), PlannerItems::kColorTarea, QStringLiteral("Pendientes"), _lateral)
           << new PlannerStat(QStringLiteral("repeat"), PlannerItems::kColorRutina, QStringLiteral("Rutinas"), _lateral);
    for (auto *s : std::as_const(_stats))
        statsRow->addWidget(s, 1);
    lateral->addLayout(statsRow);
    lateral->addSpacing(16);
    _lateralResto = new QVBoxLayout;
    _lateralResto->setContentsMargins(0, 0, 0, 0);
    _lateralResto->addStretch(1);  // until the column's lists are set
    lateral->addLayout(_lateralResto, 1);

    // The body scrolls only when it stacks its parts (narrow): then the page is its one scroll
    // area; side by side, the body fits the page and each part scrolls what it holds. The page
    // takes no Tab stop of its own: the focus moving through its controls scrolls them in.
    _zona = new QWidget(this);
    _zona->setObjectName(QStringLiteral("plannerZona"));
    auto *zona = new QVBoxLayout(_zona);
    zona->setContentsMargins(0, 0, 0, 0);
    zona->setSpacing(0);
    _cuerpo = new QScrollArea(_zona);
    _cuerpo->setObjectName(QStringLiteral("plannerCuerpo"));
    _cuerpo->setFocusPolicy(Qt::NoFocus);
    zona->addWidget(_cuerpo);
    _cuerpo->setFrameShape(QFrame::NoFrame);
    _cuerpo->setWidgetResizable(true);
    _cuerpo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cuerpo->setAutoFillBackground(false);
    _cuerpo->viewport()->setAutoFillBackground(false);
    _contenido = new QWidget;
    _contenido->setAutoFillBackground(false);
    _cuerpo->setWidget(_contenido);
    _caja->setParent(_contenido);
    _agendaHost->setParent(_contenido);
    _filtrosHost->setParent(_contenido);
    _lateral->setParent(_contenido);
    _zona->installEventFilter(this);
    // The page's first scroll to the hour holds while the parts above the grid change height
    // (the day's data coming in); any other move of the page lets it go.
    QScrollBar *pagina = _cuerpo->verticalScrollBar();
    connect(pagina, &QScrollBar::rangeChanged, this, [this] { _anclarPagina(); });
    connect(pagina, &QScrollBar::valueChanged, this, [this](int value) {
        if (_anclada && value != _valorAnclado)
            _anclada = false;
    });

    // The failed first read, in place of the body.
    _fallo = new QWidget(this);
    _fallo->setObjectName(QStringLiteral("plannerFallo"));
    auto *fallo = new QVBoxLayout(_fallo);
    fallo->setContentsMargins(32, 48, 32, 48);
    fallo->setSpacing(8);
    fallo->addStretch(1);
    fallo->addWidget(new IconView(QStringLiteral("error_outline"), 34, tavik::color(ColorRole::TextPrimary, 0.08), _fallo), 0,
                     Qt::AlignHCenter);
    auto *falloTitulo = new StyledLabel(QStringLiteral("No se pudo leer la agenda."),
                                        textStyle(TextRole::BodyMedium).withColor(tavik::color(ColorRole::TextPrimary, 0.72)), _fallo);
    falloTitulo->setAlignment(Qt::AlignCenter);
    falloTitulo->setWrap(true);
    auto *falloPista = new StyledLabel(QStringLiteral("Revisa la conexión y dale a Actualizar."),
                                       textStyle(TextRole::BodySmall).withSize(12.5).withColor(tavik::color(ColorRole::TextMuted)), _fallo);
    falloPista->setAlignment(Qt::AlignCenter);
    falloPista->setWrap(true);
    fallo->addWidget(falloTitulo);
    fallo->addWidget(falloPista);
    fallo->addSpacing(8);
    _actualizar = new GhostButton(QStringLiteral("refresh"), QStringLiteral("Actualizar"), _fallo);
    _actualizar->setObjectName(QStringLiteral("plannerActualizar"));
    fallo->addWidget(_actualizar, 0, Qt::AlignHCenter);
    fallo->addStretch(2);
    _fallo->hide();
    connect(_actualizar, &QAbstractButton::clicked, this, [this] { refrescar(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addSpacing(24);
    column->addWidget(_zona, 1);
    column->addWidget(_fallo, 1);

    if (_controller)
        coalesce(_controller, &TavikController::changed, this, [this] { _alCambiarControlador(); });

    // 1. A request made before the planner existed takes effect at once.
    _irAlPedido();
    // 2. Later requests, while the view exists.
    connect(_nav, &DesktopNav::tickChanged, this, [this] { _pedidoDeAfuera(); });
    // 3. The first refresh, after the first frame and only while the view still exists.
    QTimer::singleShot(0, this, [this] { refrescar(); });
    // 4. The refresh tick, while the view is on screen. Back on screen after a tick was missed,
    //    the view catches up with the time at once (the lists come with the foreground refresh).
    _reloj.setInterval(int(timing.reloj.count()));
    connect(&_reloj, &QTimer::timeout, this, [this] { alReloj(); });
    _desdeReloj.start();
    new OnScreenWatch(this, [this](bool enPantalla) {
        if (!enPantalla) {
            _reloj.stop();
            return;
        }
        _reloj.start();
        if (_desdeReloj.elapsed() >= _reloj.interval()) {
            _desdeReloj.restart();
            _reconstruir();
        }
    });
    // 5. Back in the foreground: the three lists again.
    connect(&_ctx, &AppContext::appBecameActive, this, [this] { refrescar(); });

    _reconstruir();
    _disponer();
}

PlannerView::~PlannerView()
{
    _reloj.stop();
}

QDateTime PlannerView::_leerAhora() const
{
    return (_ctx.clock ? _ctx.clock->now() : Clock::current().now()).toLocalTime();
}

QString PlannerView::titulo() const
{
    return PlannerPeriods::titulo(_estado.vista, _estado.fecha);
}

QList<QDate> PlannerView::diasVisibles() const
{
    return PlannerPeriods::diasVisibles(_estado.vista, _estado.fecha);
}

QList<PItem> PlannerView::itemsDe(const QDate &fecha) const
{
    return PlannerItems::itemsDelDia(fecha, _controller ? _controller->gcalEvents() : kSinEventos,
                                     _controller ? _controller->reminders() : kSinRecordatorios);
}

// --- the items of the dates in sight -------------------------------------------------------------

PlannerView::Fuente PlannerView::_fuenteActual() const
{
    Fuente f;
    if (_controller) {
        f.eventos = _controller->gcalEvents();
        f.recordatorios = _controller->reminders();
    }
    f.zona = ZonaLocal::actual();
    f.desfase = _ahora.offsetFromUtc();
    return f;
}

QList<QDate> PlannerView::_fechasEnVista() const
{
    QList<QDate> fechas;
    if (_estado.enAgenda) {
        for (int j = 0; j < PlannerPeriods::kDiasAgenda; ++j)
            fechas << _estado.fecha.addDays(j);
    } else if (_estado.vista == Vista::mes) {
        fechas = PlannerLayout::celdas(_estado.fecha);
    } else {
        fechas = diasVisibles();
    }
    if (!fechas.contains(_ahora.date()))
        fechas << _ahora.date();
    return fechas;
}

void PlannerView::_prepararDias(const QList<QDate> &fechas)
{
    const Fuente fuente = _fuenteActual();
    if (fuente != _fuente) {
        // One job at a time: the lists that came meanwhile go to the next one.
        if (!_preparando)
            _lanzarIndice(fuente, fechas);
        // Until it has answered, the dates merged before stay as they were.
        if (fuente != _fuente)
            return;
    }
    // Months looked at once and left are not kept for ever.
    if (_delDia.size() > kDiasGuardados)
        _delDia.clear();
    for (const QDate &d : fechas) {
        if (_delDia.contains(d) || !_indice)
            continue;
        _delDia.insert(d, _indice->itemsDelDia(d));
        ++_diasMezclados;
    }
}

void PlannerView::_lanzarIndice(const Fuente &fuente, const QList<QDate> &fechas)
{
    _preparando = true;
    QPointer<PlannerView> self(this);
    QThread *const hilo = QThread::currentThread();
    auto trabajo = [self, hilo, fuente, fechas]() {
        auto mezcla = std::make_shared<Mezcla>();
        QString error;
        try {
            auto indice = std::make_shared<PlannerIndice>(fuente.eventos, fuente.recordatorios);
            for (const QDate &d : fechas)
                mezcla->dias.insert(d, indice->itemsDelDia(d));
            mezcla->indice = std::move(indice);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        mezcla->fuente = fuente;
        // Back on the view's thread; a failed job leaves the lists without items until they change.
        auto entregar = [self, mezcla, error]() {
            if (!error.isEmpty())
                reportUnhandled(QStringLiteral("planner index: ") + error);
            if (self)
                self->_recibir(std::move(*mezcla));
        };
        if (QThread::currentThread() == hilo)
            entregar();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(entregar), Qt::QueuedConnection);
    };
    if (_controller)
        _controller->lanzarLectura(std::move(trabajo));
    else
        trabajo();
}

void PlannerView::_recibir(Mezcla mezcla)
{
    _preparando = false;
    _diasMezclados += int(mezcla.dias.size());
    // What it replaces (tens of thousands of items with large lists) is freed where the job ran.
    auto viejo = std::make_shared<Mezcla>(Mezcla{std::move(_fuente), std::move(_indice), std::move(_delDia)});
    _fuente = std::move(mezcla.fuente);
    _indice = mezcla.indice ? std::move(mezcla.indice) : std::make_shared<const PlannerIndice>();
    _delDia = std::move(mezcla.dias);
    if (_controller)
        _controller->lanzarLectura([viejo = std::move(viejo)]() mutable { viejo.reset(); });
    // Answered on a later turn: the view shows what came (and asks for what is missing now).
    if (!_reconstruyendo)
        _reconstruir();
}

const QList<PItem> &PlannerView::_itemsDelDia(const QDate &fecha) const
{
    static const QList<PItem> kNinguno;
    const auto it = _delDia.constFind(fecha);
    return it != _delDia.cend() ? *it : kNinguno;
}

// --- requests and refreshes --------------------------------------------------------------------

void PlannerView::_irAlPedido()
{
    if (!_nav->fecha())
        return;
    PlannerPeriods::irAlPedido(_estado, _nav->tomarFecha(), _nav->vista());
}

void PlannerView::_pedidoDeAfuera()
{
    if (!_nav->fecha())
        return;
    _irAlPedido();
    _reconstruir();
}

void PlannerView::refrescar()
{
    if (!_controller)
        return;
    auto respuesta = [this] {
        ++_respuestas;
        _verFallo();
    };
    _controller->fetchGCalEvents(this, respuesta);
    _controller->fetchReminders(this, respuesta);
    _controller->fetchRecos(this);
    _verFallo();
}

void PlannerView::alReloj()
{
    _desdeReloj.restart();
    ++_vueltas;
    if (_controller) {
        auto respuesta = [this] {
            ++_respuestas;
            _verFallo();
        };
        _controller->fetchReminders(this, respuesta);
        if (_vueltas % 5 == 0) {
            _controller->fetchGCalEvents(this, respuesta);
            _controller->fetchRecos(this);
        }
    }
    _reconstruir();
}

// --- actions -----------------------------------------------------------------------------------

void PlannerView::setVista(Vista vista)
{
    _estado.vista = vista;
    _reconstruir();
}

void PlannerView::setEnAgenda(bool agenda)
{
    const bool otra = agenda != _estado.enAgenda;
    _estado.enAgenda = agenda;
    _reconstruir();
    // Another tab is another page: it starts at its top.
    if (otra)
        _cuerpo->verticalScrollBar()->setValue(0);
}

void PlannerView::mover(int n)
{
    _estado.fecha = PlannerPeriods::mover(_estado, n);
    _reconstruir();
}

void PlannerView::irAHoy()
{
    _estado.fecha = _leerAhora().date();
    _reconstruir();
}

void PlannerView::abrirDia(const QDate &fecha)
{
    _estado.fecha = fecha;
    _estado.vista = Vista::dia;
    _reconstruir();
}

void PlannerView::setFiltro(const QString &filtro)
{
    _estado.filtro = filtro;
    _reconstruir();
}

void PlannerView::setVerCompletados(bool ver)
{
    _estado.verCompletados = ver;
    _reconstruir();
}

void PlannerView::setCalendarioVisible(const QString &etiqueta, bool visible)
{
    if (visible)
        _estado.ocultos.remove(etiqueta);
    else
        _estado.ocultos.insert(etiqueta);
    _reconstruir();
}

void PlannerView::crear()
{
    if (!_abrirEditor)
        return;
    QPointer<PlannerView> self(this);
    _abrirEditor(*this, [self](bool guardado) {
        if (!guardado || !self || !self->_controller)
            return;
        self->_controller->fetchReminders(self);
        self->_controller->fetchRecos(self);
    });
}

// --- places ------------------------------------------------------------------------------------

void PlannerView::setAgendaWidget(QWidget *widget)
{
    if (!widget || widget == _agendaActual)
        return;
    if (_agendaActual) {
        _agendaActual->hide();
        _agendaActual->deleteLater();
    }
    _agendaPreview = nullptr;
    _agendaActual = widget;
    _agendaHost->layout()->addWidget(widget);
    _reconstruir();
}

void PlannerView::setFiltrosWidget(QWidget *widget)
{
    if (!widget || widget == _filtrosActual)
        return;
    if (_filtrosActual) {
        _filtrosActual->hide();
        _filtrosActual->deleteLater();
    }
    _filtrosActual = widget;
    _filtrosHost->layout()->addWidget(widget);
    _disposicion = Disposicion::ninguna;
    _disponer();
}

void PlannerView::setLateralWidget(QWidget *widget)
{
    if (!widget)
        return;
    while (QLayoutItem *item = _lateralResto->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _lateralResto->addWidget(widget);
}

// --- rebuild and arrangement -------------------------------------------------------------------

void PlannerView::_alCambiarControlador()
{
    // The controller also notifies for the robot's status and its loading flags: only a change
    // of the lists the planner shows rebuilds it (a fetch that brings the same lists does not).
    _verFallo();
    if (_controller && _controller->gcalEvents() == _eventosVistos && _controller->reminders() == _recordatoriosVistos
        && _controller->recos() == _recosVistos)
        return;
    _reconstruir();
}

void PlannerView::_verFallo()
{
    if (!_controller)
        return;
    const bool cargando = _controller->loadingReminders() || _controller->loadingGcal();
    const bool error = _controller->remindersErr() || _controller->gcalErr();
    // Data once shown stays on screen, whatever a later fetch answers.
    if (!_controller->reminders().isEmpty() || !_controller->gcalEvents().isEmpty()
        || (_respuestas > 0 && !cargando && !error))
        _conDatos = true;
    // Shown once the fetches have answered (not while one still may bring data), and kept
    // while "Actualizar" tries again.
    const bool fallo = !_conDatos && error && (!cargando || !_fallo->isHidden());
    _actualizar->setEnabled(!cargando);
    if (fallo == !_fallo->isHidden())
        return;
    _fallo->setVisible(fallo);
    _zona->setVisible(!fallo);
}

void PlannerView::_reconstruir()
{
    _ahora = _leerAhora();
    const QScopedValueRollback<bool> enCurso(_reconstruyendo, true);
    if (_controller) {
        _eventosVistos = _controller->gcalEvents();
        _recordatoriosVistos = _controller->reminders();
        _recosVistos = _controller->recos();
    }
    _prepararDias(_fechasEnVista());
    _pestanas->setAgenda(_estado.enAgenda);

    if (!_estado.enAgenda) {
        _barra->mostrar(_estado.vista, titulo());
        const QList<QDate> dias = diasVisibles();
        QList<QList<PItem>> porDia;
        porDia.reserve(dias.size());
        for (const QDate &d : dias)
            porDia << _itemsDelDia(d);
        _leyenda->setEntradas(PlannerPeriods::leyendaPorDia(porDia));
        if (_estado.vista == Vista::mes) {
            if (_linea) {
                _linea->hide();
                _linea->deleteLater();
                _linea = nullptr;
            }
            if (!_mes) {
                _mes = new PlannerMonth(_caja);
                connect(_mes, &PlannerMonth::diaElegido, this, [this](const QDate &d) { abrirDia(d); });
                _vistaHost->addWidget(_mes);
            }
            QList<QList<PItem>> celdas;
            for (const QDate &d : PlannerLayout::celdas(_estado.fecha))
                celdas << _itemsDelDia(d);
            _mes->setDatos(_estado.fecha, celdas, _ahora);
            _mes->show();
        } else {
            if (_mes) {
                _mes->hide();
                _mes->deleteLater();
                _mes = nullptr;
            }
            if (!_linea) {
                _linea = new PlannerTimeLine(_caja);
                _vistaHost->addWidget(_linea);
                // Stacked, the grid stands whole in the page: its first scroll is the page's.
                connect(_linea, &PlannerTimeLine::desplazarPagina, this, [this](int y) {
                    _anclaY = y;
                    _anclada = true;
                    _anclarPagina();
                });
            }
            _linea->setDatos(dias, porDia, _ahora);
            _linea->show();
        }
        _agenda = AgendaDatos();
    } else {
        // The time line's scroll position lives only as long as it is shown.
        if (_linea) {
            _linea->hide();
            _linea->deleteLater();
            _linea = nullptr;
        }
        _agenda = PlannerPeriods::agenda(_estado, _ahora, _controller ? _controller->gcalEvents() : kSinEventos,
                                         [this](const QDate &d) { return _itemsDelDia(d); });
        if (_agendaPreview)
            _agendaPreview->setItems(_agenda.lista);
    }

    _figuras = PlannerPeriods::figuras(_itemsDelDia(_ahora.date()), _controller ? _controller->reminders() : kSinRecordatorios);
    _stats[0]->setCuenta(_figuras.eventosHoy);
    _stats[1]->setCuenta(_figuras.pendientes);
    _stats[2]->setCuenta(_figuras.rutinas);
    _recos = PlannerPeriods::recosVigentes(_controller ? _controller->recos() : QList<Json>(), _ahora);

    _disponer();
    Q_EMIT reconstruido();
}

bool PlannerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _zona && event->type() == QEvent::Resize)
        _disponer();
    return QWidget::eventFilter(watched, event);
}

void PlannerView::_disponer()
{
    constexpr int kPadX = kPageMargin;
    constexpr int kGap = 24;
    // The width given to the body, whether its scroll bar shows or not.
    const int ancho = _zona->width() - 2 * kPadX;
    Disposicion d;
    if (!_estado.enAgenda)
        d = ancho >= kAnchoPlanner ? Disposicion::plannerFila : Disposicion::plannerLista;
    else
        d = ancho >= kAnchoAgenda ? Disposicion::agendaFila : Disposicion::agendaLista;
    if (d == _disposicion) {
        _desplazarPartes();
        return;
    }
    _disposicion = d;
    _apilado = d == Disposicion::plannerLista || d == Disposicion::agendaLista;

    soltarLayout(_contenido);
    const bool agenda = d == Disposicion::agendaFila || d == Disposicion::agendaLista;
    _caja->setVisible(!agenda);
    _agendaHost->setVisible(agenda);
    _filtrosHost->setVisible(d == Disposicion::agendaFila && _filtrosActual);
    for (QWidget *w : {static_cast<QWidget *>(_caja), _agendaHost, _filtrosHost, _lateral}) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    QBoxLayout *layout;
    if (_apilado) {
        layout = new QVBoxLayout(_contenido);
        // At least as high as a part of a stacked body is; higher when it holds more, which
        // shows whole (the page scrolls it).
        QWidget *main = agenda ? _agendaHost : static_cast<QWidget *>(_caja);
        main->setMinimumHeight(kAltoCajaApilada);
        _lateral->setMinimumHeight(kAltoLateralApilado);
        layout->addWidget(main);
        layout->addSpacing(kGap);
        layout->addWidget(_lateral);
        layout->addStretch(1);
        _cuerpo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        layout = new QHBoxLayout(_contenido);
        if (agenda) {
            if (_filtrosActual) {
                _filtrosHost->setFixedWidth(kAnchoFiltros);
                layout->addWidget(_filtrosHost);
                layout->addSpacing(kGap);
            }
            layout->addWidget(_agendaHost, 1);
        } else {
            layout->addWidget(_caja, 1);
        }
        layout->addSpacing(kGap);
        _lateral->setFixedWidth(kAnchoLateral);
        layout->addWidget(_lateral);
    }
    layout->setContentsMargins(kPadX, 0, kPadX, 32);
    layout->setSpacing(0);

    // The body goes into the page's scroll area when stacked, and out of it side by side.
    QPointer<QWidget> foco = QApplication::focusWidget();
    if (foco && !_contenido->isAncestorOf(foco))
        foco = nullptr;
    if (_apilado && _cuerpo->widget() != _contenido) {
        _zona->layout()->removeWidget(_contenido);
        _cuerpo->setWidget(_contenido);
        _contenido->setAutoFillBackground(false);  // setWidget() turns it on
    } else if (!_apilado && _cuerpo->widget() == _contenido) {
        _cuerpo->takeWidget();
        _zona->layout()->addWidget(_contenido);
    }
    _cuerpo->setVisible(_apilado);
    _cuerpo->verticalScrollBar()->setValue(0);
    _contenido->show();
    _desplazarPartes();
    if (foco && !foco->hasFocus() && foco->isVisible())
        foco->setFocus(Qt::OtherFocusReason);
}

void PlannerView::_anclarPagina()
{
    if (!_anclada)
        return;
    QWidget *grilla = _linea ? _linea->grilla() : nullptr;
    if (!_apilado || !grilla || _cuerpo->widget() != _contenido || !_contenido->isAncestorOf(grilla)) {
        _anclada = false;
        return;
    }
    QScrollBar *pagina = _cuerpo->verticalScrollBar();
    const int y = grilla->mapTo(_contenido, QPoint(0, _anclaY)).y();
    _valorAnclado = std::clamp(y, pagina->minimum(), pagina->maximum());
    pagina->setValue(_valorAnclado);
}

void PlannerView::_desplazarPartes()
{
    // Stacked, the parts show all they hold and the page scrolls them; side by side each part
    // scrolls its own list (a part made since, as the time line, follows at the next rebuild).
    for (QScrollArea *area : _contenido->findChildren<QScrollArea *>())
        setScrollsItself(area, !_apilado);
    // A time line first shown while stacked makes its first scroll once it scrolls itself: it
    // makes it when shown.
    if (!_apilado && _linea && _linea->isVisible() && !_linea->scrollHecho()) {
        _linea->hide();
        _linea->show();
    }
}

}  // namespace tavik

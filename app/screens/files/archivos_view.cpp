/*
 * Builds the screen's widgets once and then keeps them in step with a little state: the open
 * folder (_carpeta, empty at the root), the search scope, and the search results, whose presence
 * alone decides whether the rows are hits or a folder's contents. Navigation sets the folder, then
 * rebuilds header and rows; typing waits on a timer, searches, and rebuilds the rows only.
 * Searches are numbered with _secuencia so that a late answer is dropped. The workspace service
 * may be null, and the screen then works as an empty one.
 */
#include "screens/files/archivos_view.h"

#include "app_context.h"
#include "screens/files/archivos_boton.h"
#include "screens/files/archivos_columnas.h"
#include "screens/files/archivos_delegado.h"
#include "screens/files/archivos_fila_volver.h"
#include "screens/files/archivos_lista.h"
#include "screens/files/archivos_migas.h"
#include "screens/files/archivos_modelo.h"
#include "screens/files/archivos_segmento.h"
#include "services/workspace/workspace_service.h"
#include "theme/material_icon.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/clear_layout.h"
#include "widgets/divider.h"
#include "widgets/flow_layout.h"
#include "widgets/notice.h"
#include "widgets/soft_icon.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

namespace {

// The column headings.
class CabeceraTabla : public QWidget {
public:
    explicit CabeceraTabla(QWidget *parent) : QWidget(parent) { setFixedHeight(34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Columnas c = columnas(rect());
        p.setFont(textStyle(TextRole::LabelSmall).font());
        p.setPen(tavik::color(ColorRole::TextMuted));
        p.drawText(c.nombre, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nombre"));
        // A column with an empty rectangle gets no heading; the name and the modified date are
        // drawn without that test.
        if (!c.tipo.isEmpty())
            p.drawText(c.tipo, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tipo"));
        p.drawText(c.modificado, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Modificado"));
        if (!c.tamano.isEmpty())
            p.drawText(c.tamano, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tamaño"));
    }
};

QWidget *iconoLabel(const QString &icon, const QColor &c, int size, QWidget *parent)
{
    auto *v = new QLabel(parent);
    v->setPixmap(iconPixmap(icon, size, c, 2.0));
    v->setFixedSize(size, size);
    // Fits the pixmap to the fixed square whatever its own pixel size.
    v->setScaledContents(true);
    return v;
}

}  // namespace

ArchivosView::ArchivosView(AppContext &context, QWidget *parent)
    : QWidget(parent), _ctx(context), _ws(context.workspace)
{
    setAccessibleName(QStringLiteral("Archivos"));
    // Searches go through this function rather than straight to the service. Without a service the
    // empty answer comes from a zero timer, so it arrives after _buscar has returned, and not at
    // all if `ctx` is destroyed first.
    _buscador = [this](const QString &texto, WsScope scope, QObject *ctx, std::function<void(const QList<WsFile> &)> done) {
        if (_ws)
            _ws->buscar(texto, scope, ctx, std::move(done));
        else
            QTimer::singleShot(0, ctx, [done] { done({}); });
    };
    // Single-shot and restarted at each edit, so a search starts only after 350 ms without typing:
    // edits at 0, 200 and 400 ms give one search, at 750.
    _espera.setSingleShot(true);
    _espera.setInterval(350);
    connect(&_espera, &QTimer::timeout, this, &ArchivosView::_buscar);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kPageMargin, 24, kPageMargin, 24);
    col->setSpacing(0);

    // Header: title and trail on the left, the Finder buttons on the right.
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    _tituloLabel = new StyledLabel(QStringLiteral("Archivos"), TextRole::PageTitle, this);
    titles->addWidget(_tituloLabel);
    _trail = new QWidget(this);
    // Constructing the layout with the widget installs it there; _rebuildHeader gets it back
    // through _trail->layout().
    new MigasLayout(_trail);
    titles->addWidget(_trail);
    head->addLayout(titles, 1);
    _btnFinder = new Boton(QStringLiteral("folder_open"), QStringLiteral("Abrir en Finder"), this);
    _btnAnclar = new Boton(QStringLiteral("push_pin"), QStringLiteral("Anclar en la barra lateral"), this);
    // The pills never take more than their labels need, and where the row runs out they give
    // way (to their icons, see _ajustarEncabezado) rather than push the screen wider.
    for (Boton *b : {_btnFinder, _btnAnclar})
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    head->addWidget(_btnFinder, 0, Qt::AlignVCenter);
    head->addWidget(_btnAnclar, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(16);
    col->addWidget(new Divider(1, this));
    col->addSpacing(16);

    // Toolbar.
    auto *bar = new QWidget(this);
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    _btnNuevo = new Boton(QStringLiteral("add"), QStringLiteral("Nuevo"), bar, true);
    _btnNuevo->setChevron(true);
    _btnNuevo->setToolTip(QStringLiteral("Crear un archivo nuevo"));
    _btnTraer = new Boton(QStringLiteral("download"), QStringLiteral("Traer archivos"), bar);
    _campoCaja = new QWidget(bar);
    _campoCaja->setFixedSize(300, 38);
    _campoCaja->setObjectName(QStringLiteral("campoBusqueda"));
    // The rules select by object name, so the border and fill don't spread to the widgets inside.
    // The colours are written with their alpha, which the plain form of name() would leave out.
    _campoCaja->setStyleSheet(QStringLiteral("#campoBusqueda { background: %1; border: 1px solid %2; border-radius: 19px; }"
                                             "#campoBusqueda QLineEdit { background: transparent; border: none; padding: 0; }")
                                  .arg(tavik::color(ColorRole::FieldFill).name(QColor::HexArgb),
                                       tavik::color(ColorRole::Hairline).name(QColor::HexArgb)));
    auto *campoRow = new QHBoxLayout(_campoCaja);
    campoRow->setContentsMargins(14, 0, 12, 0);
    campoRow->setSpacing(8);
    _icoBuscar = iconoLabel(QStringLiteral("search"), tavik::color(ColorRole::TextMuted), 16, _campoCaja);
    _spinner = new Spinner(14, 2, tavik::color(ColorRole::Gold), _campoCaja);
    _spinner->setFixedSize(16, 16);
    _spinner->hide();
    _campo = new QLineEdit(_campoCaja);
    _campo->setAccessibleName(QStringLiteral("Buscar"));
    _campo->setPlaceholderText(QStringLiteral("Buscar en el workspace"));
    _campo->setClearButtonEnabled(false);
    campoRow->addWidget(_icoBuscar);
    campoRow->addWidget(_spinner);
    campoRow->addWidget(_campo, 1);
    _alcanceCaja = new QWidget(bar);
    _alcanceCaja->setObjectName(QStringLiteral("alcance"));
    _alcanceCaja->setStyleSheet(QStringLiteral("#alcance { background: %1; border: 1px solid %2; border-radius: 19px; }")
                                    .arg(tavik::color(ColorRole::FieldFill).name(QColor::HexArgb),
                                         tavik::color(ColorRole::Hairline).name(QColor::HexArgb)));
    _alcanceCaja->setAttribute(Qt::WA_StyledBackground);
    _campoCaja->setAttribute(Qt::WA_StyledBackground);
    auto *segRow = new QHBoxLayout(_alcanceCaja);
    segRow->setContentsMargins(1, 1, 1, 1);
    segRow->setSpacing(0);
    _segWorkspace = new Segmento(QStringLiteral("folder"), QStringLiteral("Workspace"), _alcanceCaja);
    _segMaquina = new Segmento(QStringLiteral("laptop"), QStringLiteral("Mi Mac"), _alcanceCaja);
    segRow->addWidget(_segWorkspace);
    segRow->addWidget(_segMaquina);
    _segWorkspace->setChecked(true);
    flow->addWidget(_btnNuevo);
    flow->addWidget(_btnTraer);
    flow->addWidget(_campoCaja);
    flow->addWidget(_alcanceCaja);
    col->addWidget(bar);
    col->addSpacing(16);

    // The card.
    auto *card = new TavikCard(nullptr, QMargins(12, 12, 12, 12), std::nullopt, this);
    QVBoxLayout *body = card->body();
    body->setSpacing(0);
    _resumen = new StyledLabel(QString(), TextRole::LabelLarge, card);
    _resumen->setContentsMargins(kPadX, 4, kPadX, 6);
    body->addWidget(_resumen);
    body->addWidget(new CabeceraTabla(card));
    body->addWidget(new Divider(1, card));
    body->addSpacing(4);
    _volver = new FilaVolver(card);
    body->addWidget(_volver);
    _cuerpo = new QStackedWidget(card);
    auto *lista = new ListaFilas(_cuerpo);
    _lista = lista;
    _modelo = new Modelo(this);
    _lista->setModel(_modelo);
    auto *delegado = new Delegado(this, _lista);
    _lista->setItemDelegate(delegado);
    // The hovered row is handed over as a path, not a number, so the highlight stays with its file
    // when a new listing moves the rows. A row out of range clears it.
    lista->onHover = [this, delegado](int row) {
        const auto &filas = _modelo->filas();
        delegado->setEncima(row >= 0 && row < filas.size() ? filas[row].path : QString());
    };
    lista->onTap = [this](int row, bool menu, QPoint global) {
        const auto &filas = _modelo->filas();
        if (row < 0 || row >= filas.size())
            return;
        // A copy, because opening a folder rebuilds the model and replaces the very list this
        // entry comes from.
        const WsFile f = filas[row];
        if (menu)
            abrirMenu(f, global);
        else
            abrirFila(f);
    };
    _vacio = new QWidget(_cuerpo);
    auto *vcol = new QVBoxLayout(_vacio);
    // One part of the spare height goes above the message and two below, so it sits higher than
    // the middle.
    vcol->addStretch(1);
    auto *soft = new SoftIcon(QStringLiteral("folder_open"), tavik::color(ColorRole::TextMuted), 54, 26, _vacio);
    _vacioIcono = soft;
    vcol->addWidget(soft, 0, Qt::AlignHCenter);
    vcol->addSpacing(14);
    _vacioTitulo = new StyledLabel(QString(), TextRole::TitleMedium, _vacio);
    _vacioTitulo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    vcol->addWidget(_vacioTitulo);
    vcol->addSpacing(6);
    _vacioTexto = new StyledLabel(QString(), TextRole::BodyMedium, _vacio);
    _vacioTexto->setWrap(true);
    _vacioTexto->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _vacioTexto->setMaximumWidth(460);
    vcol->addWidget(_vacioTexto, 0, Qt::AlignHCenter);
    vcol->addStretch(2);
    _cuerpo->addWidget(_lista);
    _cuerpo->addWidget(_vacio);
    body->addWidget(_cuerpo, 1);
    col->addWidget(card, 1);

    connect(_btnFinder, &QAbstractButton::clicked, this, &ArchivosView::abrirEnFinder);
    connect(_btnAnclar, &QAbstractButton::clicked, this, &ArchivosView::anclar);
    connect(_btnNuevo, &QAbstractButton::clicked, this,
            [this] { abrirMenuNuevo(_btnNuevo->mapToGlobal(QPoint(0, _btnNuevo->height() + 4))); });
    connect(_btnTraer, &QAbstractButton::clicked, this, &ArchivosView::traer);
    // textEdited fires for the user's typing only, so clearing the field from code doesn't pass
    // through _alEscribir.
    connect(_campo, &QLineEdit::textEdited, this, &ArchivosView::_alEscribir);
    connect(_segWorkspace, &QAbstractButton::clicked, this, [this] { setAlcance(WsScope::workspace); });
    connect(_segMaquina, &QAbstractButton::clicked, this, [this] { setAlcance(WsScope::maquina); });
    connect(_volver, &QAbstractButton::clicked, this, &ArchivosView::subir);
    if (_ws)
        connect(_ws, &WorkspaceService::cambiado, this, &ArchivosView::_rebuild);
    // The widgets all exist by now, as these three calls need. The field is still empty, so
    // setting the scope only fills in labels and tooltips and starts no search.
    setAlcance(WsScope::workspace);
    _rebuildHeader();
    _rebuild();
}

ArchivosView::~ArchivosView()
{
    _espera.stop();
}

// Both must hold: the flag the entry carries and the service's present answer for its path.
// Without a service nothing is inside.
bool ArchivosView::dentro(const WsFile &f) const
{
    return f.insideWorkspace && _ws && _ws->dentroDelRoot(f.path);
}

// The same rule as dentro(), for a whole listing: the service is asked once for a test that is
// then applied to each row. A change to one of the two belongs in the other as well, or rows and
// taps would disagree about what is inside.
std::function<bool(const WsFile &)> ArchivosView::_dentroDelListado() const
{
    if (!_ws)
        return [](const WsFile &) { return false; };
    return [varios = _ws->dentroDelRootVarios()](const WsFile &f) { return f.insideWorkspace && varios(f.path); };
}

QList<WsFile> ArchivosView::filas() const
{
    return _modelo->filas();
}

QString ArchivosView::titulo() const
{
    return _tituloLabel->text();
}

QString ArchivosView::resumen() const
{
    // isHidden tells whether the label itself was hidden, so the answer is right even while the
    // window isn't on screen, when isVisible would be false.
    return _resumen->isHidden() ? QString() : _resumen->text();
}

QString ArchivosView::textoVolver() const
{
    return _volver->isHidden() ? QString() : _volver->text();
}

bool ArchivosView::vacioVisible() const
{
    return _cuerpo->currentWidget() == _vacio;
}

QStringList ArchivosView::textosVacio() const
{
    return {_vacioTitulo->text(), _vacioTexto->text()};
}

QString ArchivosView::tooltipAlcance() const
{
    return _alcanceCaja->toolTip();
}

// The title and trail come first and the pills last, because the pills' form depends on the widths
// the new title and trail ask for.
void ArchivosView::_rebuildHeader()
{
    _tituloLabel->setText(tituloDe(_carpeta));
    const QString root = _ws ? _ws->root() : QString();
    _migas = migasDe(root, _carpeta);
    QLayout *layout = _trail->layout();
    clearLayout(layout);  // the crumb just tapped goes on the next turn
    for (int i = 0; i < _migas.size(); ++i) {
        if (i > 0)
            layout->addWidget(iconoLabel(QStringLiteral("chevron_right"), tavik::color(ColorRole::TextMuted), 14, _trail));
        // Copied into the crumb's callback: tapping it leads back here, where _migas is replaced.
        const Miga m = _migas[i];
        auto *b = new MigaBoton(m.etiqueta, m.actual, _trail);
        connect(b, &QAbstractButton::clicked, this, [this, m] { abrirCarpeta(m.destino); });
        layout->addWidget(b);
    }
    // Shown now rather than on the next turn, so that the trail's width counts below.
    for (QWidget *w : _trail->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (layout->indexOf(w) >= 0)
            w->show();
    _ajustarEncabezado();
}

void ArchivosView::_ajustarEncabezado()
{
    // The Finder pills keep their labels while the title and trail still have their room
    // beside them: all they ask, or half the row when they ask more. Narrower, the pills show
    // their icons only, which keeps the title readable and the header on one row.
    constexpr int kEspacio = 16;
    const int fila = width() - 2 * kPageMargin;
    // The two gaps are the 16 given to the header row in the constructor; the figures have to stay
    // equal for this sum to match the real row.
    const int pastillas = _btnFinder->anchoCompleto() + _btnAnclar->anchoCompleto() + 2 * kEspacio;
    const int titulos = std::max(_tituloLabel->sizeHint().width(), _trail->sizeHint().width());
    // With a row of 800, pills needing 330 and titles asking 500, the 470 left is more than the
    // cap of 400, so the labels stay. With a row of 600, the 270 left is under the cap of 300, and
    // both pills become icons.
    const bool compacto = fila - pastillas < std::min(titulos, fila / 2);
    _btnFinder->setCompacto(compacto);
    _btnAnclar->setCompacto(compacto);
}

void ArchivosView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _ajustarEncabezado();
}

// Refills the rows and all that depends on them from the present state; it starts no search. When
// the workspace changes during a search, the stored hits are therefore shown again as they were.
void ArchivosView::_rebuild()
{
    // An empty result list still counts as a search, one that found nothing; only a reset optional
    // means that the folder is shown.
    const bool busqueda = _resultados.has_value();
    // Passed on unmodified: the model recognises an unchanged listing by its shared storage, and
    // an edit here would detach the list and cost a full comparison of the rows.
    QList<WsFile> lista = busqueda ? *_resultados : (_ws ? _ws->contenidoDe(_carpeta) : QList<WsFile>());
    if (busqueda)
        _modelo->setFilas(lista);
    else
        _modelo->setListado(lista, _ws ? _ws->cambioDe(_carpeta) : std::nullopt);
    _resumen->setVisible(busqueda);
    if (busqueda)
        _resumen->setText(resumenBusqueda(lista.size(), _campo->text(), _alcance));
    // The way back is offered only below the root and outside a search.
    _volver->setVisible(!busqueda && !_carpeta.isEmpty());
    if (!_carpeta.isEmpty())
        _volver->setEtiqueta(QStringLiteral("Volver a ") + nombrePadre(_ws ? _ws->root() : QString(), _carpeta));
    // The cast relies on the constructor having stored a SoftIcon in this member.
    auto *soft = static_cast<SoftIcon *>(_vacioIcono);
    if (busqueda) {
        soft->setIconName(QStringLiteral("search_off"));
        _vacioTitulo->setText(QStringLiteral("Nada con ese nombre"));
        _vacioTexto->setText(QStringLiteral(
            "Prueba con otra palabra, o cambiá a \"Mi Mac\" para buscar fuera del workspace."));
    } else {
        soft->setIconName(QStringLiteral("folder_open"));
        _vacioTitulo->setText(QStringLiteral("Todavía no hay nada acá"));
        _vacioTexto->setText(QStringLiteral("Crea algo con \"Nuevo\" o traé archivos de otras carpetas.\n")
                             + (_ws ? _ws->root() : QString()));
    }
    _cuerpo->setCurrentWidget(lista.isEmpty() ? _vacio : static_cast<QWidget *>(_lista));
}

void ArchivosView::_setBuscando(bool on)
{
    _buscando = on;
    _spinner->setVisible(on);
    _icoBuscar->setVisible(!on);
}

// Each edit cancels the pending wait. Blank text drops the results and returns to the folder at
// once; other text shows the spinner from now on, through the wait as well as the search, while
// the rows stay as they were.
void ArchivosView::_alEscribir(const QString &text)
{
    _espera.stop();
    ++_secuencia;  // an answer still on its way is for older text: dropped
    if (text.trimmed().isEmpty()) {
        _resultados.reset();
        _setBuscando(false);
        _rebuild();
        return;
    }
    _setBuscando(true);
    _espera.start();
}

// Takes a new number and shows an answer only if that number is still the latest. If a search
// holds 5, the next edit makes it 6 and that edit's search 7; an answer to 5 arriving now is
// ignored, even if it comes after the answer to 7.
void ArchivosView::_buscar()
{
    // setAlcance calls this directly, perhaps while a wait is running; left alone, the timer would
    // run the same search again.
    _espera.stop();
    const quint64 mia = ++_secuencia;
    const QString texto = _campo->text();
    QPointer<ArchivosView> self(this);
    _buscador(texto, _alcance, this, [self, mia](const QList<WsFile> &lista) {
        if (!self || mia != self->_secuencia)
            return;
        // Stored before the rebuild, which reads the results to choose between hits and folder.
        self->_resultados = lista;
        self->_setBuscando(false);
        self->_rebuild();
    });
}

void ArchivosView::setAlcance(WsScope scope)
{
    _alcance = scope;
    // A click toggles a checkable button by itself, so both states are set here: a click on the
    // segment already chosen leaves it chosen, and exactly one is checked.
    _segWorkspace->setChecked(scope == WsScope::workspace);
    _segMaquina->setChecked(scope == WsScope::maquina);
    _campo->setPlaceholderText(scope == WsScope::workspace ? QStringLiteral("Buscar en el workspace")
                                                           : QStringLiteral("Buscar en mis carpetas"));
    const QString tip = scope == WsScope::workspace
        ? QStringLiteral("Buscando solo en ~/Tavik")
        : QStringLiteral("Buscando en tus carpetas. Lo que esté fuera del workspace, Tavik lo abre pero no lo toca.");
    _alcanceCaja->setToolTip(tip);
    _segWorkspace->setToolTip(tip);
    _segMaquina->setToolTip(tip);
    // Text already in the field is searched again in the new scope without waiting; the new number
    // makes an answer from the old scope stale.
    if (!_campo->text().trimmed().isEmpty()) {
        _setBuscando(false);
        _buscar();
    }
}

// The folder is set first because both rebuilds read it. A search in force isn't ended here, so
// its hits would stay in the rows; abrirFila clears it before calling.
void ArchivosView::abrirCarpeta(const QString &carpeta)
{
    _carpeta = carpeta;
    _rebuildHeader();
    _rebuild();
}

// Three ways out: a file goes to the open action, a folder outside the workspace to the service,
// and a folder inside is shown on this screen.
void ArchivosView::abrirFila(const WsFile &f)
{
    if (!f.isDir) {
        accion(AccionArchivo::abrir, f);
        return;
    }
    if (!dentro(f)) {
        // A folder of the owner's other folders: the index knows nothing under it, so the
        // system's file manager shows it.
        if (_ws)
            _ws->abrir(f.path, this, {});
        return;
    }
    // Ends the search before entering the folder. The timer is stopped, the number raised so that
    // an answer on its way is dropped, and the results reset; if any of these were skipped, hits
    // could still cover or replace the folder's rows.
    _espera.stop();
    ++_secuencia;
    _campo->clear();
    _resultados.reset();
    _setBuscando(false);
    abrirCarpeta(f.path);
}

void ArchivosView::subir()
{
    // "Volver" is hidden at the root, so from that button the folder is never empty here.
    abrirCarpeta(carpetaPadre(_ws ? _ws->root() : QString(), _carpeta));
}

void ArchivosView::abrirEnFinder()
{
    if (_ws)
        _ws->revelar(_ws->root(), this, {});
}

void ArchivosView::anclar()
{
    // One request at a time: a second click does nothing until the first has answered, and the
    // answer clears the flag whatever its outcome.
    if (_anclando || !_ws)
        return;
    _anclando = true;
    _btnAnclar->setBusy(true);
    _ws->anclarEnFinder(this, [this](const QString &r) {
        _anclando = false;
        _btnAnclar->setBusy(false);
        QString texto;
        // Only "ok" and "permiso" have their own text; any other answer is told as a failure, with
        // dragging the folder by hand as the way out.
        if (r == QLatin1String("ok"))
            texto = QStringLiteral("Listo. Si no lo ves en Favoritos, arrastrá la carpeta a la barra lateral.");
        else if (r == QLatin1String("permiso"))
            texto = QStringLiteral("macOS pide permiso de Accesibilidad para hacerlo solo. Mientras tanto: arrastrá la "
                                   "carpeta abierta a la barra lateral, o pulsá ⌃⌘T.");
        else
            texto = QStringLiteral("No se pudo. Arrastrá la carpeta a la barra lateral del Finder.");
        Notice::postWidth(this, texto, NoticeKind::Dark, Notice::kWidthAnclar, _avisoAnclarMs);
    });
}

void ArchivosView::aviso(const QString &text, bool error)
{
    Notice::postWidth(this, text, error ? NoticeKind::Error : NoticeKind::Dark, Notice::kWidthAviso);
}

}  // namespace tavik

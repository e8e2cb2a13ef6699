#include "screens/multimedia/desktop_multimedia_view.h"

#include "app_context.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/multimedia/multimedia_format.h"
#include "screens/multimedia/nueva_carpeta_dialog.h"
#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/chip.h"
#include "widgets/clear_layout.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/lazy_rows.h"
#include "widgets/notice.h"
#include "widgets/on_screen_watch.h"
#include "widgets/page_header.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>

namespace tavik {

namespace {

const QString kSinRobot = QStringLiteral("Empareja un Tavik para usar su biblioteca.");
const QString kVacio = QStringLiteral("Arrastra canciones o carpetas aquí");
const QString kFallo = QStringLiteral("No se pudo leer la música de la tarjeta.");

// The rows of the track list: a card with the folder line, one without it (each kind as tall as
// the others of its kind), and the 8 under every card.
constexpr int kConCarpeta = 0;
constexpr int kSinCarpeta = 1;
constexpr int kEntreFilas = 8;
// The chips: all as tall, 8 apart both ways.
constexpr int kAltoChips = 32;
constexpr int kEntreChips = 8;
constexpr int kEntreFilasChips = 8;

// One line of chips, placed by hand; as wide as its chips ask.
class LineaDeChips : public QWidget {
public:
    explicit LineaDeChips(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("multimediaLineaChips")); }
    QSize hint;
    QSize minimo;
    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return minimo; }
};

// One track's card: the note icon, the name over its folder, the state, and "Quitar". A row that
// stays through a refresh shows its track's new data in place.
class FilaPista : public TavikCard {
public:
    FilaPista(const PistaSd &pista, const std::function<void(const PistaSd &)> &quitar, QWidget *parent)
        : TavikCard(nullptr, QMargins(16, 12, 12, 12), std::nullopt, parent)
    {
        setObjectName(QStringLiteral("multimediaPista"));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new IconView(QStringLiteral("music_note"), 22, color(ColorRole::Lavender), this), 0,
                       Qt::AlignVCenter);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_nombre = new StyledLabel(
            QString(), textStyle(TextRole::BodyMedium).withSize(14).withWeight(600).withColor(color(ColorRole::TextPrimary)),
            this);
        m_nombre->setObjectName(QStringLiteral("pistaNombre"));
        m_nombre->setMinimumWidth(120);  // a long state label never hides the name
        texts->addWidget(m_nombre);
        m_carpeta = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), this);
        m_carpeta->setObjectName(QStringLiteral("pistaCarpeta"));
        texts->addWidget(m_carpeta);
        row->addLayout(texts, 1);

        m_estado = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withSize(12.5), this);
        m_estado->setObjectName(QStringLiteral("pistaEstado"));
        m_estado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_estado->setMaximumWidth(280);
        row->addWidget(m_estado, 0, Qt::AlignVCenter);

        m_quitar = new IconButton(QStringLiteral("close"), color(ColorRole::TextMuted), 28, 18, this);
        m_quitar->setObjectName(QStringLiteral("pistaBorrar"));
        m_quitar->setToolTip(QStringLiteral("Quitar"));
        // The track shown when the button is pressed, not the one the row was made for.
        QObject::connect(m_quitar, &QAbstractButton::clicked, this, [this, quitar] { quitar(m_pista); });
        row->addWidget(m_quitar, 0, Qt::AlignVCenter);
        body()->addLayout(row);
        mostrar(pista);
    }

    void set(const PistaSd &pista)
    {
        if (pista.clave == m_pista.clave && pista.mismoContenido(m_pista))
            return;
        mostrar(pista);
    }

private:
    void mostrar(const PistaSd &pista)
    {
        m_pista = pista;
        setAccessibleName(pista.nombre);
        m_nombre->setText(pista.nombre);
        m_nombre->setToolTip(pista.nombre);
        m_carpeta->setText(pista.carpeta);
        m_carpeta->setVisible(!pista.carpeta.isEmpty());
        const EtiquetaEstado e = MultimediaFormat::etiqueta(pista.estado, pista.mensaje);
        m_estado->setText(e.texto);
        m_estado->setColor(color(e.color));
        m_estado->setToolTip(e.texto);
        m_quitar->setAccessibleName(QStringLiteral("Quitar ") + pista.nombre);
    }

    PistaSd m_pista;
    StyledLabel *m_nombre;
    StyledLabel *m_carpeta;
    StyledLabel *m_estado;
    IconButton *m_quitar;
};

// The local files and folders among dropped URLs.
QStringList rutasLocales(const QMimeData *mime)
{
    QStringList out;
    if (!mime || !mime->hasUrls())
        return out;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            out << url.toLocalFile();
    return out;
}

// The frame over the view while files are dragged over it; every pointer event goes through.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("multimediaSoltar"));
        hide();
    }
    QString texto;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(color(ColorRole::Gold), 2));
        p.setBrush(color(ColorRole::Gold, 0.08));
        p.drawRoundedRect(r, ThemeMetrics::cardRadius, ThemeMetrics::cardRadius);
        const TextStyle style = textStyle(TextRole::TitleMedium).withSize(18).withWeight(600).withColor(color(ColorRole::Gold));
        p.setFont(style.font());
        p.setPen(style.color);
        p.drawText(r.adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, texto);
    }
};

}  // namespace

DesktopMultimediaView::DesktopMultimediaView(AppContext &context, QWidget *parent, const MusicaSdTiming &timing)
    : QWidget(parent), m_controller(context.controller)
{
    setAccessibleName(QStringLiteral("Multimedia"));
    setAcceptDrops(true);
    TavikHttp *http = context.http;
    if (!http)
        http = new TavikHttp(ServiceConfig::current(), this);  // no shared client in this build
    m_service = new MusicaSdService(*http, context.prefs, timing, this);
    // The SD poll feeds this list: it runs only while the list is on screen.
    m_service->pausarSondeo(true);
    new OnScreenWatch(this, [this](bool enPantalla) { m_service->pausarSondeo(!enPantalla); });

    m_scroll = transparentScrollArea(this);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPageMargin, 24, kPageMargin, 24);
    column->setSpacing(0);
    m_header = new PageHeader(QStringLiteral("Multimedia"), QStringLiteral("La música de Tavik vive en su tarjeta SD"),
                              QStringLiteral("Arrastra mp3 aquí. Tavik los baja solo y los reproduce sin internet."),
                              nullptr, 24, QMargins(0, 0, 0, 0), content);
    column->addWidget(m_header);
    column->addSpacing(16);
    m_body = new QWidget(content);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body);
    column->addStretch(1);
    m_scroll->setWidget(content);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    m_overlay = new DropOverlay(this);

    connect(m_service, &MusicaSdService::changed, this, [this] { _repintar(); });
    connect(m_service, &MusicaSdService::recortado, this,
            [this](const QStringList &carpetas) { Notice::post(this, MultimediaFormat::avisoRecorte(carpetas)); });
    if (m_controller)
        coalesce(m_controller, &TavikController::changed, this, [this] { _alCambiarEstado(); });
    m_visto = _deviceId();
    _repintar();
}

DesktopMultimediaView::~DesktopMultimediaView()
{
    delete m_medidor;
    m_service->disconnect(this);
    m_service->dispose();
}

QString DesktopMultimediaView::_deviceId() const
{
    return m_controller ? m_controller->status().deviceId : QString();
}

void DesktopMultimediaView::_alCambiarEstado()
{
    const QString id = _deviceId();
    if (id == m_visto)
        return;
    m_visto = id;
    _repintar();
}

void DesktopMultimediaView::_repintar()
{
    const QString id = _deviceId();
    if (!id.isEmpty() && id != m_service->device())
        m_service->iniciar(id);  // notifies: the page is built again from there

    // The page is updated in place: only what changed is built again, so the keyboard focus,
    // a press in progress and the scroll position stay where they are.
    if (id.isEmpty()) {
        if (m_sinRobot)
            return;
        _soltarCuerpo();
        auto *card = new TavikCard(nullptr, QMargins(20, 20, 20, 20), std::nullopt, m_body);
        card->setObjectName(QStringLiteral("multimediaSinRobot"));
        auto *text = new StyledLabel(kSinRobot, textStyle(TextRole::BodyMedium), card);
        text->setWrap(true);
        card->body()->addWidget(text);
        m_bodyLayout->addWidget(card);
        m_sinRobot = card;
        return;
    }
    if (m_sinRobot)
        _soltarCuerpo();
    if (!m_filasHost) {
        // The chips first: the keyboard reaches them before the tracks, as they are seen.
        m_chipsLista = new LazyRows(m_body);
        m_chipsLista->setObjectName(QStringLiteral("multimediaChips"));
        m_chipsLista->setEstimate(0, kAltoChips);
        // Lines of chips are short: a few screens' worth of them is plenty.
        m_chipsLista->setMargin(400);
        m_chipsLista->installEventFilter(this);
        m_chipsAncho = -1;
        m_filasHost = new QWidget(m_body);
        m_filasLayout = new QVBoxLayout(m_filasHost);
        m_filasLayout->setContentsMargins(0, 0, 0, 0);
        m_filasLayout->setSpacing(8);
        // Room the host keeps until its parent lays it out again goes under the rows.
        m_filasLayout->addStretch(1);
        m_lista = new LazyRows(m_filasHost);
        m_lista->setObjectName(QStringLiteral("multimediaPistas"));
        m_lista->hide();
        m_filasLayout->insertWidget(0, m_lista);
        m_bodyLayout->addWidget(m_chipsLista);
        m_bodyLayout->addSpacing(16);
        m_bodyLayout->addWidget(m_filasHost);
    }
    _pintarChips();
    _pintarFilas(MultimediaFormat::visibles(m_service->pistas(), m_elegida));
}

void DesktopMultimediaView::_soltarCuerpo()
{
    clearLayout(m_bodyLayout);
    m_chipsLista = nullptr;
    m_chipsPintados.clear();
    m_chipSpecs.clear();
    m_lineasChips.clear();
    m_filasHost = nullptr;
    m_filasLayout = nullptr;
    m_lista = nullptr;
    m_mostradas.clear();
    m_vacioCard = nullptr;
    m_falloCard = nullptr;
    m_actualizar = nullptr;
    m_sinRobot = nullptr;
}

void DesktopMultimediaView::_pintarChips(bool ancho)
{
    // Chips: "Todo", the folders by code point, the actions, wrapping 8 apart both ways.
    const int w = m_chipsLista->width();
    if (ancho && w == m_chipsAncho)
        return;
    const QStringList carpetas = MultimediaFormat::ordenChips(m_service->carpetas());
    if (!ancho && !m_lineasChips.isEmpty() && carpetas == m_chipsPintados && m_elegida == m_elegidaPintada)
        return;
    m_chipsPintados = carpetas;
    m_elegidaPintada = m_elegida;
    m_chipsAncho = w;

    using Tipo = ChipSpec::Tipo;
    QList<ChipSpec> specs;
    specs.reserve(carpetas.size() + 4);
    specs.append({Tipo::todo, QStringLiteral("Todo"), QString(), !m_elegida});
    for (const QString &carpeta : carpetas)
        specs.append({Tipo::carpeta, carpeta, QStringLiteral("folder"), m_elegida && *m_elegida == carpeta});
    specs.append({Tipo::accion, QStringLiteral("Nueva carpeta"), QStringLiteral("create_new_folder"), false,
                  &DesktopMultimediaView::nuevaCarpeta});
    specs.append({Tipo::accion, QStringLiteral("Agregar mp3"), QStringLiteral("add"), false, &DesktopMultimediaView::elegir});
    if (m_elegida)
        specs.append({Tipo::accion, QStringLiteral("Borrar carpeta"), QStringLiteral("delete"), false,
                      &DesktopMultimediaView::borrarCarpeta});

    // The lines, as a flow of the chips at their own widths (never wider than the row): a chip
    // that does not fit after another one starts the next line. A line is known by its chips
    // and their states, so a line that stays keeps its widgets (and the focus on them).
    QList<LineaChips> lineas;
    QList<LazyItem> items;
    QString clave;
    int x = 0;
    const QChar sep(0x1f);
    auto cerrar = [&]() {
        if (!items.isEmpty())
            items << LazyItem::space(kEntreFilasChips);
        items << LazyItem::row(clave);
        clave.clear();
    };
    const QList<int> anchos = _anchosDeChips(specs);
    for (qsizetype k = 0; k < specs.size(); ++k) {
        const ChipSpec &spec = specs.at(k);
        const int cw = std::min(anchos.at(k), std::max(0, w));
        if (lineas.isEmpty() || (x > 0 && x + cw > w)) {
            if (!lineas.isEmpty())
                cerrar();
            lineas.append(LineaChips{k, {}, {}});
            x = 0;
        }
        lineas.last().xs << x;
        lineas.last().anchos << cw;
        clave += spec.icon + sep + spec.label + sep + (spec.selected ? QLatin1Char('1') : QLatin1Char('0')) + sep
            + QString::number(cw) + sep;
        x += cw + kEntreChips;
    }
    cerrar();

    // The chip that had the focus keeps it, or gets it again in its new line (by its label), else
    // "Todo"; until then it waits on the row itself.
    QString conFoco;
    const bool teniaFoco = m_chipsLista->isAncestorOf(QApplication::focusWidget());
    if (teniaFoco)
        if (auto *c = qobject_cast<Chip *>(QApplication::focusWidget()))
            conFoco = c->label();
    m_chipSpecs = specs;
    m_lineasChips = lineas;
    m_chipsLista->setRows(
        items, [this](int i) { return _lineaDeChips(i / 2); }, {}, m_chipsLista);
    QWidget *ahora = QApplication::focusWidget();
    if (teniaFoco && (ahora == m_chipsLista || !m_chipsLista->isAncestorOf(ahora))) {
        Chip *destino = chip(conFoco);
        if (!destino)
            destino = chip(QStringLiteral("Todo"));
        if (destino)
            destino->setFocus(Qt::OtherFocusReason);
    }
}

QList<int> DesktopMultimediaView::_anchosDeChips(const QList<ChipSpec> &specs)
{
    // A chip's width by icon and label, measured once per view; the ones not measured yet are
    // measured together (with workers when they are many).
    QList<int> anchos(specs.size(), -1);
    QList<QPair<QString, QString>> faltan;
    QList<QString> claves;
    QList<qsizetype> donde;
    for (qsizetype k = 0; k < specs.size(); ++k) {
        const ChipSpec &spec = specs.at(k);
        QString clave = spec.icon + QChar(0x1f) + spec.label;
        const auto it = m_anchosChip.constFind(clave);
        if (it != m_anchosChip.cend()) {
            anchos[k] = *it;
            continue;
        }
        faltan.append({spec.label, spec.icon});
        claves.append(std::move(clave));
        donde.append(k);
    }
    if (faltan.isEmpty())
        return anchos;
    if (!m_medidor)
        m_medidor = new Chip;
    const QList<int> medidos = Chip::widthsFor(m_medidor->font(), faltan);
    for (qsizetype i = 0; i < claves.size(); ++i) {
        m_anchosChip.insert(claves.at(i), medidos.at(i));
        anchos[donde.at(i)] = medidos.at(i);
    }
    return anchos;
}

QWidget *DesktopMultimediaView::_lineaDeChips(int linea)
{
    const LineaChips &l = m_lineasChips.at(linea);
    auto *row = new LineaDeChips(m_chipsLista);
    int derecha = 0;
    int ancha = 0;
    for (qsizetype k = 0; k < l.xs.size(); ++k) {
        Chip *c = _chip(m_chipSpecs.at(l.desde + k), row);
        c->setGeometry(l.xs.at(k), 0, l.anchos.at(k), kAltoChips);
        derecha = l.xs.at(k) + l.anchos.at(k);
        ancha = std::max(ancha, l.anchos.at(k));
    }
    row->hint = QSize(derecha, kAltoChips);
    row->minimo = QSize(ancha, kAltoChips);
    return row;
}

Chip *DesktopMultimediaView::_chip(const ChipSpec &spec, QWidget *parent)
{
    auto *chip = new Chip(spec.label, parent);
    if (!spec.icon.isEmpty())
        chip->setIconName(spec.icon);
    switch (spec.tipo) {
    case ChipSpec::Tipo::todo:
        chip->setSelectable(true);
        chip->setSelected(spec.selected);
        connect(chip, &QAbstractButton::clicked, this, [this] { elegirCarpeta(std::nullopt); });
        break;
    case ChipSpec::Tipo::carpeta:
        chip->setSelectable(true);
        chip->setSelected(spec.selected);
        connect(chip, &QAbstractButton::clicked, this, [this, carpeta = spec.label] { elegirCarpeta(carpeta); });
        break;
    case ChipSpec::Tipo::accion:
        connect(chip, &QAbstractButton::clicked, this, spec.accion);
        break;
    }
    return chip;
}

void DesktopMultimediaView::_pintarFilas(const QList<PistaSd> &pistas)
{
    const bool teniaFoco = m_filasHost->isAncestorOf(QApplication::focusWidget());
    const bool iguales = pistas.size() == m_mostradas.size()
        && std::equal(pistas.cbegin(), pistas.cend(), m_mostradas.cbegin(), [](const PistaSd &a, const PistaSd &b) {
               return a.clave == b.clave && a.mismoContenido(b);
           });
    if (!iguales) {
        // Rows are kept by the track's identity and show its new data. The focus on the row of a
        // track that went moves to the row that takes its place (the nearest one at the end).
        int focoEn = -1;
        QWidget *foco = QApplication::focusWidget();
        const qsizetype en = foco ? m_lista->indexOf(foco) : -1;
        if (en >= 0 && en % 2 == 0 && !pistas.isEmpty()) {
            const quint64 clave = m_mostradas.at(en / 2).clave;
            const bool sigue = std::any_of(pistas.cbegin(), pistas.cend(), [clave](const PistaSd &p) { return p.clave == clave; });
            if (!sigue)
                focoEn = int(std::min<qsizetype>(en / 2, pistas.size() - 1));
        }
        _medirFilas();
        if (m_lista->isHidden() && !pistas.isEmpty()) {
            // Shown for the first time: the page is laid out first (the chips above may just
            // have grown by thousands of lines), so the list builds the rows in sight where it
            // will show, not rows at the place it had while hidden, which the page's layout
            // would drop a moment later.
            m_bodyLayout->activate();
            if (QWidget *pagina = m_scroll->widget(); pagina && pagina->layout())
                pagina->layout()->activate();
            QEvent pedido(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(m_scroll, &pedido);  // the scroll area sizes the page to it
        }
        m_mostradas = pistas;
        QList<LazyItem> items;
        items.reserve(pistas.size() * 2);
        for (const PistaSd &p : pistas) {
            items << LazyItem::row(QString::number(p.clave), p.carpeta.isEmpty() ? kSinCarpeta : kConCarpeta);
            items << LazyItem::space(kEntreFilas);  // the last one ends the list 8 under its last card
        }
        // Until the heir is made, the focus waits on the list itself (which does nothing with it).
        QWidget *focoA = focoEn >= 0 ? static_cast<QWidget *>(m_lista) : en >= 0 ? chip(QStringLiteral("Todo")) : nullptr;
        m_lista->setRows(
            items, [this](int i) { return _fila(m_mostradas.at(i / 2)); },
            [this](QWidget *row, int i) { static_cast<FilaPista *>(row)->set(m_mostradas.at(i / 2)); }, focoA);
        if (focoEn >= 0 && m_lista->hasFocus()) {
            QWidget *row = m_lista->ensureRow(qsizetype(focoEn) * 2);
            if (auto *quitar = row ? row->findChild<QWidget *>(QStringLiteral("pistaBorrar")) : nullptr)
                quitar->setFocus(Qt::OtherFocusReason);
            else if (Chip *todo = chip(QStringLiteral("Todo")))
                todo->setFocus(Qt::OtherFocusReason);
        }
    }
    m_lista->setVisible(!pistas.isEmpty());
    // Without rows: the failure line while the card's list could not be read and no track was
    // ever known, else the empty drop area.
    const bool fallo = pistas.isEmpty() && m_service->pistas().isEmpty() && m_service->listaFallida()
        && !m_service->listaLeida();
    const bool vacio = pistas.isEmpty() && !fallo;
    if (fallo && !m_falloCard) {
        m_falloCard = _fallo();
        m_filasLayout->insertWidget(0, m_falloCard);
    } else if (!fallo && m_falloCard) {
        m_falloCard->hide();
        m_falloCard->deleteLater();
        m_falloCard = nullptr;
        m_actualizar = nullptr;
    }
    if (vacio && !m_vacioCard) {
        m_vacioCard = _vacio();
        m_filasLayout->insertWidget(0, m_vacioCard);
    } else if (!vacio && m_vacioCard) {
        m_vacioCard->hide();
        m_vacioCard->deleteLater();
        m_vacioCard = nullptr;
    }

    // The focus that was among the rows or on the failure line and went with them goes to "Todo".
    if (teniaFoco && !m_filasHost->isAncestorOf(QApplication::focusWidget()))
        if (Chip *todo = chip(QStringLiteral("Todo")))
            todo->setFocus(Qt::OtherFocusReason);
}

void DesktopMultimediaView::_medirFilas()
{
    if (m_medidas)
        return;
    m_medidas = true;
    // Every card of a kind is as tall (one line per label): one sample of each kind says it, so
    // the list spans its whole length before the rows far from sight are made.
    auto alto = [this](const QString &carpeta) {
        PistaSd muestra;
        muestra.nombre = QStringLiteral("Canción");
        muestra.carpeta = carpeta;
        QWidget *card = _fila(muestra);
        card->ensurePolished();
        if (card->layout())
            card->layout()->activate();
        const int h = card->sizeHint().height();
        delete card;
        return std::max(h, 0);
    };
    m_lista->setEstimate(kConCarpeta, alto(QStringLiteral("Carpeta")));
    m_lista->setEstimate(kSinCarpeta, alto(QString()));
}

QWidget *DesktopMultimediaView::_vacio()
{
    auto *card = new TavikCard(nullptr, QMargins(16, 48, 16, 48), std::nullopt, m_body);
    card->setObjectName(QStringLiteral("multimediaVacio"));
    auto *icon = new IconView(QStringLiteral("library_music"), 48, color(ColorRole::TextMuted), card);
    card->body()->addWidget(icon, 0, Qt::AlignHCenter);
    card->body()->addSpacing(12);
    auto *text = new StyledLabel(kVacio, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)), card);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    text->setWrap(true);
    card->body()->addWidget(text);
    return card;
}

QWidget *DesktopMultimediaView::_fallo()
{
    // As the empty drop area, with the failure and a way to ask again.
    auto *card = new TavikCard(nullptr, QMargins(16, 48, 16, 48), std::nullopt, m_body);
    card->setObjectName(QStringLiteral("multimediaFallo"));
    auto *icon = new IconView(QStringLiteral("error_outline"), 48, color(ColorRole::TextMuted), card);
    card->body()->addWidget(icon, 0, Qt::AlignHCenter);
    card->body()->addSpacing(12);
    auto *text = new StyledLabel(kFallo, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextMuted)), card);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    text->setWrap(true);
    card->body()->addWidget(text);
    card->body()->addSpacing(12);
    auto *actualizar = new GhostButton(QStringLiteral("refresh"), QStringLiteral("Actualizar"), card);
    connect(actualizar, &QAbstractButton::clicked, this, [this] { m_service->traerLista(); });
    card->body()->addWidget(actualizar, 0, Qt::AlignHCenter);
    m_actualizar = actualizar;
    return card;
}

QWidget *DesktopMultimediaView::_fila(const PistaSd &pista)
{
    return new FilaPista(pista, [this](const PistaSd &p) { m_service->borrar(p); }, m_lista);
}

QList<Chip *> DesktopMultimediaView::chips() const
{
    QList<Chip *> out;
    if (!m_chipsLista)
        return out;
    for (qsizetype i = 0; i < m_chipsLista->count(); i += 2) {
        QWidget *row = m_chipsLista->rowAt(i);
        if (!row)
            row = m_chipsLista->ensureRow(i);
        if (row)
            out << row->findChildren<Chip *>(Qt::FindDirectChildrenOnly);
    }
    return out;
}

Chip *DesktopMultimediaView::chip(const QString &label) const
{
    if (!m_chipsLista || label.isEmpty())
        return nullptr;
    for (qsizetype linea = 0; linea < m_lineasChips.size(); ++linea) {
        const LineaChips &l = m_lineasChips.at(linea);
        for (qsizetype k = 0; k < l.xs.size(); ++k) {
            if (m_chipSpecs.at(l.desde + k).label != label)
                continue;
            QWidget *row = m_chipsLista->rowAt(linea * 2);
            if (!row)
                row = m_chipsLista->ensureRow(linea * 2);
            const QList<Chip *> enLinea = row ? row->findChildren<Chip *>(Qt::FindDirectChildrenOnly) : QList<Chip *>{};
            return k < enLinea.size() ? enLinea.at(k) : nullptr;
        }
    }
    return nullptr;
}

QStringList DesktopMultimediaView::filas() const
{
    QStringList out;
    for (const PistaSd &p : m_mostradas)
        out << p.nombre + QLatin1Char('|') + p.carpeta + QLatin1Char('|')
                   + MultimediaFormat::etiqueta(p.estado, p.mensaje).texto;
    return out;
}

QList<QWidget *> DesktopMultimediaView::filasVivas() const
{
    return m_lista ? m_lista->builtRows() : QList<QWidget *>{};
}

QWidget *DesktopMultimediaView::fila(int i) const
{
    return m_lista && i >= 0 && i < m_mostradas.size() ? m_lista->ensureRow(qsizetype(i) * 2) : nullptr;
}

QAbstractButton *DesktopMultimediaView::botonActualizar() const
{
    return m_actualizar;
}

void DesktopMultimediaView::elegirCarpeta(const std::optional<QString> &carpeta)
{
    m_elegida = carpeta;
    _repintar();
}

void DesktopMultimediaView::nuevaCarpeta()
{
    NuevaCarpetaDialog *dialog = NuevaCarpetaDialog::open(this);
    if (!dialog)
        return;
    connect(dialog, &NuevaCarpetaDialog::closed, this, [this](const QVariant &answer) {
        if (!answer.isValid())
            return;
        const QString nombre = answer.toString().trimmed();
        if (nombre.isEmpty())
            return;
        m_service->nuevaCarpeta(nombre);
        elegirCarpeta(nombre);
    });
}

void DesktopMultimediaView::elegir()
{
    if (m_selector) {
        m_selector->raise();
        m_selector->activateWindow();
        return;
    }
    auto *dialog = new QFileDialog(this, QStringLiteral("Agregar mp3"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(MultimediaFormat::filtroAudio());
    dialog->setWindowModality(Qt::NonModal);
    const std::optional<QString> carpeta = m_elegida;
    connect(dialog, &QFileDialog::filesSelected, this, [this, carpeta](const QStringList &files) {
        if (!files.isEmpty())
            m_service->agregar(files, carpeta.value_or(QString()));
    });
    m_selector = dialog;
    dialog->show();
}

void DesktopMultimediaView::borrarCarpeta()
{
    if (!m_elegida)
        return;
    const QString carpeta = *m_elegida;
    elegirCarpeta(std::nullopt);  // back to "Todo" first
    m_service->borrarCarpeta(carpeta);
}

void DesktopMultimediaView::_setArrastrando(bool on)
{
    m_arrastrando = on;
    auto *overlay = static_cast<DropOverlay *>(m_overlay);
    overlay->texto = MultimediaFormat::textoSoltar(m_elegida);
    overlay->setGeometry(rect().adjusted(16, 16, -16, -16));
    overlay->setVisible(on);
    if (on)
        overlay->raise();
    overlay->update();
}

void DesktopMultimediaView::dragEnterEvent(QDragEnterEvent *event)
{
    if (rutasLocales(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _setArrastrando(true);
}

void DesktopMultimediaView::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DesktopMultimediaView::dragLeaveEvent(QDragLeaveEvent *event)
{
    _setArrastrando(false);
    event->accept();
}

void DesktopMultimediaView::dropEvent(QDropEvent *event)
{
    _setArrastrando(false);
    const QStringList rutas = rutasLocales(event->mimeData());
    event->acceptProposedAction();
    if (rutas.isEmpty() || _deviceId().isEmpty())
        return;  // nothing uploads before the robot is known
    m_service->agregar(rutas, m_elegida.value_or(QString()));
}

bool DesktopMultimediaView::eventFilter(QObject *watched, QEvent *event)
{
    // The chips wrap at the row's width: another width, other lines.
    if (event->type() == QEvent::Resize && m_chipsLista && watched == m_chipsLista)
        _pintarChips(true);
    return QWidget::eventFilter(watched, event);
}

void DesktopMultimediaView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect().adjusted(16, 16, -16, -16));
}

}  // namespace tavik

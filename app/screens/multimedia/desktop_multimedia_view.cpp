#include "screens/multimedia/desktop_multimedia_view.h"

#include "app_context.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/multimedia/lista_pistas.h"
#include "screens/multimedia/multimedia_format.h"
#include "screens/multimedia/nueva_carpeta_dialog.h"
#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "widgets/chip.h"
#include "widgets/clear_layout.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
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

namespace tavik {

namespace {

const QString kSinRobot = QStringLiteral("Empareja un Tavik para usar su biblioteca.");
const QString kVacio = QStringLiteral("Arrastra canciones o carpetas aquí");
const QString kFallo = QStringLiteral("No se pudo leer la música de la tarjeta.");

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
        m_filasHost = new QWidget(m_body);
        m_filasLayout = new QVBoxLayout(m_filasHost);
        m_filasLayout->setContentsMargins(0, 0, 0, 0);
        m_filasLayout->setSpacing(8);
        // Room the host keeps until its parent lays it out again goes under the rows.
        m_filasLayout->addStretch(1);
        m_lista = new ListaPistas(
            m_scroll, [this](const PistaSd &pista, QWidget *parent) { return _fila(pista, parent); }, m_filasHost);
        m_lista->hide();
        m_filasLayout->insertWidget(0, m_lista);
        m_bodyLayout->addSpacing(16);  // under the chips, which go first
        m_bodyLayout->addWidget(m_filasHost);
    }
    _pintarChips();
    _pintarFilas(MultimediaFormat::visibles(m_service->pistas(), m_elegida));
}

void DesktopMultimediaView::_soltarCuerpo()
{
    clearLayout(m_bodyLayout);
    m_chipsHost = nullptr;
    m_chipsPintados.clear();
    m_filasHost = nullptr;
    m_filasLayout = nullptr;
    m_lista = nullptr;
    m_vacioCard = nullptr;
    m_falloCard = nullptr;
    m_actualizar = nullptr;
    m_sinRobot = nullptr;
}

void DesktopMultimediaView::_pintarChips()
{
    // Chips: "Todo", the folders by code point, the actions.
    const QStringList carpetas = MultimediaFormat::ordenChips(m_service->carpetas());
    if (m_chipsHost && carpetas == m_chipsPintados && m_elegida == m_elegidaPintada)
        return;
    m_chipsPintados = carpetas;
    m_elegidaPintada = m_elegida;
    // The chip that had the focus gets it again in the new row (by its label), else "Todo".
    QString conFoco;
    bool teniaFoco = false;
    if (m_chipsHost && m_chipsHost->isAncestorOf(QApplication::focusWidget())) {
        teniaFoco = true;
        if (auto *c = qobject_cast<Chip *>(QApplication::focusWidget()))
            conFoco = c->label();
    }

    auto *chipsHost = new QWidget(m_body);
    chipsHost->setObjectName(QStringLiteral("multimediaChips"));
    auto *flow = new FlowLayout(chipsHost, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *todo = new Chip(QStringLiteral("Todo"), chipsHost);
    todo->setSelectable(true);
    todo->setSelected(!m_elegida);
    connect(todo, &QAbstractButton::clicked, this, [this] { elegirCarpeta(std::nullopt); });
    flow->addWidget(todo);
    for (const QString &carpeta : carpetas) {
        auto *chip = new Chip(carpeta, chipsHost);
        chip->setIconName(QStringLiteral("folder"));
        chip->setSelectable(true);
        chip->setSelected(m_elegida && *m_elegida == carpeta);
        connect(chip, &QAbstractButton::clicked, this, [this, carpeta] { elegirCarpeta(carpeta); });
        flow->addWidget(chip);
    }
    auto accion = [&](const QString &label, const QString &icon, void (DesktopMultimediaView::*slot)()) {
        auto *chip = new Chip(label, chipsHost);
        chip->setIconName(icon);
        connect(chip, &QAbstractButton::clicked, this, slot);
        flow->addWidget(chip);
        return chip;
    };
    accion(QStringLiteral("Nueva carpeta"), QStringLiteral("create_new_folder"), &DesktopMultimediaView::nuevaCarpeta);
    accion(QStringLiteral("Agregar mp3"), QStringLiteral("add"), &DesktopMultimediaView::elegir);
    if (m_elegida)
        accion(QStringLiteral("Borrar carpeta"), QStringLiteral("delete"), &DesktopMultimediaView::borrarCarpeta);

    if (m_chipsHost) {
        QWidget *viejo = m_chipsHost;
        m_bodyLayout->replaceWidget(viejo, chipsHost);
        viejo->hide();
        viejo->deleteLater();
    } else {
        m_bodyLayout->insertWidget(0, chipsHost);
    }
    m_chipsHost = chipsHost;
    if (teniaFoco) {
        Chip *destino = todo;
        for (Chip *c : chips())
            if (c->label() == conFoco)
                destino = c;
        destino->setFocus(Qt::OtherFocusReason);
    }
}

void DesktopMultimediaView::_pintarFilas(const QList<PistaSd> &pistas)
{
    const bool teniaFoco = m_filasHost->isAncestorOf(QApplication::focusWidget());
    // Rows are kept by the track's identity; a row whose track changed is built again.
    m_lista->mostrar(pistas);
    const int focoEn = m_lista->focoPerdidoEn();
    m_lista->setVisible(!pistas.isEmpty());
    // Without rows: the failure line while the card's list could not be read and no track was
    // ever known, else the empty drop area. The list ends 8 under its last row.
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

    if (!teniaFoco || m_filasHost->isAncestorOf(QApplication::focusWidget()))
        return;
    if (focoEn >= 0 && focoEn < pistas.size()) {
        if (auto *quitar = m_lista->fila(focoEn)->findChild<QWidget *>(QStringLiteral("pistaBorrar")))
            quitar->setFocus(Qt::OtherFocusReason);
    } else if (Chip *todo = chip(QStringLiteral("Todo"))) {
        todo->setFocus(Qt::OtherFocusReason);
    }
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

QWidget *DesktopMultimediaView::_fila(const PistaSd &pista, QWidget *parent)
{
    auto *card = new TavikCard(nullptr, QMargins(16, 12, 12, 12), std::nullopt, parent);
    card->setObjectName(QStringLiteral("multimediaPista"));
    card->setAccessibleName(pista.nombre);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(QStringLiteral("music_note"), 22, color(ColorRole::Lavender), card), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nombre = new StyledLabel(
        pista.nombre, textStyle(TextRole::BodyMedium).withSize(14).withWeight(600).withColor(color(ColorRole::TextPrimary)),
        card);
    nombre->setObjectName(QStringLiteral("pistaNombre"));
    nombre->setMinimumWidth(120);  // a long state label never hides the name
    nombre->setToolTip(pista.nombre);
    texts->addWidget(nombre);
    if (!pista.carpeta.isEmpty()) {
        auto *carpeta = new StyledLabel(pista.carpeta, textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)),
                                        card);
        carpeta->setObjectName(QStringLiteral("pistaCarpeta"));
        texts->addWidget(carpeta);
    }
    row->addLayout(texts, 1);

    const EtiquetaEstado e = MultimediaFormat::etiqueta(pista.estado, pista.mensaje);
    auto *estado = new StyledLabel(e.texto, textStyle(TextRole::BodySmall).withSize(12.5).withColor(color(e.color)), card);
    estado->setObjectName(QStringLiteral("pistaEstado"));
    estado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    estado->setMaximumWidth(280);
    estado->setToolTip(e.texto);
    row->addWidget(estado, 0, Qt::AlignVCenter);

    auto *quitar = new IconButton(QStringLiteral("close"), color(ColorRole::TextMuted), 28, 18, card);
    quitar->setObjectName(QStringLiteral("pistaBorrar"));
    quitar->setAccessibleName(QStringLiteral("Quitar ") + pista.nombre);
    quitar->setToolTip(QStringLiteral("Quitar"));
    connect(quitar, &QAbstractButton::clicked, this, [this, pista] { m_service->borrar(pista); });
    row->addWidget(quitar, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    return card;
}

QList<Chip *> DesktopMultimediaView::chips() const
{
    QList<Chip *> out;
    if (QWidget *host = m_chipsHost) {
        for (int i = 0; i < host->layout()->count(); ++i)
            if (auto *c = qobject_cast<Chip *>(host->layout()->itemAt(i)->widget()))
                out << c;
    }
    return out;
}

Chip *DesktopMultimediaView::chip(const QString &label) const
{
    for (Chip *c : chips())
        if (c->label() == label)
            return c;
    return nullptr;
}

QStringList DesktopMultimediaView::filas() const
{
    QStringList out;
    if (!m_lista)
        return out;
    for (const PistaSd &p : m_lista->pistas())
        out << p.nombre + QLatin1Char('|') + p.carpeta + QLatin1Char('|')
                   + MultimediaFormat::etiqueta(p.estado, p.mensaje).texto;
    return out;
}

QList<QWidget *> DesktopMultimediaView::filasVivas() const
{
    return m_lista ? m_lista->filasVivas() : QList<QWidget *>{};
}

QWidget *DesktopMultimediaView::fila(int i) const
{
    return m_lista ? m_lista->fila(i) : nullptr;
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

void DesktopMultimediaView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect().adjusted(16, 16, -16, -16));
}

}  // namespace tavik

#include "screens/mail_alerts/correo_avisos_view.h"

#include "platform/url_launcher.h"
#include "screens/dashboard/card_header.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/mail_alerts/aviso_row.h"
#include "screens/mail_alerts/correo_textos.h"
#include "screens/mail_alerts/editar_aviso_dialog.h"
#include "screens/mail_alerts/llegado_row.h"
#include "services/controller/tavik_controller.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/keyed_rows.h"
#include "widgets/lazy_rows.h"
#include "widgets/notice.h"
#include "widgets/on_screen_watch.h"
#include "widgets/page_header.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tavik {

namespace {

int g_intervaloMs = 60000;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QDate hoy()
{
    return Clock::current().now().toLocalTime().date();
}

const QString kTituloError = QString::fromUtf8("No se pudieron leer los avisos.");
const QString kTituloEsperando = QString::fromUtf8("Tavik no está esperando ningún correo.");
const QString kTituloLlegaron = QString::fromUtf8("Aquí aparece lo que llegue.");

// A blank that takes a column's spare height. Unlike a layout's stretch, which stops at
// 524 287 px, it grows as far as a widget can, so it still fills the column beside a card of
// thousands of rows.
class TallSpace : public QSpacerItem
{
public:
    TallSpace() : QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding) {}
    QSize maximumSize() const override { return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }
};

// The rows of a list stand at the even places, a divider between each two.
constexpr int kRowKind = 0;
constexpr int kDividerKind = 1;

QList<LazyItem> conDivisores(const QStringList &keys)
{
    // The dividers are all alike: one key for all of them keeps them by their place.
    static const QString kDivisor = QStringLiteral("|");
    QList<LazyItem> items;
    items.reserve(keys.size() * 2);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            items << LazyItem::row(kDivisor, kDividerKind);
        items << LazyItem::row(keys[i], kRowKind);
    }
    return items;
}

// Where the focus goes when the row that holds it goes (its key is not in `ahora`): the control
// `control` gives of the row that comes to its place, when that row is on screen already (its
// focus moves nothing); else `otherwise`. `antes` and `ahora` are the rows' keys in order.
template <typename Control>
QWidget *heredero(LazyRows *list, const QStringList &antes, const QStringList &ahora, Control control,
                  QWidget *otherwise)
{
    QWidget *focus = QApplication::focusWidget();
    const qsizetype at = focus ? list->indexOf(focus) : -1;
    if (at < 0 || at % 2 != 0 || ahora.isEmpty())
        return otherwise;
    const qsizetype en = at / 2;
    const qsizetype to = std::min(en, ahora.size() - 1);
    const qsizetype was = antes.indexOf(ahora[to]);
    QWidget *row = was >= 0 ? list->rowAt(was * 2) : nullptr;
    QWidget *c = row && row->isVisible() ? control(row, to) : nullptr;
    return c ? c : otherwise;
}

QStringList clavesDe(const QList<CorreoAviso> &shown, const QList<qsizetype> &avisos)
{
    QStringList out;
    out.reserve(avisos.size());
    for (qsizetype at : avisos)
        out << QString::number(shown[at].id);
    return out;
}

QStringList clavesDe(const QList<CorreoAviso> &shown, const QList<CorreoListas::Correo> &llegadas)
{
    QStringList out;
    out.reserve(llegadas.size());
    for (const CorreoListas::Correo &l : llegadas) {
        const CorreoAviso &a = shown[l.aviso];
        // Written at once: a text made of three pieces costs three more allocations per mail.
        char key[48];
        const int n = std::snprintf(key, sizeof key, "%lld:%lld", static_cast<long long>(a.id),
                                    static_cast<long long>(a.llegados[l.correo].id));
        out << QString::fromLatin1(key, n);
    }
    return out;
}

}  // namespace

int CorreoAvisosView::intervaloPorDefectoMs()
{
    return g_intervaloMs;
}

void CorreoAvisosView::setIntervaloPorDefectoMs(int ms)
{
    g_intervaloMs = ms;
}

CorreoAvisosView::CorreoAvisosView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setAccessibleName(s("Correo"));
    m_refresh = new GhostButton(s("refresh"), s("Actualizar"));
    m_header = new PageHeader(s("Correo"), s("Los correos que Tavik está esperando"),
                              s("Y los que ya llegaron por esos avisos"), m_refresh, 26,
                              QMargins(kPageMargin, 24, kPageMargin, 0));
    connect(m_refresh, &QAbstractButton::clicked, this, &CorreoAvisosView::fetch);

    m_spinner = new Spinner(16, 2, tavik::color(ColorRole::Gold));
    m_spinner->hide();
    m_waitingHeader = new CardHeader(s("hourglass_top"), tavik::color(ColorRole::Sky), s("Esperando"),
                                     CorreoTextos::subtituloEsperando(0), m_spinner);
    m_waitingCard = new TavikCard(nullptr, QMargins(24, 24, 24, 24));
    m_waitingCard->body()->setSpacing(0);
    m_waitingCard->body()->addWidget(m_waitingHeader);
    m_waitingBody = new QWidget;
    m_waitingList = new QVBoxLayout(m_waitingBody);
    m_waitingList->setContentsMargins(0, 12, 0, 0);
    m_waitingList->setSpacing(0);
    m_terminadosLabel = new StyledLabel(s("Terminados esta semana"),
                                        textStyle(TextRole::BodySmall).withWeight(600).withColor(tavik::color(ColorRole::TextMuted)),
                                        m_waitingBody);
    m_terminadosLabel->hide();
    m_waitingLazy = new LazyRows(m_waitingBody);
    m_finishedLazy = new LazyRows(m_waitingBody);
    m_waitingList->addWidget(m_waitingLazy);
    m_waitingList->addWidget(m_finishedLazy);
    m_waitingCard->body()->addWidget(m_waitingBody);

    m_markAll = new TextButton(s("Marcar todo leído"));
    m_markAll->hide();
    connect(m_markAll, &QAbstractButton::clicked, this, [this] {
        if (m_ctx.controller)
            m_ctx.controller->marcarCorreoVisto(0, this);
        // The owner's own tap shows at once, not on the next turn.
        if (m_cambios)
            m_cambios->flush();
    });
    m_arrivalsHeader = new CardHeader(s("mark_email_unread"), tavik::color(ColorRole::Success), s("Llegaron"),
                                      CorreoTextos::subtituloLlegaron(0, 0), m_markAll);
    m_arrivalsCard = new TavikCard(nullptr, QMargins(24, 24, 24, 24));
    m_arrivalsCard->body()->setSpacing(0);
    m_arrivalsCard->body()->addWidget(m_arrivalsHeader);
    m_arrivalsBody = new QWidget;
    m_arrivalsList = new QVBoxLayout(m_arrivalsBody);
    m_arrivalsList->setContentsMargins(0, 12, 0, 0);
    m_arrivalsList->setSpacing(0);
    m_arrivalsLazy = new LazyRows(m_arrivalsBody);
    m_arrivalsList->addWidget(m_arrivalsLazy);
    m_arrivalsCard->body()->addWidget(m_arrivalsBody);

    auto *content = new QWidget;
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(kPageMargin, 24, kPageMargin, 32);
    page->setSpacing(0);
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom);
    m_cards->setSpacing(24);
    // Each card stands at the top of its own column, with the column's spare height below it
    // (not through an alignment: a layout never makes an aligned item taller than 524 287 px,
    // and a card with thousands of rows is taller than that).
    for (TavikCard *card : {m_waitingCard, m_arrivalsCard}) {
        auto *cardColumn = new QVBoxLayout;
        cardColumn->setSpacing(0);
        cardColumn->addWidget(card);
        cardColumn->addItem(new TallSpace);
        cardColumn->setStretch(1, 1);
        m_cards->addLayout(cardColumn, 1);
    }
    page->addLayout(m_cards);
    // The page's spare height stays below the cards: stacked, they keep their own heights
    // and the usual gap, and side by side each one is as tall as its own list.
    page->addStretch(1);
    m_scroll = transparentScrollArea();
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);

    m_timer.setInterval(g_intervaloMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            fetch();
    });
    // The refresh runs while the view is on screen (not in the tray, minimised or hidden).
    new OnScreenWatch(this, [this](bool enPantalla) {
        if (enPantalla)
            m_timer.start();
        else
            m_timer.stop();
    });
    if (m_ctx.controller)
        m_cambios = coalesce(m_ctx.controller, &TavikController::changed, this, [this] { onChanged(); });
    onChanged();
}

void CorreoAvisosView::fetch()
{
    if (m_ctx.controller)
        m_ctx.controller->fetchCorreoAvisos(this);
}

void CorreoAvisosView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstShown) {
        m_firstShown = true;
        // Once the first frame is up.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                fetch();
        });
    }
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    applyWidth();
}

bool CorreoAvisosView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        applyWidth();
    return QWidget::eventFilter(watched, event);
}

bool CorreoAvisosView::sideBySide() const
{
    return m_cards->direction() == QBoxLayout::LeftToRight;
}

void CorreoAvisosView::applyWidth()
{
    const bool lado = CorreoTextos::ladoALado(window()->width());
    m_cards->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QStringList CorreoAvisosView::emptyTitles() const
{
    return m_emptyTitles;
}

void CorreoAvisosView::onChanged()
{
    TavikController *c = m_ctx.controller;
    m_spinner->setVisible(c && c->loadingAvisos());
    const QList<CorreoAviso> avisos = c ? c->correoAvisos() : QList<CorreoAviso>{};
    const bool err = c && c->avisosErr();
    if (m_built && avisos == m_shown && err == m_shownErr && m_shownDay == hoy())
        return;
    m_built = true;
    m_shown = avisos;
    m_shownErr = err;
    m_shownDay = hoy();
    rebuild();
}

QWidget *CorreoAvisosView::vacio(const QString &icon, const QString &title, const QString &hint, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 32, 0, 32);
    l->setSpacing(8);
    l->addWidget(new IconView(icon, 34, tavik::color(ColorRole::TextPrimary, 0.08)), 0, Qt::AlignHCenter);
    auto *t = new StyledLabel(title, textStyle(TextRole::BodyMedium).withColor(tavik::color(ColorRole::TextPrimary, 0.72)));
    t->setAlignment(Qt::AlignCenter);
    t->setWrap(true);
    auto *h = new StyledLabel(hint, textStyle(TextRole::BodySmall).withSize(12.5).withColor(tavik::color(ColorRole::TextMuted)));
    h->setAlignment(Qt::AlignCenter);
    h->setWrap(true);
    l->addWidget(t);
    l->addWidget(h);
    return w;
}

AvisoRow *CorreoAvisosView::avisoRow(const CorreoAviso &aviso, bool activo, QWidget *parent)
{
    auto *row = new AvisoRow(aviso, activo, m_shownDay, parent);
    // The alert the row shows when its button is pressed, which a refresh may have changed.
    connect(row, &AvisoRow::editarPedido, this, [this, row] { editar(row->aviso()); });
    connect(row, &AvisoRow::cancelarPedido, this, [this, row] {
        if (m_ctx.controller)
            m_ctx.controller->cancelarCorreoAviso(row->aviso().id, this);
    });
    return row;
}

LlegadoRow *CorreoAvisosView::llegadoRow(const CorreoAviso &aviso, const CorreoLlegado &correo, QWidget *parent)
{
    auto *row = new LlegadoRow(aviso, correo, m_shownDay, parent);
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        const CorreoLlegado tocado = row->correo();  // the mark changes the row's own
        tocarLlegada(tocado);
    });
    return row;
}

void CorreoAvisosView::tocarLlegada(const CorreoLlegado &correo)
{
    const auto url = CorreoTextos::urlAbrible(correo);
    // Marking shows at once: the row shows the mail read.
    if (const auto id = CorreoTextos::idAMarcar(correo); id && m_ctx.controller) {
        m_ctx.controller->marcarCorreoVisto(*id, this);
        if (m_cambios)
            m_cambios->flush();
    }
    if (url && m_ctx.urls)
        m_ctx.urls->abrir(*url);
}

void CorreoAvisosView::editar(const CorreoAviso &aviso)
{
    auto *dialog = EditarAvisoDialog::open(this, aviso);
    if (!dialog)
        return;
    connect(dialog, &EditarAvisoDialog::closed, this, [this, dialog, id = aviso.id](const QVariant &answer) {
        if (!answer.toBool() || !m_ctx.controller)
            return;
        bool sigue = false;
        for (const CorreoAviso &a : m_ctx.controller->correoAvisos())
            sigue = sigue || (a.id == id && a.activo);
        if (!sigue)
            return;
        const QString tipo = dialog->tipo();
        const QString texto = dialog->texto();
        if (tipo != s("cualquiera") && texto.trimmed().isEmpty())
            return;
        m_ctx.controller->editarCorreoAviso(id, tipo, texto, this, [this](bool ok) {
            if (!ok)
                Notice::post(this, s("No se pudo guardar."), NoticeKind::Error, 4000);
        });
    });
}

QList<QWidget *> CorreoAvisosView::alertRows() const
{
    QList<QWidget *> out;
    for (LazyRows *list : {m_waitingLazy, m_finishedLazy})
        for (QWidget *row : list->builtRows())
            if (qobject_cast<AvisoRow *>(row))
                out << row;
    return out;
}

QList<QWidget *> CorreoAvisosView::arrivalRows() const
{
    QList<QWidget *> out;
    for (QWidget *row : m_arrivalsLazy->builtRows())
        if (qobject_cast<LlegadoRow *>(row))
            out << row;
    return out;
}

void CorreoAvisosView::rebuild()
{
    // The lists change in place: rows of alerts and mails shown before stay the same widgets,
    // so the focus, a press in progress and the scroll position survive a refresh.
    m_emptyTitles.clear();
    const CorreoListas listas = CorreoTextos::listas(m_shown);
    rebuildWaiting(listas);
    rebuildArrivals(listas);
}

// Lists the alerts of `shown` at the places `avisos` in `list`, a divider between each two. The
// rows built later, as they come into view, read these very lists (shared, not copied), so a list
// shows what it was last given even while another one is being given newer alerts. Answers the
// rows' keys.
QStringList CorreoAvisosView::listAvisos(LazyRows *list, const QList<qsizetype> &avisos, bool activo,
                                         const QStringList &antes, QWidget *focusTo)
{
    const QStringList ahora = clavesDe(m_shown, avisos);
    // The focus of an alert that went goes to the "Dejar de esperar" of the alert at its place.
    QWidget *heir = !activo ? focusTo
                            : heredero(list, antes, ahora,
                                       [](QWidget *row, qsizetype) -> QWidget * {
                                           return static_cast<AvisoRow *>(row)->cancelButton();
                                       },
                                       focusTo);
    list->setRows(
        conDivisores(ahora),
        [this, list, shown = m_shown, avisos, activo](int i) -> QWidget * {
            if (i % 2 != 0)
                return new Divider(1, list);
            return avisoRow(shown[avisos[i / 2]], activo, list);
        },
        [this, shown = m_shown, avisos](QWidget *row, int i) {
            if (i % 2 == 0)
                static_cast<AvisoRow *>(row)->set(shown[avisos[i / 2]], m_shownDay);
        },
        heir);
    return ahora;
}

void CorreoAvisosView::rebuildWaiting(const CorreoListas &listas)
{
    const QList<qsizetype> &esperando = listas.esperando;
    const QList<qsizetype> &terminados = listas.terminados;
    m_waitingHeader->setSubtitle(CorreoTextos::subtituloEsperando(esperando.size()));

    QList<LayoutSlot> items;
    const bool error = m_shownErr && m_shown.isEmpty();
    if (!error)
        dropLater(m_waitingError);
    if (error || !esperando.isEmpty())
        dropLater(m_waitingEmpty);
    m_waitingKeys = listAvisos(m_waitingLazy, error ? QList<qsizetype>() : esperando, true, m_waitingKeys, m_refresh);
    items << LayoutSlot::of(m_waitingLazy);
    if (error) {
        if (!m_waitingError)
            m_waitingError = vacio(s("error_outline"), kTituloError, s("Revisa la conexión y dale a Actualizar."),
                                   m_waitingBody);
        items << LayoutSlot::of(m_waitingError);
        m_emptyTitles << kTituloError;
    } else if (esperando.isEmpty()) {
        if (!m_waitingEmpty)
            m_waitingEmpty = vacio(s("notifications_none"), kTituloEsperando,
                                   s("Dile: «avísame cuando me llegue un correo de Juan»."), m_waitingBody);
        items << LayoutSlot::of(m_waitingEmpty);
        m_emptyTitles << kTituloEsperando;
    }
    listAvisos(m_finishedLazy, terminados, false, {}, m_refresh);
    if (!terminados.isEmpty())
        items << LayoutSlot::space(16) << LayoutSlot::of(m_terminadosLabel) << LayoutSlot::space(4);
    items << LayoutSlot::of(m_finishedLazy);
    m_terminadosLabel->setVisible(!terminados.isEmpty());
    placeInOrder(m_waitingList, items);
}

void CorreoAvisosView::rebuildArrivals(const CorreoListas &listas)
{
    const QList<CorreoListas::Correo> &llegadas = listas.llegadas;
    const qsizetype nuevos = listas.nuevos;
    m_arrivalsHeader->setSubtitle(CorreoTextos::subtituloLlegaron(llegadas.size(), nuevos));
    m_markAll->setVisible(nuevos >= 1);

    QList<LayoutSlot> items;
    const QStringList antes = m_arrivalKeys;
    const QStringList ahora = clavesDe(m_shown, llegadas);
    m_arrivalKeys = ahora;
    // The focus of a mail that went goes to the row at its place, when a tap there does something.
    QWidget *heir = heredero(m_arrivalsLazy, antes, ahora,
                             [&](QWidget *row, qsizetype at) -> QWidget * {
                                 const CorreoListas::Correo &l = llegadas[at];
                                 return CorreoTextos::tocable(std::as_const(m_shown)[l.aviso].llegados.at(l.correo)) ? row : nullptr;
                             },
                             m_refresh);
    // Read by the rows built later (see listAvisos).
    const QList<CorreoAviso> shown = m_shown;
    m_arrivalsLazy->setRows(
        conDivisores(ahora),
        [this, shown, llegadas](int i) -> QWidget * {
            if (i % 2 != 0)
                return new Divider(1, m_arrivalsLazy);
            const CorreoListas::Correo &l = llegadas[i / 2];
            return llegadoRow(shown[l.aviso], shown[l.aviso].llegados[l.correo], m_arrivalsLazy);
        },
        [this, shown, llegadas](QWidget *row, int i) {
            if (i % 2 == 0) {
                const CorreoListas::Correo &l = llegadas[i / 2];
                static_cast<LlegadoRow *>(row)->set(shown[l.aviso], shown[l.aviso].llegados[l.correo], m_shownDay);
            }
        },
        heir);
    items << LayoutSlot::of(m_arrivalsLazy);
    if (llegadas.isEmpty()) {
        if (!m_arrivalsEmpty)
            m_arrivalsEmpty = vacio(s("mark_email_read"), kTituloLlegaron,
                                    s("Solo remitente y asunto: el cuerpo nunca se pide."), m_arrivalsBody);
        items << LayoutSlot::of(m_arrivalsEmpty);
        m_emptyTitles << kTituloLlegaron;
    } else {
        dropLater(m_arrivalsEmpty);
    }
    placeInOrder(m_arrivalsList, items);
}

}  // namespace tavik

#include "screens/mail_alerts/correo_avisos_view.h"

#include "platform/url_launcher.h"
#include "screens/dashboard/card_header.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/mail_alerts/correo_textos.h"
#include "screens/mail_alerts/editar_aviso_dialog.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/divider.h"
#include "widgets/dot.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/notice.h"
#include "widgets/on_screen_watch.h"
#include "widgets/page_header.h"
#include "widgets/pill.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "widgets/transparent_scroll.h"
#include "utils/coalesced_update.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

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

// An arrival row: a button when tapping it does something (not read, or an address to open).
class LlegadoRow : public QAbstractButton
{
public:
    LlegadoRow(bool tocable, QWidget *parent = nullptr) : QAbstractButton(parent), m_tocable(tocable)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(tocable ? Qt::StrongFocus : Qt::NoFocus);
        if (tocable)
            setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    bool tocable() const { return m_tocable; }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    bool hitButton(const QPoint &pos) const override { return m_tocable && rect().contains(pos); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (m_tocable && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_tocable || !(underMouse() || hasFocus()))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextPrimary, 0.04));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    bool m_tocable;
};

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
                              s("Y los que ya llegaron por esos avisos"), m_refresh, 26);
    connect(m_refresh, &QAbstractButton::clicked, this, &CorreoAvisosView::fetch);

    m_spinner = new Spinner(16, 2, tavik::color(ColorRole::Gold));
    m_spinner->hide();
    m_waitingHeader = new CardHeader(s("hourglass_top"), tavik::color(ColorRole::Sky), s("Esperando"),
                                     CorreoTextos::subtituloEsperando(0), m_spinner);
    m_waitingCard = new TavikCard(nullptr, QMargins(24, 24, 24, 24));
    m_waitingCard->body()->setSpacing(0);
    m_waitingCard->body()->addWidget(m_waitingHeader);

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

    auto *content = new QWidget;
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(32, 24, 32, 32);
    page->setSpacing(0);
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom);
    m_cards->setSpacing(24);
    m_cards->addWidget(m_waitingCard, 1, Qt::AlignTop);
    m_cards->addWidget(m_arrivalsCard, 1, Qt::AlignTop);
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

QWidget *CorreoAvisosView::vacio(const QString &icon, const QString &title, const QString &hint)
{
    auto *w = new QWidget;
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
    m_emptyTitles << title;
    return w;
}

QWidget *CorreoAvisosView::avisoRow(const CorreoAviso &aviso, bool activo)
{
    auto *row = new QWidget;
    row->setAccessibleName(CorreoTextos::avisoQue(aviso));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(12);
    if (activo)
        h->addWidget(new Dot(tavik::color(ColorRole::Sky)), 0, Qt::AlignVCenter);
    else {
        auto *icon = new IconView(s("check_circle_outline"), 16, tavik::color(ColorRole::TextMuted));
        icon->setIconStyle(IconStyle::Rounded);
        h->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const TextStyle titleStyle = textStyle(TextRole::BodyMedium)
                                     .withWeight(600)
                                     .withColor(tavik::color(ColorRole::TextPrimary, activo ? 1.0 : 0.72));
    texts->addWidget(new StyledLabel(CorreoTextos::avisoQue(aviso), titleStyle));
    texts->addWidget(new StyledLabel(CorreoTextos::detalle(aviso, hoy()),
                                     textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted))));
    h->addLayout(texts, 1);
    if (activo) {
        auto *edit = new IconButton(s("edit"), tavik::color(ColorRole::TextSecondary), 36, 18);
        edit->setIconStyle(IconStyle::Outlined);
        edit->setToolTip(s("Editar"));
        edit->setAccessibleName(s("Editar"));
        auto *close = new IconButton(s("close"), tavik::color(ColorRole::TextSecondary), 36, 18);
        close->setToolTip(s("Dejar de esperar"));
        close->setAccessibleName(s("Dejar de esperar"));
        h->addWidget(edit, 0, Qt::AlignVCenter);
        h->addWidget(close, 0, Qt::AlignVCenter);
        connect(edit, &QAbstractButton::clicked, this, [this, aviso] { editar(aviso); });
        connect(close, &QAbstractButton::clicked, this, [this, id = aviso.id] {
            if (m_ctx.controller)
                m_ctx.controller->cancelarCorreoAviso(id, this);
        });
    }
    m_alertRows << row;
    return row;
}

QWidget *CorreoAvisosView::llegadoRow(const CorreoAviso &aviso, const CorreoLlegado &correo)
{
    const bool tocable = CorreoTextos::tocable(correo);
    auto *row = new LlegadoRow(tocable);
    row->setAccessibleName(CorreoTextos::remitente(correo));
    row->setText(CorreoTextos::remitente(correo));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 10, 8, 10);
    h->setSpacing(12);
    h->addWidget(new Dot(correo.visto ? tavik::color(ColorRole::TextMuted) : tavik::color(ColorRole::Success)), 0,
                 Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    const TextStyle from = correo.visto ? textStyle(TextRole::BodyMedium).withWeight(500).withColor(tavik::color(ColorRole::TextPrimary, 0.72))
                                        : textStyle(TextRole::BodyMedium).withWeight(700).withColor(tavik::color(ColorRole::TextPrimary));
    auto *fromLabel = new StyledLabel(CorreoTextos::remitente(correo), from);
    fromLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    first->addWidget(fromLabel, 0);
    first->addWidget(correo.visto ? new Pill(s("Leído"), tavik::color(ColorRole::TextMuted))
                                  : new Pill(s("Nuevo"), tavik::color(ColorRole::Success)),
                     0, Qt::AlignVCenter);
    first->addStretch(1);
    texts->addLayout(first);
    auto *subject = new StyledLabel(correo.asunto, textStyle(TextRole::BodyMedium).withSize(13).withColor(tavik::color(ColorRole::TextPrimary, 0.72)));
    texts->addWidget(subject);
    texts->addWidget(new StyledLabel(CorreoTextos::lineaLlegada(Llegada{aviso, correo}, hoy()),
                                     textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted))));
    h->addLayout(texts, 1);
    if (CorreoTextos::urlAbrible(correo))
        h->addWidget(new IconView(s("open_in_new"), 18, tavik::color(ColorRole::TextMuted)), 0, Qt::AlignVCenter);
    connect(row, &QAbstractButton::clicked, this, [this, correo] { tocarLlegada(correo); });
    m_arrivalRows << row;
    return row;
}

void CorreoAvisosView::tocarLlegada(const CorreoLlegado &correo)
{
    const auto url = CorreoTextos::urlAbrible(correo);
    // Marking shows at once and the rows are built again: nothing of the row is used after it.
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

void CorreoAvisosView::rebuild()
{
    m_alertRows.clear();
    m_arrivalRows.clear();
    m_emptyTitles.clear();
    // Later, not now: the tap that led here may come from inside an old row.
    if (m_waitingBody) {
        m_waitingBody->hide();
        m_waitingBody->deleteLater();
    }
    if (m_arrivalsBody) {
        m_arrivalsBody->hide();
        m_arrivalsBody->deleteLater();
    }
    const QList<CorreoAviso> esperando = CorreoTextos::esperando(m_shown);
    const QList<CorreoAviso> terminados = CorreoTextos::terminados(m_shown);
    const QList<Llegada> llegadas = CorreoTextos::llegadas(m_shown);

    m_waitingHeader->setSubtitle(CorreoTextos::subtituloEsperando(esperando.size()));
    m_waitingBody = new QWidget;
    auto *w = new QVBoxLayout(m_waitingBody);
    w->setContentsMargins(0, 12, 0, 0);
    w->setSpacing(0);
    if (m_shownErr && m_shown.isEmpty()) {
        w->addWidget(vacio(s("error_outline"), s("No se pudieron leer los avisos."),
                           s("Revisa la conexión y dale a Actualizar.")));
    } else if (!esperando.isEmpty()) {
        for (int i = 0; i < esperando.size(); ++i) {
            if (i > 0)
                w->addWidget(new Divider(1));
            w->addWidget(avisoRow(esperando[i], true));
        }
    } else {
        w->addWidget(vacio(s("notifications_none"), s("Tavik no está esperando ningún correo."),
                           s("Dile: «avísame cuando me llegue un correo de Juan».")));
    }
    if (!terminados.isEmpty()) {
        w->addSpacing(16);
        w->addWidget(new StyledLabel(s("Terminados esta semana"),
                                     textStyle(TextRole::BodySmall).withWeight(600).withColor(tavik::color(ColorRole::TextMuted))));
        w->addSpacing(4);
        for (int i = 0; i < terminados.size(); ++i) {
            if (i > 0)
                w->addWidget(new Divider(1));
            w->addWidget(avisoRow(terminados[i], false));
        }
    }
    m_waitingCard->body()->addWidget(m_waitingBody);

    qsizetype nuevos = 0;
    for (const Llegada &l : llegadas)
        nuevos += l.correo.visto ? 0 : 1;
    m_arrivalsHeader->setSubtitle(CorreoTextos::subtituloLlegaron(llegadas.size(), nuevos));
    m_markAll->setVisible(nuevos >= 1);
    m_arrivalsBody = new QWidget;
    auto *a = new QVBoxLayout(m_arrivalsBody);
    a->setContentsMargins(0, 12, 0, 0);
    a->setSpacing(0);
    if (llegadas.isEmpty()) {
        a->addWidget(vacio(s("mark_email_read"), s("Aquí aparece lo que llegue."),
                           s("Solo remitente y asunto: el cuerpo nunca se pide.")));
    } else {
        for (int i = 0; i < llegadas.size(); ++i) {
            if (i > 0)
                a->addWidget(new Divider(1));
            a->addWidget(llegadoRow(llegadas[i].aviso, llegadas[i].correo));
        }
    }
    m_arrivalsCard->body()->addWidget(m_arrivalsBody);
}

}  // namespace tavik

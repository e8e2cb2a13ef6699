#include "screens/store/store_sheets.h"

#include "app_context.h"
#include "platform/url_launcher.h"
#include "screens/finance/finanzas_completa.h"
#include "screens/finance/finanzas_screen.h"
#include "screens/notifications/app_notifications_screen.h"
#include "screens/store/integraciones_view.h"
#include "services/calendar/gcal_link_service.h"
#include "services/calendar/phone_calendar_service.h"
#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "services/mail/correo_web.h"
#include "services/mail/mail_service.h"
#include "services/music/musica_service.h"
#include "services/pairing/vinculo.h"
#include "services/workspace/workspace_service.h"
#include "theme/material_icon.h"
#include "utils/pesos.h"
#include "utils/unhandled.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/divider.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/notice.h"
#include "widgets/on_screen_watch.h"
#include "widgets/soft_icon.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"
#include "widgets/enter_clicks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tavik {

namespace {

int g_pollMs = 3000;

void limpiar(QWidget *host)
{
    QLayout *l = host->layout();
    while (QLayoutItem *item = l->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout *sub = item->layout())
            delete sub;
        delete item;
    }
}

QWidget *fila(const QString &icon, ColorRole iconColor, const QString &text, const QString &small, QWidget *parent,
              QWidget *trailing = nullptr, IconStyle style = IconStyle::Rounded)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    auto *iv = new IconView(icon, 20, color(iconColor), w);
    iv->setIconStyle(style);
    row->addWidget(iv);
    auto *label = new StyledLabel(text, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)), w);
    label->setMaxLines(1);
    row->addWidget(label, small.isEmpty() ? 1 : 0);
    if (!small.isEmpty()) {
        auto *s = new StyledLabel(small, textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), w);
        s->setMaxLines(1);
        row->addWidget(s, 1);
    }
    if (trailing) {
        trailing->setParent(w);
        row->addWidget(trailing);
    }
    return w;
}

// A dark box with a faint outline and corners of 14.
class CajaOscura : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(color(ColorRole::PageBackground));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

}  // namespace

// --- NotaCard ----------------------------------------------------------------------------------

NotaCard::NotaCard(const QString &text, ColorRole c, QWidget *parent) : QWidget(parent), m_color(c)
{
    TextStyle st = textStyle(TextRole::BodyMedium).withSize(12.5).withColor(color(c));
    st.lineHeight = 1.35;
    m_label = new StyledLabel(text, st, this);
    m_label->setWrap(true);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->addWidget(m_label);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text);
}

QString NotaCard::text() const
{
    return m_label->text();
}

void NotaCard::set(const QString &text, ColorRole c)
{
    m_color = c;
    m_label->setText(text);
    m_label->setColor(color(c));
    setAccessibleName(text);
    update();
}

int NotaCard::heightForWidth(int width) const
{
    return m_label->heightForWidth(width - 32) + 32;
}

QSize NotaCard::sizeHint() const
{
    return QSize(300, heightForWidth(300));
}

void NotaCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color(m_color);
    p.setPen(QPen(withOpacity(c, 0.3), 1));
    p.setBrush(withOpacity(c, 0.1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// --- SheetButton -------------------------------------------------------------------------------

SheetButton::SheetButton(const QString &icon, const QString &label, Estilo estilo, ColorRole c, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_estilo(estilo), m_color(c)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spin.setInterval(30);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
    m_onScreen = new OnScreenWatch(this, [this](bool) { setBusy(m_busy); });
}

void SheetButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    update();
}

void SheetButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void SheetButton::setIconStyle(IconStyle style)
{
    m_iconStyle = style;
    update();
}

void SheetButton::setBusy(bool busy)
{
    m_busy = busy;
    // It turns only while it can be seen.
    if (busy && m_onScreen->onScreen())
        m_spin.start();
    else
        m_spin.stop();
    update();
}

QSize SheetButton::sizeHint() const
{
    const QFontMetrics fm(textStyle(TextRole::ButtonLabel).withSize(14).font());
    return QSize(fm.horizontalAdvance(text()) + 70, 46);
}

void SheetButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor content;
    if (m_estilo == Estilo::Oro) {
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() || m_busy ? color(ColorRole::Gold) : color(ColorRole::DisabledFill));
        content = isEnabled() || m_busy ? color(ColorRole::InkOnGold) : color(ColorRole::TextMuted);
    } else if (m_estilo == Estilo::Contorno) {
        const QColor c = isEnabled() ? color(m_color) : color(ColorRole::TextMuted);
        p.setPen(QPen(m_color == ColorRole::TextPrimary ? color(ColorRole::Hairline, 4) : withOpacity(c, 0.6), 1.2));
        p.setBrush(underMouse() ? withOpacity(c, 0.08) : QColor(Qt::transparent));
        content = c;
    } else {
        p.setPen(QPen(color(ColorRole::Hairline), 1));
        p.setBrush(color(ColorRole::FieldFill));
        content = color(ColorRole::TextPrimary);
    }
    p.drawRoundedRect(r, 14, 14);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_estilo == Estilo::Oro ? color(ColorRole::TextPrimary) : color(ColorRole::Gold), 1.5));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 13, 13);
    }
    const TextStyle st = textStyle(TextRole::ButtonLabel).withSize(14).withColor(content);
    const QFontMetricsF fm(st.font());
    const qreal tw = fm.horizontalAdvance(text());
    const qreal total = 18 + 8 + tw;
    qreal x = (width() - total) / 2;
    if (m_busy) {
        const bool onGold = m_estilo == Estilo::Oro;
        p.setPen(QPen(onGold ? color(ColorRole::TextPrimary) : content, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(x + 1, height() / 2.0 - 8, 16, 16), -m_angle * 16, 270 * 16);
    } else {
        paintIcon(p, QRectF(x, height() / 2.0 - 9, 18, 18), m_icon, content, m_iconStyle);
    }
    p.setFont(st.font());
    p.setPen(content);
    p.drawText(QRectF(x + 26, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void SheetButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

// --- SheetBody ---------------------------------------------------------------------------------

SheetBody::SheetBody(QWidget *parent) : QWidget(parent)
{
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(14);
}

void SheetBody::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_watching)
        return;
    if (BottomSheet *sheet = BottomSheet::of(this)) {
        m_watching = true;
        connect(sheet, &BottomSheet::closed, this, [this] {
            if (!m_abierta)
                return;
            m_abierta = false;
            alCerrar();
        });
    }
}

void SheetBody::cerrarSheet()
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->dismiss();
}

StyledLabel *SheetBody::descripcion(const QString &text)
{
    TextStyle st = textStyle(TextRole::BodyMedium);
    st.lineHeight = 1.45;
    auto *l = new StyledLabel(text, st, this);
    l->setWrap(true);
    m_col->addWidget(l);
    return l;
}

// --- Calendar sheet ----------------------------------------------------------------------------

CalendarConfig CalendarConfig::google()
{
    return {QStringLiteral("google"), QStringLiteral("Google"), QStringLiteral("/gcal/start"),
            QStringLiteral("Tavik consulta tus reuniones para recordártelas con antelación y anunciarte tu agenda del día.")};
}

CalendarConfig CalendarConfig::outlook()
{
    return {QStringLiteral("ms"), QStringLiteral("Outlook"), QStringLiteral("/ms/start"),
            QStringLiteral("Tavik lee tu calendario de Outlook y te avisa antes de cada reunión, igual que con Google. "
                           "Se pueden tener los dos a la vez.")};
}

int CalendarModalContent::pollMs()
{
    return g_pollMs;
}

void CalendarModalContent::setPollMs(int ms)
{
    g_pollMs = ms;
}

QUrl CalendarModalContent::direccion(const QString &base, const QString &startPath, const QString &device,
                                     const std::optional<QString> &token)
{
    // Only the service's own base address and a fixed start path: the token goes nowhere else.
    QUrl url(base + startPath);
    QUrlQuery q;
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    q.addQueryItem(QStringLiteral("device"), enc(device));
    if (token && !token->isEmpty())
        q.addQueryItem(QStringLiteral("t"), enc(*token));
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

CalendarModalContent::CalendarModalContent(AppContext &ctx, const CalendarConfig &config, QWidget *parent)
    : SheetBody(parent), m_ctx(ctx), m_config(config)
{
    descripcion(config.descripcion);
    m_estado = new QWidget(this);
    auto *el = new QVBoxLayout(m_estado);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(10);
    columna()->addWidget(m_estado);
    m_conectar = new SheetButton(QStringLiteral("add"), QString(), SheetButton::Estilo::Oro, ColorRole::Gold, this);
    columna()->addWidget(m_conectar);
    connect(m_conectar, &QAbstractButton::clicked, this, &CalendarModalContent::conectar);
    m_poll.setInterval(g_pollMs);
    connect(&m_poll, &QTimer::timeout, this, &CalendarModalContent::tick);
    mostrar();
    cargar();
}

QString CalendarModalContent::device() const
{
    return m_ctx.controller ? m_ctx.controller->robotId() : QString();
}

QStringList CalendarModalContent::notas() const
{
    QStringList out;
    for (NotaCard *n : findChildren<NotaCard *>())
        out.append(n->text());
    return out;
}

void CalendarModalContent::mostrar()
{
    limpiar(m_estado);
    m_quitar.clear();
    auto *l = static_cast<QVBoxLayout *>(m_estado->layout());
    const QString dev = device();
    if (dev.isEmpty()) {
        l->addWidget(new NotaCard(QStringLiteral("Falta el ID del robot. Configúralo en Ajustes."), ColorRole::Warning,
                                  m_estado));
    } else if (m_cuentas && m_cuentas->isEmpty()) {
        l->addWidget(new NotaCard(QStringLiteral("No hay cuentas conectadas todavía."), ColorRole::TextMuted, m_estado));
    } else if (m_cuentas) {
        for (const QString &cuenta : *m_cuentas) {
            auto *x = new IconButton(QStringLiteral("close"), color(ColorRole::Error), 32, 18);
            x->setToolTip(QStringLiteral("Desconectar"));
            x->setAccessibleName(QStringLiteral("Desconectar ") + cuenta);
            connect(x, &QAbstractButton::clicked, this, [this, cuenta] { quitar(cuenta); });
            m_quitar.append(x);
            l->addWidget(fila(QStringLiteral("account_circle"), ColorRole::Sky, cuenta, {}, m_estado, x,
                              IconStyle::Outlined));
        }
    }
    if (m_esperando)
        l->addWidget(new NotaCard(
            QStringLiteral("Completa la autorización en tu navegador. Tavik se actualizará automáticamente."),
            ColorRole::Warning, m_estado));
    m_estado->setVisible(l->count() > 0);
    m_conectar->setBusy(m_esperando);
    m_conectar->setLabel(m_esperando ? QStringLiteral("Esperando autorización…")
                                     : QStringLiteral("Conectar cuenta de ") + m_config.label);
    m_conectar->setEnabled(!m_esperando && !dev.isEmpty());
}

void CalendarModalContent::cargar()
{
    const QString dev = device();
    if (dev.isEmpty()) {
        if (abierta()) {
            m_cuentas = QStringList{};
            mostrar();
            Q_EMIT recargado();
        }
        return;
    }
    GCalLinkService(m_ctx.http).accounts(dev, m_config.prov, this, [this](const QStringList &cuentas) {
        if (!abierta())
            return;
        m_cuentas = cuentas;
        mostrar();
        Q_EMIT recargado();
    });
}

void CalendarModalContent::conectar()
{
    const QString dev = device();
    if (dev.isEmpty() || !m_ctx.urls)
        return;
    m_base = m_cuentas ? int(m_cuentas->size()) : 0;
    const std::optional<QString> token = m_ctx.vinculo ? m_ctx.vinculo->llaveDe(dev) : std::nullopt;
    const QUrl url = direccion(m_ctx.http ? m_ctx.http->config().baseUrl : serviceBaseUrl(), m_config.startPath, dev, token);
    if (!m_ctx.urls->abrir(url) || !abierta())
        return;
    m_esperando = true;
    m_pollDevice = dev;
    m_poll.stop();
    m_poll.setInterval(g_pollMs);
    m_poll.start();
    mostrar();
}

void CalendarModalContent::tick()
{
    GCalLinkService(m_ctx.http).accounts(m_pollDevice, m_config.prov, this, [this](const QStringList &cuentas) {
        if (!abierta()) {
            m_poll.stop();
            return;
        }
        if (cuentas.size() <= m_base)
            return;
        m_poll.stop();
        m_cuentas = cuentas;
        m_esperando = false;
        mostrar();
        if (m_ctx.controller)
            m_ctx.controller->fetchGCalEvents();
        Q_EMIT recargado();
    });
}

void CalendarModalContent::quitar(const QString &cuenta)
{
    auto *dialog = ConfirmarDesconexion::open(this, cuenta);
    if (!dialog)
        return;
    connect(dialog, &ConfirmarDesconexion::respondido, this, [this, cuenta](bool si) {
        if (!si || !abierta())
            return;
        GCalLinkService(m_ctx.http).unlinkAccount(device(), cuenta, this, [this](bool) {
            const QString dev = device();
            if (dev.isEmpty()) {
                cargar();
                return;
            }
            GCalLinkService(m_ctx.http).accounts(dev, m_config.prov, this, [this](const QStringList &cuentas) {
                if (!abierta())
                    return;
                m_cuentas = cuentas;
                mostrar();
                if (m_ctx.controller)
                    m_ctx.controller->fetchGCalEvents();
                Q_EMIT recargado();
            });
        });
    });
}

void CalendarModalContent::alCerrar()
{
    m_poll.stop();
}

// --- Confirmation ------------------------------------------------------------------------------

ConfirmarDesconexion::ConfirmarDesconexion(const QString &cuenta, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("¿Desconectar ") + cuenta + QStringLiteral("?"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 8, 24, 20);
    col->setSpacing(10);
    m_titulo = new StyledLabel(QStringLiteral("¿Desconectar ") + cuenta + QStringLiteral("?"), TextRole::TitleLarge, this);
    m_titulo->setWrap(true);
    col->addWidget(m_titulo);
    auto *t = new StyledLabel(QStringLiteral("Tavik dejará de ver los eventos de esa cuenta."), TextRole::BodyMedium, this);
    t->setColor(color(ColorRole::TextMuted));
    t->setWrap(true);
    col->addWidget(t);
    col->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_cancelar = new TextButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setColor(color(ColorRole::TextSecondary));
    m_desconectar = new TextButton(QStringLiteral("Desconectar"), this);
    m_desconectar->setColor(color(ColorRole::Error));
    row->addWidget(m_cancelar);
    row->addWidget(m_desconectar);
    col->addLayout(row);
    connect(m_cancelar, &QAbstractButton::clicked, this, [this] { responder(false); });
    connect(m_desconectar, &QAbstractButton::clicked, this, [this] { responder(true); });
}

ConfirmarDesconexion *ConfirmarDesconexion::open(QWidget *anchor, const QString &cuenta)
{
    if (!anchor)
        return nullptr;
    auto *content = new ConfirmarDesconexion(cuenta);
    BottomSheetOptions options;
    options.maxWidth = 440;
    BottomSheet *sheet = BottomSheet::open(anchor, content, options);
    if (!sheet)
        return nullptr;
    QObject::connect(sheet, &BottomSheet::closed, content, [content](const QVariant &r) {
        if (!content->m_done) {
            content->m_done = true;
            Q_EMIT content->respondido(r.isValid() && r.toBool());
        }
    });
    content->m_cancelar->setFocus();
    return content;
}

QString ConfirmarDesconexion::titulo() const
{
    return m_titulo->text();
}

void ConfirmarDesconexion::responder(bool si)
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->finish(si);
}

// --- Phone calendar sheet ----------------------------------------------------------------------

PhoneCalendarModalContent::PhoneCalendarModalContent(AppContext &ctx, QWidget *parent)
    : SheetBody(parent), m_ctx(ctx)
{
    m_estado = new QWidget(this);
    auto *l = new QVBoxLayout(m_estado);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    columna()->addWidget(m_estado);
    mostrar();
    check();
}

QStringList PhoneCalendarModalContent::filas() const
{
    return m_filas;
}

void PhoneCalendarModalContent::check()
{
    PhoneCalendarService servicio(m_ctx.channels);
    servicio.ensurePermissions(this, [this, servicio](bool granted) {
        auto fin = [this, granted](const QList<QVariantMap> &cals) {
            if (!abierta())
                return;
            m_permitido = granted;
            m_calendarios = cals;
            m_loading = false;
            mostrar();
            Q_EMIT comprobado();
        };
        if (!granted) {
            fin({});
            return;
        }
        servicio.listCalendars(this, fin);
    });
}

void PhoneCalendarModalContent::mostrar()
{
    limpiar(m_estado);
    m_boton = nullptr;
    m_filas.clear();
    auto *l = static_cast<QVBoxLayout *>(m_estado->layout());
    if (m_loading) {
        auto *spin = new Spinner(28, 3, color(ColorRole::Gold), m_estado);
        spin->setAccessibleName(QStringLiteral("Cargando"));
        l->addWidget(spin, 0, Qt::AlignHCenter);
        return;
    }
    TextStyle st = textStyle(TextRole::BodyMedium);
    st.lineHeight = 1.45;
    auto *d = new StyledLabel(
        QStringLiteral("Permite leer los calendarios locales de tu dispositivo móvil sin requerir ninguna cuenta conectada."),
        st, m_estado);
    d->setWrap(true);
    l->addWidget(d);
    if (m_permitido && !m_calendarios.isEmpty()) {
        l->addWidget(new StyledLabel(QStringLiteral("Calendarios locales detectados:"), TextRole::TitleMedium, m_estado));
        for (int i = 0; i < m_calendarios.size() && i < 2; ++i) {
            const QVariantMap &m = m_calendarios[i];
            const QString nombre = m.contains(QStringLiteral("name")) ? m.value(QStringLiteral("name")).toString()
                                                                       : QStringLiteral("Calendario");
            m_filas.append(nombre);
            l->addWidget(fila(QStringLiteral("event_note"), ColorRole::Sky, nombre, {}, m_estado));
        }
    } else if (m_permitido) {
        l->addWidget(new NotaCard(QStringLiteral("No se encontraron calendarios locales en este dispositivo."),
                                  ColorRole::TextMuted, m_estado));
    } else {
        l->addWidget(new NotaCard(QStringLiteral("Faltan permisos de acceso al calendario del sistema."),
                                  ColorRole::Warning, m_estado));
        m_boton = new SheetButton(QStringLiteral("lock_open"), QStringLiteral("Conceder permisos de calendario"),
                                  SheetButton::Estilo::Oro, ColorRole::Gold, m_estado);
        connect(m_boton, &QAbstractButton::clicked, this, &PhoneCalendarModalContent::check);
        l->addWidget(m_boton);
    }
}

// --- Mail sheet --------------------------------------------------------------------------------

MailModalContent::MailModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral(
        "Tavik se integra con la aplicación Mail nativa de macOS para enviar archivos y adjuntos sin pedirte contraseñas."));
    m_estado = new QWidget(this);
    auto *l = new QVBoxLayout(m_estado);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    columna()->addWidget(m_estado);
    cargar();
}

QStringList MailModalContent::notas() const
{
    QStringList out;
    for (NotaCard *n : findChildren<NotaCard *>())
        out.append(n->text());
    return out;
}

void MailModalContent::cargar()
{
    m_cuentas.reset();
    m_mensaje.reset();
    m_permiso = false;
    mostrar();
    if (!m_ctx.mail) {
        // No mail service in this build: the same answer as a host without Mail.
        m_cuentas = QList<CuentaCorreo>{};
        m_mensaje = MailService::kSoloMacOS;
        mostrar();
        return;
    }
    m_ctx.mail->cuentas(this, [this](const MailRespuesta<QList<CuentaCorreo>> &r) {
        if (!abierta())
            return;
        if (r.ok()) {
            m_cuentas = *r.valor;
        } else if (r.noDisponible) {
            m_cuentas = QList<CuentaCorreo>{};
            m_mensaje = r.noDisponible->mensaje;
            m_permiso = r.noDisponible->permiso;
        } else {
            reportUnhandled(r.fallo);
            return;
        }
        mostrar();
    });
}

void MailModalContent::mostrar()
{
    limpiar(m_estado);
    m_ajustes = nullptr;
    m_filas.clear();
    auto *l = static_cast<QVBoxLayout *>(m_estado->layout());
    if (!m_cuentas || m_cuentas->isEmpty()) {
        if (m_mensaje)
            l->addWidget(new NotaCard(*m_mensaje, ColorRole::Warning, m_estado));
        else
            l->addWidget(new NotaCard(QStringLiteral("No se detectaron cuentas en la app Mail de macOS."),
                                      ColorRole::TextMuted, m_estado));
    } else {
        for (const CuentaCorreo &c : *m_cuentas) {
            m_filas.append(c.nombre.isEmpty() ? c.direccion : c.direccion + QStringLiteral(" · ") + c.nombre);
            l->addWidget(fila(QStringLiteral("mail_outline"), ColorRole::Warning, c.direccion, c.nombre, m_estado));
        }
    }
    if (m_permiso) {
        m_ajustes = new SheetButton(QStringLiteral("lock_open"), QStringLiteral("Abrir Ajustes de Privacidad de macOS"),
                                    SheetButton::Estilo::Contorno, ColorRole::Warning, m_estado);
        connect(m_ajustes, &QAbstractButton::clicked, this, [this] {
            if (m_ctx.mail)
                m_ctx.mail->abrirAjustesDeAutomatizacion(this, [] {});
        });
        l->addWidget(m_ajustes);
    }
}

// --- Web-mail sheet ----------------------------------------------------------------------------

RedactarModalContent::RedactarModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral("Cuando le pides a Tavik \"escribe un correo a...\", prepara el texto y lo abre en tu "
                               "cliente web favorito listo para enviar."));
    columna()->addWidget(new StyledLabel(QStringLiteral("Proveedor preferido:"), TextRole::LabelLarge, this));
    auto *host = new QWidget(this);
    auto *flow = new FlowLayout(host, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<ProveedorCorreo, QString>> opciones{
        {ProveedorCorreo::sistema, QStringLiteral("App de correo del sistema")},
        {ProveedorCorreo::gmail, QStringLiteral("Gmail")},
        {ProveedorCorreo::outlook, QStringLiteral("Outlook / Hotmail")},
        {ProveedorCorreo::yahoo, QStringLiteral("Yahoo")},
    };
    for (const auto &[prov, label] : opciones) {
        auto *chip = new Chip(label, host);
        chip->setSelectable(true);
        chip->setProperty("proveedor", int(prov));
        chip->setEnabled(m_ctx.correoWeb != nullptr);
        connect(chip, &QAbstractButton::clicked, this, [this, prov = prov] {
            if (m_ctx.correoWeb)
                m_ctx.correoWeb->elegir(prov);
            mostrar();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    columna()->addWidget(host);
    m_nota = new NotaCard(QString(), ColorRole::TextMuted, this);
    columna()->addWidget(m_nota);
    if (m_ctx.correoWeb)
        connect(m_ctx.correoWeb, &CorreoWeb::cambiado, this, &RedactarModalContent::mostrar);
    mostrar();
}

void RedactarModalContent::mostrar()
{
    const ProveedorCorreo actual = m_ctx.correoWeb ? m_ctx.correoWeb->proveedor() : ProveedorCorreo::gmail;
    for (Chip *c : std::as_const(m_chips))
        c->setSelected(c->property("proveedor").toInt() == int(actual));
    m_nota->set((actual == ProveedorCorreo::sistema ? QStringLiteral("Abre el programa que ya usas")
                                                    : QStringLiteral("Abre la ventana de redactar en el navegador")) +
                    QStringLiteral(". Tavik nunca envía correos sin tu confirmación."),
                ColorRole::TextMuted);
}

// --- Workspace sheet ---------------------------------------------------------------------------

WorkspaceModalContent::WorkspaceModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    if (!m_ctx.workspace) {
        descripcion(QStringLiteral("El Workspace es la carpeta local en el disco de tu ordenador donde Tavik genera y "
                                   "organiza documentos, tablas, notas y presentaciones creadas por voz."));
        columna()->addWidget(new NotaCard(
            QStringLiteral("Disponible y sincronizado cuando ejecutas la app de escritorio de Tavik en tu ordenador."),
            ColorRole::TextMuted, this));
        return;
    }
    descripcion(QStringLiteral(
        "Es la carpeta segura en tu disco donde Tavik genera documentos, tablas, notas y presentaciones."));
    auto *box = new CajaOscura(this);
    box->setObjectName(QStringLiteral("wsBox"));
    auto *bl = new QHBoxLayout(box);
    bl->setContentsMargins(16, 14, 16, 14);
    bl->setSpacing(12);
    bl->addWidget(new IconView(QStringLiteral("folder"), 24, color(ColorRole::Gold), box), 0, Qt::AlignTop);
    auto *tl = new QVBoxLayout;
    tl->setSpacing(4);
    m_ruta = new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)).withWeight(700), box);
    m_ruta->setWrap(true);
    m_conteo = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), box);
    tl->addWidget(m_ruta);
    tl->addWidget(m_conteo);
    bl->addLayout(tl, 1);
    columna()->addWidget(box);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_abrir = new SheetButton(QStringLiteral("folder_open"), QStringLiteral("Abrir en Finder"),
                              SheetButton::Estilo::Contorno, ColorRole::TextPrimary, this);
    m_anclar = new SheetButton(QStringLiteral("push_pin"), QStringLiteral("Anclar a barra lateral"),
                               SheetButton::Estilo::Contorno, ColorRole::Gold, this);
    m_anclar->setIconStyle(IconStyle::Outlined);
    row->addWidget(m_abrir, 1);
    row->addWidget(m_anclar, 1);
    columna()->addLayout(row);
    connect(m_abrir, &QAbstractButton::clicked, this, [this] {
        if (m_ctx.workspace && !m_ctx.workspace->root().isEmpty())
            m_ctx.workspace->revelar(m_ctx.workspace->root(), this, [](const std::optional<QVariant> &) {});
    });
    connect(m_anclar, &QAbstractButton::clicked, this, [this] {
        if (m_ctx.workspace && !m_ctx.workspace->root().isEmpty())
            m_ctx.workspace->anclarEnFinder(this, [](const QString &) {});
    });
    connect(m_ctx.workspace, &WorkspaceService::cambiado, this, &WorkspaceModalContent::mostrar);
    mostrar();
}

QString WorkspaceModalContent::rutaTexto() const
{
    return m_ruta ? m_ruta->text() : QString();
}

QString WorkspaceModalContent::conteoTexto() const
{
    return m_conteo ? m_conteo->text() : QString();
}

void WorkspaceModalContent::mostrar()
{
    if (!m_ctx.workspace || !m_ruta)
        return;
    const QString root = m_ctx.workspace->root();
    m_ruta->setText(root.isEmpty() ? QStringLiteral("Sin ruta asignada") : root);
    int n = 0;
    for (const WsFile &f : m_ctx.workspace->archivos()) {
        if (!f.isDir)
            ++n;
    }
    m_conteo->setText(QString::number(n) + QStringLiteral(" archivos organizados"));
    m_abrir->setEnabled(!root.isEmpty());
    m_anclar->setEnabled(!root.isEmpty());
}

// --- Phone notifications sheet -----------------------------------------------------------------

NotificacionesModalContent::NotificacionesModalContent(IntegracionesView &view, QWidget *parent)
    : SheetBody(parent), m_view(view)
{
    descripcion(QStringLiteral("Permite que Tavik reciba las notificaciones importantes de tu teléfono (WhatsApp, "
                               "llamadas, recordatorios) por Bluetooth."));
    m_nota = new NotaCard(QString(), ColorRole::Warning, this);
    columna()->addWidget(m_nota);
    m_elegir = new SheetButton(QStringLiteral("tune"), QStringLiteral("Elegir qué apps pueden notificar"),
                               SheetButton::Estilo::Oscuro, ColorRole::TextPrimary, this);
    columna()->addWidget(m_elegir);
    QPointer<IntegracionesView> vista(&view);
    connect(m_elegir, &QAbstractButton::clicked, this, [this, vista] {
        cerrarSheet();
        if (vista)
            vista->pushPage(new AppNotificationsScreen(vista->context()));
    });
    if (view.context().controller)
        connect(view.context().controller, &TavikController::changed, this, &NotificacionesModalContent::mostrar);
    mostrar();
}

void NotificacionesModalContent::mostrar()
{
    const bool ancs = m_view.context().controller && m_view.context().controller->status().ancsReady;
    if (ancs)
        m_nota->set(QStringLiteral("Enlace Bluetooth ANCS activo: tu teléfono está transmitiendo alertas a Tavik."),
                    ColorRole::Success);
    else
        m_nota->set(QStringLiteral("Para conectar, abre la app en tu iPhone o Android y empareja por Bluetooth."),
                    ColorRole::Warning);
}

// --- Weather sheet -----------------------------------------------------------------------------

ClimaModalContent::ClimaModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral("Indica tu ciudad para que Tavik consulte la temperatura, probabilidad de lluvia y te "
                               "recomiende si llevar paraguas o chaqueta."));
    m_campo = new TavikTextField(QStringLiteral("Ciudad para el clima"), this);
    m_campo->setHint(QStringLiteral("Ej: Pereira, Bogotá, Madrid, Medellín"));
    m_campo->setText(m_ctx.controller ? m_ctx.controller->proactivity().city : QString());
    columna()->addWidget(m_campo);
    m_guardar = new SheetButton(QStringLiteral("check"), QStringLiteral("Guardar ciudad"), SheetButton::Estilo::Oro,
                                ColorRole::Gold, this);
    columna()->addWidget(m_guardar);
    connect(m_guardar, &QAbstractButton::clicked, this, &ClimaModalContent::guardar);
    connect(m_campo, &TavikTextField::submitted, this, [this] { guardar(); });
}

void ClimaModalContent::guardar()
{
    if (m_guardando)
        return;
    const QString city = m_campo->text().trimmed();
    if (city.isEmpty()) {
        Notice::post(this, QStringLiteral("Escribe el nombre de una ciudad."), NoticeKind::Error);
        return;
    }
    if (!m_ctx.controller)
        return;
    m_guardando = true;
    m_guardar->setBusy(true);
    m_guardar->setLabel(QStringLiteral("Guardando…"));
    m_guardar->setEnabled(false);
    m_ctx.controller->guardarCiudadEnServidor(city, this, [this, city](const std::optional<QString> &message) {
        if (!abierta())
            return;
        m_guardando = false;
        QWidget *window = this->window();
        cerrarSheet();
        const QString text = message ? *message
                                     : QStringLiteral("Ciudad \"") + city +
                                           QStringLiteral("\" guardada. Tavik ya conoce el clima de tu ubicación.");
        Notice::post(window, text, message ? NoticeKind::Error : NoticeKind::Info);
    });
}

// --- News sheet --------------------------------------------------------------------------------

const QStringList &NoticiasModalContent::paises()
{
    static const QStringList list{QStringLiteral("colombia"), QStringLiteral("mexico"), QStringLiteral("argentina"),
                                  QStringLiteral("peru"), QStringLiteral("chile")};
    return list;
}

QString NoticiasModalContent::nombrePais(const QString &id)
{
    if (id.isEmpty())
        return id;
    return id.left(1).toUpper() + id.mid(1);
}

NoticiasModalContent::NoticiasModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral("Selecciona tu país para que Tavik te presente el resumen de prensa y noticias "
                               "destacadas en el momento que se lo pidas o en su resumen matutino."));
    columna()->addWidget(new StyledLabel(QStringLiteral("País para noticias:"), TextRole::LabelLarge, this));
    auto *host = new QWidget(this);
    auto *flow = new FlowLayout(host, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &id : paises()) {
        auto *chip = new Chip(nombrePais(id), host);
        chip->setSelectable(true);
        chip->setEnabled(m_ctx.controller != nullptr);
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            if (m_ctx.controller)
                m_ctx.controller->setCountry(id);
            mostrar();
        });
        chip->setProperty("pais", id);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    columna()->addWidget(host);
    m_nota = new NotaCard(QString(), ColorRole::Success, this);
    columna()->addWidget(m_nota);
    if (m_ctx.controller)
        connect(m_ctx.controller, &TavikController::changed, this, &NoticiasModalContent::mostrar);
    mostrar();
}

void NoticiasModalContent::mostrar()
{
    const QString actual = m_ctx.controller ? m_ctx.controller->proactivity().country : QString();
    for (Chip *c : std::as_const(m_chips))
        c->setSelected(c->property("pais").toString() == actual);
    if (actual.isEmpty())
        m_nota->set(QStringLiteral("Elige un país para recibir noticias."), ColorRole::Warning);
    else
        m_nota->set(QStringLiteral("Noticias configuradas para ") + nombrePais(actual) + QStringLiteral("."),
                    ColorRole::Success);
}

// --- Finance sheet -----------------------------------------------------------------------------

FinanzasModalContent::FinanzasModalContent(IntegracionesView &view, QWidget *parent)
    : SheetBody(parent), m_ctx(view.context())
{
    descripcion(QStringLiteral("Tavik anota tus gastos e ingresos por voz y los suma por categoría. El reporte de ayer "
                               "sale en el inicio de la app."));
    TextStyle st = textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary));
    st.lineHeight = 1.7;
    auto *prueba = new StyledLabel(QStringLiteral("Prueba diciendo:\n• \"Gasté veinte mil en el almuerzo\"\n• \"Me "
                                                  "pagaron dos millones\"\n• \"¿Cuánto gasté ayer?\"\n• \"Borra el "
                                                  "último gasto\""),
                                   st, this);
    prueba->setWrap(true);
    columna()->addWidget(prueba);
    m_mes = new StyledLabel(QString(), textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), this);
    m_mes->setWrap(true);
    columna()->addWidget(m_mes);
    // The sheets' own gold button (never busy here): the shared one's glow paints a dark box
    // inside a sheet body.
    m_abrir = new SheetButton(QStringLiteral("account_balance_wallet"), QStringLiteral("Abrir Finanzas"),
                              SheetButton::Estilo::Oro, ColorRole::Gold, this);
    columna()->addWidget(m_abrir);
    // The finance page replaces the sheet: the sheet closes first, then the page opens over the
    // store with its back arrow.
    QPointer<IntegracionesView> vista(&view);
    connect(m_abrir, &QAbstractButton::clicked, this, [this, vista] {
        cerrarSheet();
        if (vista)
            vista->pushPage(crearFinanzasScreen(vista->context(), nullptr, /*conVolver=*/true));
    });
    if (m_ctx.controller)
        connect(m_ctx.controller, &TavikController::changed, this, &FinanzasModalContent::mostrar);
    mostrar();
}

QString FinanzasModalContent::esteMes() const
{
    return m_mes->isHidden() ? QString() : m_mes->text();
}

void FinanzasModalContent::mostrar()
{
    const auto &res = m_ctx.controller ? m_ctx.controller->finResumen() : std::optional<FinResumen>{};
    if (!res) {
        m_mes->setText(QString());
        m_mes->hide();
        return;
    }
    m_mes->setText(QStringLiteral("Este mes: ") + pesos(res->mes.gastos) + QStringLiteral(" gastados · ") +
                   pesos(res->mes.ingresos) + QStringLiteral(" de ingresos"));
    m_mes->show();
}

// --- Music sheet -------------------------------------------------------------------------------

MusicaModalContent::MusicaModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent)
{
    if (!ctx.musica)
        return;
    descripcion(QStringLiteral("Pídele una canción hablando —\"Tavik, ponme niña negra\"— y la busca y la abre en "
                               "YouTube: en el Mac al instante, y en el teléfono en cuanto tengas la app al frente."));
    descripcion(QStringLiteral("También puede pausar, seguir o saltar lo que ya esté sonando en el computador, sea "
                               "Spotify, Música o una pestaña del navegador."));
    m_abrir = new TextButton(QStringLiteral("Abrir YouTube Music"), this);
    m_abrir->setIconName(QStringLiteral("open_in_new"));
    columna()->addWidget(m_abrir, 0, Qt::AlignHCenter);
    MusicaService *musica = ctx.musica;
    QPointer<MusicaService> guard(musica);
    connect(m_abrir, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->abrirApp();
    });
}

// --- Frame -------------------------------------------------------------------------------------

QWidget *contenidoPara(IntegracionesView &view, const IntegracionDef &entry)
{
    AppContext &ctx = view.context();
    const QString &id = entry.id;
    if (id == QLatin1String("google_calendar"))
        return new CalendarModalContent(ctx, CalendarConfig::google());
    if (id == QLatin1String("outlook_calendar"))
        return new CalendarModalContent(ctx, CalendarConfig::outlook());
    if (id == QLatin1String("correo_web"))
        return new RedactarModalContent(ctx);
    if (id == QLatin1String("apple_mail"))
        return new MailModalContent(ctx);
    if (id == QLatin1String("workspace"))
        return new WorkspaceModalContent(ctx);
    if (id == QLatin1String("notificaciones_celular"))
        return new NotificacionesModalContent(view);
    if (id == QLatin1String("calendario_movil"))
        return new PhoneCalendarModalContent(ctx);
    if (id == QLatin1String("clima_local"))
        return new ClimaModalContent(ctx);
    if (id == QLatin1String("noticias_actualidad"))
        return new NoticiasModalContent(ctx);
    if (id == QLatin1String("finanzas"))
        return new FinanzasModalContent(view);
    if (id == QLatin1String("musica_streaming"))
        return new MusicaModalContent(ctx);
    return new QWidget;
}

ModalAjustesIntegracion::ModalAjustesIntegracion(IntegracionesView &view, const IntegracionDef &entry, QWidget *parent)
    : QWidget(parent), m_entry(entry)
{
    setAccessibleName(entry.nombre);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 8, 24, 24);
    col->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new SoftIcon(entry.icono, color(entry.color), 44, 22, this);
    icon->setSizes(44, 22);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new StyledLabel(entry.nombre, textStyle(TextRole::TitleLarge).withSize(18), this));
    titles->addWidget(new StyledLabel(
        entry.categoria, textStyle(TextRole::LabelLarge).withSize(11.5).withColor(color(entry.color)), this));
    header->addLayout(titles, 1);
    m_close = new IconButton(QStringLiteral("close"), color(ColorRole::TextMuted), 36, 20, this);
    m_close->setAccessibleName(QStringLiteral("Cerrar"));
    header->addWidget(m_close, 0, Qt::AlignTop);
    col->addLayout(header);
    col->addSpacing(16);
    col->addWidget(new Divider(1, this));
    col->addSpacing(18);
    m_body = contenidoPara(view, entry);
    m_body->setParent(this);
    col->addWidget(m_body);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->dismiss();
    });
    if (entry.instalada) {
        col->addSpacing(18);
        m_desinstalar = new TextButton(QStringLiteral("Desinstalar"), this);
        m_desinstalar->setIconName(QStringLiteral("delete_outline"));
        m_desinstalar->setColor(color(ColorRole::TextMuted));
        col->addWidget(m_desinstalar, 0, Qt::AlignHCenter);
        Preferences *prefs = view.context().prefs;
        const QString id = entry.id;
        connect(m_desinstalar, &QAbstractButton::clicked, this, [this, prefs, id] {
            Plugins::instancia().poner(prefs, id, false);
            if (BottomSheet *sheet = BottomSheet::of(this))
                if (sheet->isOpen())
                    sheet->dismiss();
        });
    }
}

}  // namespace tavik

/*
 * Runs the sheet that lists, links and unlinks one provider's calendar accounts. mostrar redraws
 * everything from m_cuentas and m_esperando, so each step changes those first and then calls it.
 * Opening the sheet loads the list; conectar opens the authorisation page in the browser and
 * starts a timer, whose tick asks for the list until it has grown; quitar confirms, unlinks and
 * loads again. Answers come later, possibly after the sheet has closed, so callbacks test
 * abierta() before they store accounts.
 */
#include "screens/store/calendar_sheet.h"

#include "app_context.h"
#include "platform/url_launcher.h"
#include "screens/store/confirmar_desconexion.h"
#include "screens/store/nota_card.h"
#include "screens/store/sheet_button.h"
#include "screens/store/store_sheet_parts.h"
#include "services/calendar/gcal_link_service.h"
#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "services/pairing/vinculo.h"
#include "theme/tavik_theme.h"
#include "widgets/icon_button.h"

#include <QUrlQuery>
#include <QVBoxLayout>

namespace tavik {

namespace {

// Shared by all sheets. conectar reads it each time it starts polling, so a new value applies from
// the next connection on, not to a timer already running.
int g_pollMs = 3000;

}  // namespace

// This config and outlook() hold all that tells the two sheets apart; the class itself has no
// branch per provider.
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

// Base and path are joined as plain text, and the start paths bring their own slash, so `base`
// should not end in one. A token that is absent or empty leaves "t" out altogether.
QUrl CalendarModalContent::direccion(const QString &base, const QString &startPath, const QString &device,
                                     const std::optional<QString> &token)
{
    // Only the service's own base address and a fixed start path: the token goes nowhere else.
    QUrl url(base + startPath);
    QUrlQuery q;
    // QUrlQuery leaves a "+" as it is, and servers commonly read that as a space; encoding first
    // turns "a+b" into "a%2Bb".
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
    // Draws the sheet before any answer exists, so the button and a missing robot ID show at once;
    // cargar fills in the accounts afterwards.
    mostrar();
    cargar();
}

// Empty when there is no controller; callers treat that the same as a robot without an ID.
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

// The order of cases matters: a missing robot ID hides any accounts, then comes a list known to be
// empty, then the rows. While m_cuentas is unset no answer has come, and nothing is shown rather
// than a claim that there are no accounts.
void CalendarModalContent::mostrar()
{
    limpiar(m_estado);
    // These buttons belonged to the rows just cleared, so their pointers go too.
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
            // `cuenta` is captured by value because the loop's reference points into m_cuentas,
            // which the next load replaces.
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
    // A block with no rows or notes is hidden, so it takes no space in the column.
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
            // With no robot there is nothing to ask for; the list becomes empty and recargado is
            // still emitted, so whoever waits for the load sees it end.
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
    // The count to beat: with two accounts loaded, tick waits for a list of three.
    m_base = m_cuentas ? int(m_cuentas->size()) : 0;
    const std::optional<QString> token = m_ctx.vinculo ? m_ctx.vinculo->llaveDe(dev) : std::nullopt;
    const QUrl url = direccion(m_ctx.http ? m_ctx.http->config().baseUrl : serviceBaseUrl(), m_config.startPath, dev, token);
    // State changes only after the launcher has taken the address, so a failed attempt leaves the
    // button ready for another try.
    if (!m_ctx.urls->abrir(url) || !abierta())
        return;
    m_esperando = true;
    // The ID is kept for the whole wait; otherwise a change of robot meanwhile would compare
    // another robot's accounts with m_base.
    m_pollDevice = dev;
    m_poll.stop();
    m_poll.setInterval(g_pollMs);
    m_poll.start();
    mostrar();
}

// Asks once per interval. A list no longer than m_base changes nothing and the timer runs on, with
// no limit on the number of tries; a longer list or the closing of the sheet ends it.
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

// The row is not removed here: after the unlink the list is fetched again and redrawn from the
// answer, whatever result the unlink gave. An account the service still reports therefore stays on
// the sheet.
void CalendarModalContent::quitar(const QString &cuenta)
{
    auto *dialog = ConfirmarDesconexion::open(this, cuenta);
    if (!dialog)
        return;
    connect(dialog, &ConfirmarDesconexion::respondido, this, [this, cuenta](bool si) {
        if (!si || !abierta())
            return;
        GCalLinkService(m_ctx.http).unlinkAccount(device(), cuenta, this, [this](bool) {
            // Read again because the ID may have gone while the unlink was running; cargar then
            // handles the empty case.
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

// Stops further requests; an answer already on its way is left to the abierta() test in tick.
void CalendarModalContent::alCerrar()
{
    m_poll.stop();
}

}  // namespace tavik

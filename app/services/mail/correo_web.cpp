/*
 * Turns a subject, a body and recipients into a compose address for the chosen mail provider and
 * opens it. init() and elegir() set m_proveedor; abrir() reads it through the member componer(),
 * which passes it to the static one, where the address is built from the arguments alone. Query
 * values and "mailto:" recipients go through different encoders, since "@" stays readable only in
 * the latter.
 */
#include "services/mail/correo_web.h"

#include "platform/url_launcher.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QUrl>

#include <utility>

namespace tavik {

namespace {

// One URI component, as encodeURIComponent writes it: letters, digits and - _ . ! ~ * ' ( )
// stay; every other character becomes the percent-encoded bytes of its UTF-8 form.
QString componente(const QString &text)
{
    // "a b&c" becomes "a%20b%26c", so an "&" in a subject cannot start a new field.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

// One address of a "mailto:" address part: what a URI does not allow, "%", and
// "/", "?", "#", "[", "]", "&", ";", "=" are encoded; "@" stays.
QString direccionMailto(const QString &text)
{
    // A "?" inside an address becomes "%3F" and so cannot open the query part.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$'()*+,:@")));
}

}  // namespace

CorreoWeb::CorreoWeb(Preferences *prefs, UrlLauncher *urls, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_urls(urls)
{
}

// These names are what the preference stores and what deNombre() compares with; after a change
// here, choices stored earlier would be read as sistema.
QString CorreoWeb::nombre(ProveedorCorreo proveedor)
{
    switch (proveedor) {
    case ProveedorCorreo::gmail:
        return QStringLiteral("gmail");
    case ProveedorCorreo::outlook:
        return QStringLiteral("outlook");
    case ProveedorCorreo::yahoo:
        return QStringLiteral("yahoo");
    case ProveedorCorreo::sistema:
        break;
    }
    return QStringLiteral("sistema");
}

ProveedorCorreo CorreoWeb::deNombre(const QString &texto)
{
    // The match is exact, so "Gmail" gives sistema. That provider is left out of the list because
    // it is the fallback.
    for (ProveedorCorreo p : {ProveedorCorreo::gmail, ProveedorCorreo::outlook, ProveedorCorreo::yahoo})
        if (texto == nombre(p))
            return p;
    return ProveedorCorreo::sistema;
}

void CorreoWeb::init()
{
    // The member is set directly instead of through elegir(), so the stored text is not rewritten
    // and the signal goes out even when the provider stays the same.
    m_proveedor = deNombre(m_prefs ? m_prefs->string(QString::fromLatin1(kPreferencia), QString()) : QString());
    Q_EMIT cambiado();
}

void CorreoWeb::elegir(ProveedorCorreo proveedor)
{
    if (proveedor == m_proveedor)
        return;
    // Set before the signal, so a listener that reads proveedor() gets the new choice.
    m_proveedor = proveedor;
    Q_EMIT cambiado();
    if (m_prefs)
        m_prefs->setString(QString::fromLatin1(kPreferencia), nombre(proveedor));
}

QString CorreoWeb::componer(const QString &asunto, const QString &cuerpo, const QStringList &destinatarios) const
{
    return componer(m_proveedor, asunto, cuerpo, destinatarios);
}

QString CorreoWeb::componer(ProveedorCorreo proveedor, const QString &asunto, const QString &cuerpo,
                            const QStringList &destinatarios)
{
    // Blank recipients are dropped to avoid stray commas; the others keep their surrounding
    // spaces.
    QStringList recipientes;
    for (const QString &d : destinatarios)
        if (!d.trimmed().isEmpty())
            recipientes.append(d);
    const QString to = recipientes.join(QLatin1Char(','));
    // Gmail's compose page takes the subject as "su", the others as "subject".
    const QString claveAsunto = proveedor == ProveedorCorreo::gmail ? QStringLiteral("su") : QStringLiteral("subject");

    QList<std::pair<QString, QString>> entradas;
    if (proveedor == ProveedorCorreo::gmail) {
        entradas.append({QStringLiteral("view"), QStringLiteral("cm")});
        entradas.append({QStringLiteral("fs"), QStringLiteral("1")});
    }
    // For sistema the recipients go before the "?", in the address part, so they are left out of
    // the query.
    if (!to.isEmpty() && proveedor != ProveedorCorreo::sistema)
        entradas.append({QStringLiteral("to"), to});
    if (!asunto.isEmpty())
        entradas.append({claveAsunto, asunto});
    if (!cuerpo.isEmpty())
        entradas.append({QStringLiteral("body"), cuerpo});

    // Gmail with just the subject "Sí & no" gives "view=cm&fs=1&su=S%C3%AD%20%26%20no".
    QStringList pares;
    for (const auto &[clave, valor] : std::as_const(entradas))
        pares.append(componente(clave) + QLatin1Char('=') + componente(valor));
    const QString query = pares.join(QLatin1Char('&'));

    QString base;
    switch (proveedor) {
    case ProveedorCorreo::sistema: {
        // Each address is encoded alone and the joining commas stay literal: "mailto:a@b,c@d". In
        // the web addresses the joined list is one value, so its commas become "%2C".
        QStringList direcciones;
        for (const QString &d : std::as_const(recipientes))
            direcciones.append(direccionMailto(d));
        base = QStringLiteral("mailto:") + direcciones.join(QLatin1Char(','));
        return query.isEmpty() ? base : base + QLatin1Char('?') + query;
    }
    case ProveedorCorreo::gmail:
        base = QStringLiteral("https://mail.google.com/mail/");
        break;
    case ProveedorCorreo::outlook:
        base = QStringLiteral("https://outlook.live.com/mail/0/deeplink/compose");
        break;
    case ProveedorCorreo::yahoo:
        base = QStringLiteral("https://compose.mail.yahoo.com/");
        break;
    }
    return base + QLatin1Char('?') + query;
}

bool CorreoWeb::abrir(const QString &asunto, const QString &cuerpo, const QStringList &destinatarios)
{
    if (!m_urls)
        return false;
    try {
        // The text is already percent-encoded, so it is parsed as such; strict mode makes a
        // malformed address invalid, which ends as false here.
        const QUrl url = QUrl::fromEncoded(componer(asunto, cuerpo, destinatarios).toUtf8(), QUrl::StrictMode);
        return url.isValid() && m_urls->abrir(url);
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("correo web: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logDebug(QStringLiteral("correo web: unknown error"));
    }
    return false;
}

}  // namespace tavik

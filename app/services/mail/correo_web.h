#pragma once

// The owner's choice of mail for composing (the system's mail program through "mailto:", or the
// compose page of Gmail, Outlook on the web or Yahoo Mail), and the compose address for it.
// The choice is kept in the preference "correo_proveedor".
//
// A compose address carries only the recipients, the subject and the body, each percent-encoded
// as one component, so no outside text can add or change another field of the address.

#include "app_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace tavik {

class Preferences;
class UrlLauncher;

enum class ProveedorCorreo { sistema, gmail, outlook, yahoo };

class TAVIK_APP_EXPORT CorreoWeb : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPreferencia = "correo_proveedor";

    // `prefs` and `urls` are not owned and may be null (nothing stored, nothing opened).
    CorreoWeb(Preferences *prefs, UrlLauncher *urls, QObject *parent = nullptr);

    ProveedorCorreo proveedor() const { return m_proveedor; }

    // Reads the preference ("sistema", "gmail", "outlook" or "yahoo"; anything else is sistema)
    // and notifies.
    void init();
    // Chooses another provider: notifies, then stores its name. The same one again does nothing.
    void elegir(ProveedorCorreo proveedor);

    // The compose address of the current provider.
    QString componer(const QString &asunto, const QString &cuerpo, const QStringList &destinatarios) const;
    static QString componer(ProveedorCorreo proveedor, const QString &asunto, const QString &cuerpo,
                            const QStringList &destinatarios);
    // Opens componer()'s address; false when it could not be opened.
    bool abrir(const QString &asunto, const QString &cuerpo, const QStringList &destinatarios);

    static QString nombre(ProveedorCorreo proveedor);
    static ProveedorCorreo deNombre(const QString &nombre);

Q_SIGNALS:
    void cambiado();

private:
    Preferences *m_prefs;
    UrlLauncher *m_urls;
    ProveedorCorreo m_proveedor = ProveedorCorreo::sistema;
};

}  // namespace tavik

#pragma once

// Asks the service, at start and each time the app comes back to the foreground, whether
// awaited mail has arrived, and shows it in a dialog over whatever the window shows. A check
// with no device id yet tries again (every 3 s, at most 20 times); a check while another runs or
// while the dialog is open is dropped. Nothing is sent back after showing.

#include "app_export.h"
#include "screens/mail/correo_popup_dialog.h"
#include "services/music/musica_pendiente.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tavik {

class AppContext;
class CorreoPopupDialog;
class TavikHttp;
class UrlLauncher;

class TAVIK_APP_EXPORT CorreoPopup : public QObject {
    Q_OBJECT
public:
    using DeviceId = std::function<QString()>;
    // Where the dialog opens: the widget whose window it covers; null when there is none now.
    using Anfitrion = std::function<QWidget *()>;

    // `http` must outlive this object; `urls` (not owned) opens the mails' links.
    CorreoPopup(TavikHttp &http, UrlLauncher *urls, Anfitrion anfitrion, DeviceId deviceId, ChequeoTiming timing = {},
                QObject *parent = nullptr);
    ~CorreoPopup() override;

    void iniciar(AppContext &context);
    // Stops listening to the foreground; a retry already scheduled still runs.
    void terminar();
    void revisar(int intento = 0);

    bool ocupado() const { return m_ocupado; }
    bool mostrando() const { return m_mostrando; }
    CorreoPopupDialog *dialogo() const { return m_dialogo; }

Q_SIGNALS:
    // A check ended without a dialog, or the dialog closed.
    void revisado();
    void mostrado(tavik::CorreoPopupDialog *dialogo);

private:
    void terminarCheck();

    TavikHttp &m_http;
    UrlLauncher *m_urls;
    Anfitrion m_anfitrion;
    DeviceId m_deviceId;
    ChequeoTiming m_timing;
    bool m_ocupado = false;
    bool m_mostrando = false;
    QPointer<CorreoPopupDialog> m_dialogo;
    QMetaObject::Connection m_activa;
};

}  // namespace tavik

#pragma once

// Asks the service, at start and each time the app comes back to the foreground, whether
// awaited mail has arrived, and shows it in a dialog over whatever the window shows. A check
// with no device id yet tries again (every 3 s, at most 20 times); a check while another runs or
// while the dialog is open is dropped. Nothing is sent back after showing. The dialog itself is
// the screens' business: whoever builds the popup hands it the presenter that opens one
// (CorreoPopupDialog::presentador).

#include "app_export.h"
#include "models/correo.h"
#include "services/music/musica_pendiente.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tavik {

class AppContext;
class TavikHttp;

class TAVIK_APP_EXPORT CorreoPopup : public QObject {
    Q_OBJECT
public:
    using DeviceId = std::function<QString()>;
    // Where the dialog opens: the widget whose window it covers; null when there is none now.
    using Anfitrion = std::function<QWidget *()>;
    // Opens the dialog listing `correos` under `titulo` over the window that holds `anfitrion`
    // and answers it (null when none opened). It calls `cerrado` once the owner closes it. A
    // dialog still open when the popup goes away is deleted with it.
    using Presentador = std::function<QWidget *(QWidget *anfitrion, const QString &titulo,
                                                const QList<CorreoLlegado> &correos, std::function<void()> cerrado)>;

    // `http` must outlive this object.
    CorreoPopup(TavikHttp &http, Anfitrion anfitrion, Presentador presentador, DeviceId deviceId,
                ChequeoTiming timing = {}, QObject *parent = nullptr);
    ~CorreoPopup() override;

    void iniciar(AppContext &context);
    // Stops listening to the foreground; a retry already scheduled still runs.
    void terminar();
    void revisar(int intento = 0);

    bool ocupado() const { return m_ocupado; }
    bool mostrando() const { return m_mostrando; }
    // The dialog open now, if any.
    QWidget *dialogo() const { return m_dialogo; }

Q_SIGNALS:
    // A check ended without a dialog, or the dialog closed.
    void revisado();
    void mostrado(QWidget *dialogo);

private:
    void terminarCheck();

    TavikHttp &m_http;
    Anfitrion m_anfitrion;
    Presentador m_presentador;
    DeviceId m_deviceId;
    ChequeoTiming m_timing;
    bool m_ocupado = false;
    bool m_mostrando = false;
    quint64 m_vez = 0;  // which dialog is the one shown (a late close of another changes nothing)
    QPointer<QWidget> m_dialogo;
    QMetaObject::Connection m_activa;
};

}  // namespace tavik

#pragma once

// Pairs this computer with the robot whose id the owner entered. It asks the service whether
// the robot has an owner, then offers one of three paths: protect an ownerless robot with a new
// 6-digit PIN and a recovery e-mail, enter the PIN of an owned robot, or reset a forgotten PIN
// with a code mailed to the owner. Every successful call stores a pairing token through
// Vinculo, whose notification moves the root view on; the screen itself stores nothing.
// Answers that arrive after the screen is gone are dropped.

#include "app_context.h"
#include "app_export.h"
#include "screens/pairing/vinculo_textos.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavik {

class GoldButton;
class StyledLabel;
class TavikTextField;
class TextButton;
class VincRes;

class TAVIK_APP_EXPORT VinculoScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;

    // `onNoEsMio` runs for "Este no es mi Tavik", `onAhoraNo` for "Ahora no" (no button without
    // it), `onListo` after a create, enter or reset call answered 200.
    VinculoScreen(AppContext &context, QString deviceId, std::function<void()> onNoEsMio,
                  std::function<void()> onAhoraNo, std::function<void()> onListo = {}, QWidget *parent = nullptr);

    const QString &deviceId() const { return m_deviceId; }
    VinculoModo modo() const { return m_modo; }
    bool busy() const { return m_busy; }
    // The error under the body; empty when none.
    QString errorText() const { return m_error; }
    QString ownerEmail() const { return m_email; }

    TavikTextField *pinField() const { return m_pin; }
    TavikTextField *pin2Field() const { return m_pin2; }
    TavikTextField *emailField() const { return m_emailField; }
    TavikTextField *codeField() const { return m_code; }
    // The title and explanation shown now (empty while loading).
    QString shownTitle() const;
    QString shownText() const;

signals:
    void modoChanged(tavik::VinculoModo modo);
    void busyChanged(bool busy);

private:
    void consultar();
    void crear();
    void entrar();
    void olvide();
    void restablecer();
    bool pinesOk();
    void limpiar();
    using Call = std::function<void(QObject *context, std::function<void(const VincRes &)> done)>;
    void correr(Call call);

    void setModo(VinculoModo modo);
    void setError(const QString &error);
    void setBusy(bool busy);
    void rebuild();
    void refreshEnabled();
    TavikTextField *makeField(bool digits, bool obscured, const QString &icon);

    AppContext &m_ctx;
    QString m_deviceId;
    std::function<void()> m_onNoEsMio;
    std::function<void()> m_onAhoraNo;
    std::function<void()> m_onListo;

    VinculoModo m_modo = VinculoModo::cargando;
    bool m_busy = false;
    QString m_error;
    QString m_email;

    TavikTextField *m_pin;
    TavikTextField *m_pin2;
    TavikTextField *m_emailField;
    TavikTextField *m_code;
    QWidget *m_park;  // holds the fields the mode does not show

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    StyledLabel *m_title = nullptr;
    StyledLabel *m_text = nullptr;
    GoldButton *m_primary = nullptr;      // "Guardar PIN", "Vincular", "Cambiar PIN", "Reintentar"
    TextButton *m_secondary = nullptr;    // "Olvidé el PIN", "Volver"
    StyledLabel *m_errorLabel;
    QWidget *m_errorGap;
    QWidget *m_footer;
    QVBoxLayout *m_footerLayout;
    TextButton *m_footerButton = nullptr;  // "Ahora no", "Este no es mi Tavik"
};

}  // namespace tavik

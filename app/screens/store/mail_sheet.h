#pragma once

// The body of the Mail sheet: the accounts of the system's Mail app, or why there are none.

#include "app_export.h"
#include "screens/store/sheet_body.h"
#include "services/mail/mail_scripts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

class AppContext;
class SheetButton;

class TAVIK_APP_EXPORT MailModalContent : public SheetBody {
    Q_OBJECT
public:
    MailModalContent(AppContext &ctx, QWidget *parent = nullptr);
    SheetButton *ajustesButton() const { return m_ajustes; }
    QStringList filas() const { return m_filas; }
    QStringList notas() const;

private:
    void cargar();
    void mostrar();
    AppContext &m_ctx;
    std::optional<QList<CuentaCorreo>> m_cuentas;
    std::optional<QString> m_mensaje;
    bool m_permiso = false;
    QWidget *m_estado;
    SheetButton *m_ajustes = nullptr;
    QStringList m_filas;
};

}  // namespace tavik

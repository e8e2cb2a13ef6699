#pragma once

// The confirmation before an account is unlinked.

#include "app_export.h"

#include <QString>
#include <QWidget>

namespace tavik {

class StyledLabel;
class TextButton;

// The unlink confirmation ("¿Desconectar <cuenta>?"), drawn inside the window; closed(true)
// for "Desconectar", false for "Cancelar" or dismissal.
class TAVIK_APP_EXPORT ConfirmarDesconexion : public QWidget {
    Q_OBJECT
public:
    static ConfirmarDesconexion *open(QWidget *anchor, const QString &cuenta);
    TextButton *cancelar() const { return m_cancelar; }
    TextButton *desconectar() const { return m_desconectar; }
    QString titulo() const;
    void responder(bool si);

Q_SIGNALS:
    void respondido(bool si);

private:
    explicit ConfirmarDesconexion(const QString &cuenta, QWidget *parent = nullptr);
    StyledLabel *m_titulo;
    TextButton *m_cancelar;
    TextButton *m_desconectar;
    bool m_done = false;
};

}  // namespace tavik

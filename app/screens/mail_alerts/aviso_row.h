#pragma once

// One alert's row in the "Esperando" card: a dot (waiting) or a check (finished), what the
// alert waits for and its detail line; a waiting alert also has "Editar" and "Dejar de
// esperar". A row shows new data for its alert in place (the same widget), so a refresh leaves
// the focus and a press on its buttons alone.

#include "app_export.h"
#include "models/correo.h"

#include <QDate>
#include <QWidget>

namespace tavik {

class IconButton;
class StyledLabel;

class TAVIK_APP_EXPORT AvisoRow : public QWidget
{
    Q_OBJECT

public:
    // `activo`: a waiting alert's row (with its buttons); it stays one.
    AvisoRow(const CorreoAviso &aviso, bool activo, const QDate &hoy, QWidget *parent = nullptr);

    const CorreoAviso &aviso() const { return m_aviso; }
    // Shows `aviso` as of `hoy`: only what changed is changed.
    void set(const CorreoAviso &aviso, const QDate &hoy);

    IconButton *editButton() const { return m_edit; }
    IconButton *cancelButton() const { return m_cancel; }

signals:
    void editarPedido();
    void cancelarPedido();

private:
    CorreoAviso m_aviso;
    QDate m_hoy;
    StyledLabel *m_title;
    StyledLabel *m_detail;
    IconButton *m_edit = nullptr;
    IconButton *m_cancel = nullptr;
};

}  // namespace tavik

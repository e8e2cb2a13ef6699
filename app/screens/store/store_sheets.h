#pragma once

// The settings sheet of a store entry: the frame (icon, name, category, close, body, "Desinstalar")
// and the choice of the entry's body.

#include "app_export.h"
#include "screens/store/store_catalogo.h"

#include <QWidget>

namespace tavik {

class IconButton;
class IntegracionesView;
class TextButton;

// The sheet frame: header, divider, body, and "Desinstalar" when the entry is installed.
class TAVIK_APP_EXPORT ModalAjustesIntegracion : public QWidget {
    Q_OBJECT
public:
    ModalAjustesIntegracion(IntegracionesView &view, const IntegracionDef &entry, QWidget *parent = nullptr);
    const IntegracionDef &entry() const { return m_entry; }
    QWidget *body() const { return m_body; }
    IconButton *closeButton() const { return m_close; }
    TextButton *desinstalar() const { return m_desinstalar; }

private:
    IntegracionDef m_entry;
    QWidget *m_body;
    IconButton *m_close;
    TextButton *m_desinstalar = nullptr;
};

// Makes the body of an entry's sheet.
TAVIK_APP_EXPORT QWidget *contenidoPara(IntegracionesView &view, const IntegracionDef &entry);

}  // namespace tavik

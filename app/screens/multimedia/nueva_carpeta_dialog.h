#pragma once

// The "Nueva carpeta" dialog, drawn inside the window: one text field, which takes the focus,
// and the buttons "Cancelar" and "Crear". closed() answers the field's text for "Crear" or
// Enter, an invalid value for "Cancelar", Esc or a click outside the panel.

#include "app_export.h"
#include "widgets/in_window_dialog.h"

class QLineEdit;

namespace tavik {

class TextButton;

class TAVIK_APP_EXPORT NuevaCarpetaDialog : public InWindowDialog {
    Q_OBJECT
public:
    // Opens over the window that holds `anchor`, and closes with it; nullptr when `anchor` is null.
    static NuevaCarpetaDialog *open(QWidget *anchor);

    QLineEdit *field() const { return m_field; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *createButton() const { return m_create; }

private:
    explicit NuevaCarpetaDialog(QWidget *anchor);

    QLineEdit *m_field;
    TextButton *m_cancel;
    TextButton *m_create;
};

}  // namespace tavik

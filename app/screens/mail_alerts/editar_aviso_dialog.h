#pragma once

// The edit dialog of a mail alert, drawn inside the window: the title "Editar aviso", three
// choice chips ("Remitente", "Asunto", "Cualquier correo"), the text field (hidden for any mail)
// with its hint, the note for senders, and "Cancelar" / "Guardar". closed() answers true for
// "Guardar", false for "Cancelar", an invalid value when dismissed (a click outside the panel or
// Esc).

#include "app_export.h"
#include "models/correo.h"
#include "widgets/in_window_dialog.h"

#include <QList>

namespace tavik {

class Chip;
class StyledLabel;
class TavikTextField;
class TextButton;

class TAVIK_APP_EXPORT EditarAvisoDialog : public InWindowDialog
{
    Q_OBJECT

public:
    // Opens over the window that holds `anchor`, and closes with it; nullptr when `anchor` is null.
    static EditarAvisoDialog *open(QWidget *anchor, const CorreoAviso &aviso);

    // The kind chosen ("remitente", "asunto" or "cualquiera") and the field's text.
    QString tipo() const { return m_tipo; }
    QString texto() const;
    void setTipo(const QString &tipo);

    // The hint of the field for a kind, and the example sender address it shows.
    static QString hintPara(const QString &tipo);
    static QString kEjemploRemitente;

    TavikTextField *field() const { return m_field; }
    StyledLabel *note() const { return m_note; }
    QList<Chip *> chips() const { return m_chips; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *saveButton() const { return m_save; }

private:
    EditarAvisoDialog(QWidget *anchor, const CorreoAviso &aviso);

    QString m_tipo;
    QList<Chip *> m_chips;
    TavikTextField *m_field;
    StyledLabel *m_note;
    TextButton *m_cancel;
    TextButton *m_save;
};

}  // namespace tavik

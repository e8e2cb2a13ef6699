#pragma once

// The edit dialog of a mail alert, drawn inside the window (no nested event loop): the title
// "Editar aviso", three choice chips ("Remitente", "Asunto", "Cualquier correo"), the text field
// (hidden for any mail) with its hint, the note for senders, and "Cancelar" / "Guardar". It
// answers once through closed(): true for "Guardar", false for "Cancelar", an invalid value when
// dismissed (a click outside the panel or Esc). It deletes itself after closing.

#include "app_export.h"
#include "models/correo.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tavik {

class Chip;
class StyledLabel;
class TavikTextField;
class TextButton;

class TAVIK_APP_EXPORT EditarAvisoDialog : public QWidget
{
    Q_OBJECT

public:
    // Opens over the window that holds `anchor`; nullptr when `anchor` is null.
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
    QRect panelGeometry() const { return m_panel; }
    bool isOpen() const { return m_open; }

    void finish(const QVariant &answer);
    void dismiss() { finish(QVariant()); }

Q_SIGNALS:
    void closed(const QVariant &answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EditarAvisoDialog(QWidget *window, const CorreoAviso &aviso);
    void relayout();

    QString m_tipo;
    QWidget *m_panelWidget;
    QList<Chip *> m_chips;
    TavikTextField *m_field;
    StyledLabel *m_note;
    TextButton *m_cancel;
    TextButton *m_save;
    QRect m_panel;
    bool m_open = true;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace tavik

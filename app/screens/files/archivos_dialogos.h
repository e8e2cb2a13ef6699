#pragma once

// The dialogs of the Files screen, drawn inside the window (see InWindowDialog): the text
// prompt, the trash confirmation, the text editor and the send-by-mail dialog. Each answers once
// through closed(); an invalid answer means it was cancelled or dismissed (Esc, a click outside
// the panel).

#include "app_export.h"
#include "services/mail/mail_service.h"
#include "services/workspace/ws_file.h"
#include "widgets/in_window_dialog.h"

#include <QPointer>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace tavik {

class GoldButton;
class StyledLabel;
class TextButton;

// What the Files screen listens to: closed() of any of its dialogs.
using DialogoArchivos = InWindowDialog;

// "_pedirTexto": a title, one field labelled `label` (prefilled, focused), "Cancelar" and
// "Aceptar". Answers the field's text untrimmed.
class TAVIK_APP_EXPORT PedirTextoDialog : public InWindowDialog {
    Q_OBJECT
public:
    static PedirTextoDialog *open(QWidget *anchor, const QString &label, const QString &initial,
                                  const QString &title, int lineas = 1);
    QString text() const;
    void setText(const QString &text);
    TextButton *cancelButton() const { return m_cancel; }
    GoldButton *acceptButton() const { return m_accept; }
    QWidget *field() const;

private:
    PedirTextoDialog(QWidget *anchor, const QString &label, const QString &initial, const QString &title, int lineas);
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    TextButton *m_cancel;
    GoldButton *m_accept;
};

// "¿Mandar a la Papelera?": answers true for "Mandar a la Papelera", false for "Cancelar".
class TAVIK_APP_EXPORT ConfirmarPapeleraDialog : public InWindowDialog {
    Q_OBJECT
public:
    static ConfirmarPapeleraDialog *open(QWidget *anchor, const QString &fileName);
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *trashButton() const { return m_trash; }

private:
    ConfirmarPapeleraDialog(QWidget *anchor, const QString &fileName);
    TextButton *m_cancel;
    TextButton *m_trash;
};

// The text editor (760 by 560): the file name, the text in the monospaced style, "Cerrar sin
// guardar" and "Guardar" (answers the whole text, as texto() gives it).
class TAVIK_APP_EXPORT EditorDialog : public InWindowDialog {
    Q_OBJECT
public:
    static EditorDialog *open(QWidget *anchor, const QString &fileName, const QString &text);
    QPlainTextEdit *editor() const { return m_editor; }
    // The text as the owner sees it: its lines joined with LF, every other character as it is
    // (no-break spaces and line separators too, which the plain-text form would turn into
    // spaces and line feeds).
    QString texto() const;
    TextButton *closeButton() const { return m_close; }
    GoldButton *saveButton() const { return m_save; }

private:
    EditorDialog(QWidget *anchor, const QString &fileName, const QString &text);
    QPlainTextEdit *m_editor;
    TextButton *m_close;
    GoldButton *m_save;
};

// "Enviar por correo": the sender (loading bar, one account, or a choice), recipients, subject,
// message, the attachment, the error in red, "Cancelar", "Preparar borrador", "Enviar ahora".
// Answers the success notice's text when Mail took the message; stays open on a failure.
class TAVIK_APP_EXPORT CorreoDialog : public InWindowDialog {
    Q_OBJECT
public:
    static CorreoDialog *open(QWidget *anchor, MailService *mail, const WsFile &file);

    QLineEdit *para() const { return m_para; }
    QLineEdit *asunto() const { return m_asunto; }
    QPlainTextEdit *cuerpo() const { return m_cuerpo; }
    QComboBox *cuentasBox() const { return m_cuentasBox; }
    StyledLabel *desde() const { return m_desde; }
    StyledLabel *errorLabel() const { return m_error; }
    QProgressBar *loadingBar() const { return m_loading; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *draftButton() const { return m_draft; }
    GoldButton *sendButton() const { return m_send; }
    std::optional<QList<CuentaCorreo>> cuentas() const { return m_cuentas; }
    std::optional<CuentaCorreo> elegida() const { return m_elegida; }
    bool enviando() const { return m_enviando; }

    void mandar(bool enviar);

private:
    CorreoDialog(QWidget *anchor, MailService *mail, const WsFile &file);
    void cargarCuentas();
    void refrescar();

    QPointer<MailService> m_mail;
    WsFile m_file;
    std::optional<QList<CuentaCorreo>> m_cuentas;
    std::optional<CuentaCorreo> m_elegida;
    std::optional<QString> m_errorText;
    bool m_enviando = false;

    QProgressBar *m_loading;
    QComboBox *m_cuentasBox;
    StyledLabel *m_enviarDesde;
    StyledLabel *m_desde;
    QLineEdit *m_para;
    QLineEdit *m_asunto;
    QPlainTextEdit *m_cuerpo;
    StyledLabel *m_error;
    TextButton *m_cancel;
    TextButton *m_draft;
    GoldButton *m_send;
};

}  // namespace tavik

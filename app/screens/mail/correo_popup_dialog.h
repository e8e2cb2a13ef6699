#pragma once

// The arrived-mail dialog, drawn inside the window over whatever it shows (see InWindowDialog):
// a click outside the dialog closes it, as do "Cerrar" and Esc. Each mail is a row with its
// subject and sender; a row whose mail has a link opens it (web or mail addresses only) and the
// dialog stays open.

#include "app_export.h"
#include "models/correo.h"
#include "services/mail/correo_popup.h"
#include "widgets/in_window_dialog.h"

#include <QList>
#include <QString>

namespace tavik {

class UrlLauncher;

// What a row shows, computed apart from the widget.
struct TAVIK_APP_EXPORT CorreoPopupFila {
    QString asunto;   // "(sin asunto)" for an empty subject
    QString de;
    QString url;      // empty: the row cannot be opened
    bool abrible = false;

    static CorreoPopupFila desde(const CorreoLlegado &correo);
};

class TAVIK_APP_EXPORT CorreoPopupDialog : public InWindowDialog {
    Q_OBJECT
public:
    static constexpr int kAnchoContenido = 420;

    // Opens over the window that holds `anchor`; `urls` (not owned, may be null) opens links.
    CorreoPopupDialog(QWidget *anchor, const QString &titulo, const QList<CorreoLlegado> &correos, UrlLauncher *urls);

    // What CorreoPopup is given to show the arrived mails: this dialog, its links opened through
    // `urls` (not owned, may be null).
    static CorreoPopup::Presentador presentador(UrlLauncher *urls);

    QString titulo() const { return m_titulo; }
    const QList<CorreoPopupFila> &filas() const { return m_filas; }
    // The row widgets, in order.
    QList<QWidget *> filaWidgets() const { return m_filaWidgets; }

    // Closes the dialog (once); it deletes itself afterwards.
    void cerrar();

Q_SIGNALS:
    void cerrado();

private:
    void abrirFila(int index);

    QString m_titulo;
    QList<CorreoPopupFila> m_filas;
    QList<QWidget *> m_filaWidgets;
    UrlLauncher *m_urls;
};

}  // namespace tavik

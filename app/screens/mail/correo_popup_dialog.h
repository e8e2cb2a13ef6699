#pragma once

// The arrived-mail dialog, drawn inside the window over whatever it shows (no window of its
// own, no nested event loop): a scrim dims the window and takes clicks outside the dialog, which
// close it, as do "Cerrar" and Esc. Each mail is a row with its subject and sender; a row whose
// mail has a link opens it (web or mail addresses only) and the dialog stays open.

#include "app_export.h"
#include "models/correo.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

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

class TAVIK_APP_EXPORT CorreoPopupDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnchoContenido = 420;

    // Opens over the window that holds `anchor`; `urls` (not owned, may be null) opens links.
    CorreoPopupDialog(QWidget *anchor, const QString &titulo, const QList<CorreoLlegado> &correos, UrlLauncher *urls);

    QString titulo() const { return m_titulo; }
    const QList<CorreoPopupFila> &filas() const { return m_filas; }
    QWidget *panel() const { return m_panel; }
    // The row widgets, in order.
    QList<QWidget *> filaWidgets() const { return m_filaWidgets; }

    // Closes the dialog (once); it deletes itself afterwards.
    void cerrar();

Q_SIGNALS:
    void cerrado();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abrirFila(int index);
    void relayout();

    QString m_titulo;
    QList<CorreoPopupFila> m_filas;
    QList<QWidget *> m_filaWidgets;
    QWidget *m_panel = nullptr;
    UrlLauncher *m_urls;
    bool m_cerrado = false;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace tavik

#pragma once

// The "Nueva carpeta" dialog, drawn inside the window (no nested event loop): a scrim and a
// centred panel with one text field, which takes the focus, and the buttons "Cancelar" and
// "Crear". It answers once through closed(): the field's text for "Crear" or Enter, an invalid
// value for "Cancelar", Esc or a click outside the panel. It deletes itself after closing.

#include "app_export.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLineEdit;

namespace tavik {

class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT NuevaCarpetaDialog : public QWidget {
    Q_OBJECT
public:
    // Opens over the window that holds `anchor`; nullptr when `anchor` is null.
    static NuevaCarpetaDialog *open(QWidget *anchor);

    QLineEdit *field() const { return m_field; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *createButton() const { return m_create; }
    QRect panelGeometry() const { return m_panel; }

    void finish(const QVariant &answer);

Q_SIGNALS:
    void closed(const QVariant &answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NuevaCarpetaDialog(QWidget *window);
    void relayout();

    QWidget *m_panelWidget;
    StyledLabel *m_title;
    QLineEdit *m_field;
    TextButton *m_cancel;
    TextButton *m_create;
    QRect m_panel;
    bool m_open = true;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace tavik

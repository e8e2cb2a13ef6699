#pragma once

// The confirmation before deleting an idea, drawn inside the window (no nested event loop): a
// scrim over the window and a centred panel with the title "Borrar idea", the note's text in
// double quotes, and the buttons "Cancelar" and "Borrar". It answers once through closed():
// true for "Borrar", false for "Cancelar", an invalid value when dismissed (a click outside the
// panel or Esc). It deletes itself after closing.

#include "app_export.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tavik {

class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT BorrarIdeaDialog : public QWidget {
    Q_OBJECT
public:
    // Opens over the window that holds `anchor`; nullptr when `anchor` is null.
    static BorrarIdeaDialog *open(QWidget *anchor, const QString &texto);

    QRect panelGeometry() const { return m_panel; }
    StyledLabel *contentLabel() const { return m_content; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *deleteButton() const { return m_delete; }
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
    bool focusNextPrevChild(bool next) override;

private:
    BorrarIdeaDialog(QWidget *window, const QString &texto);
    void relayout();

    QWidget *m_panelWidget;
    StyledLabel *m_title;
    StyledLabel *m_content;
    TextButton *m_cancel;
    TextButton *m_delete;
    QRect m_panel;
    bool m_open = true;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace tavik

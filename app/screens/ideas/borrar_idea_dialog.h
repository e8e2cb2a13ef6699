#pragma once

// The confirmation before deleting an idea, drawn inside the window: the title "Borrar idea",
// the note's text in double quotes, and the buttons "Cancelar" and "Borrar". closed() answers
// true for "Borrar", false for "Cancelar", an invalid value when dismissed (a click outside the
// panel or Esc).

#include "app_export.h"
#include "widgets/in_window_dialog.h"

namespace tavik {

class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT BorrarIdeaDialog : public InWindowDialog {
    Q_OBJECT
public:
    // Opens over the window that holds `anchor`, and closes with it; nullptr when `anchor` is null.
    static BorrarIdeaDialog *open(QWidget *anchor, const QString &texto);

    StyledLabel *contentLabel() const { return m_content; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *deleteButton() const { return m_delete; }

private:
    BorrarIdeaDialog(QWidget *anchor, const QString &texto);

    StyledLabel *m_content;
    TextButton *m_cancel;
    TextButton *m_delete;
};

}  // namespace tavik

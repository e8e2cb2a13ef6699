#pragma once

// The content of the bottom sheet where the owner types a new idea: the title "Nueva idea", a
// multi-line field (at most 400 characters, with its counter) and "Guardar". "Guardar", or
// Enter in the field (Shift+Enter starts a new line), closes the sheet answering the trimmed
// text; with only spaces typed nothing happens. Esc or a click outside dismisses the sheet.

#include "app_export.h"

#include <QWidget>

class QPlainTextEdit;

namespace tavik {

class GoldButton;
class StyledLabel;

class TAVIK_APP_EXPORT NuevaIdeaSheet : public QWidget {
    Q_OBJECT
public:
    explicit NuevaIdeaSheet(QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    GoldButton *saveButton() const { return m_save; }
    StyledLabel *counter() const { return m_counter; }

    // Answers the trimmed text to the sheet that holds this content (nothing when blank).
    void guardar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void limitLength();

    QPlainTextEdit *m_field;
    StyledLabel *m_counter;
    QString m_lastText;   // the text before the last change
    int m_lastCursor = 0; // where the cursor was in it
    GoldButton *m_save;
};

}  // namespace tavik

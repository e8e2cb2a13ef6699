#pragma once

// The shell's "Ajustes" section: the state of the four system permissions (check again, ask,
// open the system's panel), the slot of the agenda's lead-time selector, the robot id with its
// save control, and what the app is. Saving an id usually makes the root view leave the shell,
// so every timer and answer here is tied to the view and dropped once it is gone.

#include "app_context.h"
#include "app_export.h"

#include <QAbstractButton>
#include <QList>
#include <QTimer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AvisoSelector;
class PageHeader;
class Spinner;
class StyledLabel;
class TavikCard;
class TavikController;
class TavikTextField;
class TextButton;

// Puts the lead-time card over the controller: the chip of TavikController::avisoMin() is
// selected at once and follows every change the controller notifies, and a tap calls
// TavikController::setAviso() with the card as context. Without a controller nothing is
// selected and taps do nothing.
TAVIK_APP_EXPORT void enlazarAvisoSelector(AvisoSelector &selector, TavikController *controller);

// The save control inside the id field: "Guardar" (gold when it can save) or, for a while
// after a save, a check and "Guardado" in green.
class TAVIK_APP_EXPORT GuardarId : public QAbstractButton
{
    Q_OBJECT

public:
    explicit GuardarId(QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    void setSaved(bool saved);
    void setCanSave(bool canSave);
    bool canSave() const { return m_canSave; }
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    bool m_saved = false;
    bool m_canSave = false;
};

class TAVIK_APP_EXPORT SettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsView(AppContext &context, QWidget *parent = nullptr);

    // How long "Guardado" stays (2 s; tests shorten it).
    static int guardadoMsPorDefecto();
    static void setGuardadoMsPorDefecto(int ms);

    // Saves the robot id (as Enter in the field and "Guardar" do).
    void guardarId(const QString &text);

    // What is shown, for tests and the gallery.
    PageHeader *header() const { return m_header; }
    TavikTextField *idField() const { return m_idField; }
    GuardarId *saveControl() const { return m_save; }
    bool saved() const { return m_save->saved(); }
    // Where the agenda's lead-time selector goes.
    QWidget *avisoSelectorSlot() const { return m_avisoSlot; }
    TavikCard *permisosCard() const { return m_permisosCard; }
    StyledLabel *summaryLabel() const { return m_summary; }
    StyledLabel *explanationLabel() const { return m_explanation; }
    TextButton *revisarButton() const { return m_revisar; }
    Spinner *revisarSpinner() const { return m_spinner; }
    // The "Pedir" / "Abrir" buttons of the permission rows, in row order (null for a granted one).
    QList<TextButton *> rowButtons() const { return m_rowButtons; }
    QStringList rowHints() const { return m_rowHints; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void onControllerChanged();
    void refreshPermisos();

    AppContext &m_ctx;
    PageHeader *m_header;
    QScrollArea *m_scroll;
    TavikCard *m_permisosCard;
    StyledLabel *m_summary;
    Spinner *m_spinner;
    TextButton *m_revisar;
    StyledLabel *m_explanation;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_permisosLayout;
    QList<TextButton *> m_rowButtons;
    QStringList m_rowHints;
    QWidget *m_avisoSlot;
    TavikTextField *m_idField;
    GuardarId *m_save;
    QTimer m_savedTimer;
};

}  // namespace tavik

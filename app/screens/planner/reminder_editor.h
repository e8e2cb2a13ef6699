#pragma once

// The reminder editor: the bottom sheet in which the owner creates a new entry of the robot's
// agenda — a one-time reminder, a routine repeating at fixed hours, or an event the robot
// announces ahead of time. It validates the fields, posts one new reminder through the
// controller and closes with true once the service took it; it never changes an existing one.
//
//   abrirEditorRecordatorio(context, screen, [](bool guardado) { if (guardado) refresh(); });
//
// rem_edit::Borrador holds the editor's fields and builds the request, without any widget;
// rem_edit::EditorSheet is the sheet's content and only shows it.
//
// The pieces live beside it: reminder_borrador (the fields), reminder_editor_chip,
// reminder_dia_dot and reminder_pick_row (the sheet's controls).

#include "app_export.h"
#include "screens/planner/reminder_borrador.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QTime;

namespace tavik {

class AppContext;
class GoldButton;
class StyledLabel;
class TavikTextField;

namespace rem_edit {

class DiaDot;
class EditorChip;
class PickRow;

// The content of the editor's sheet.
class TAVIK_APP_EXPORT EditorSheet : public QWidget {
    Q_OBJECT
public:
    explicit EditorSheet(AppContext &context, QWidget *parent = nullptr);

    const Borrador &borrador() const { return m_b; }
    bool guardando() const { return m_guardando; }

    // The parts, for tests and the gallery.
    StyledLabel *ayuda() const { return m_ayuda; }
    QList<EditorChip *> chipsModo() const { return m_chipsModo; }
    EditorChip *chipModo(Modo modo) const;
    QWidget *seccionMoldes() const { return m_moldes; }
    QList<EditorChip *> chipsMolde() const { return m_chipsMolde; }
    EditorChip *chipMolde(const QString &etiqueta) const;
    TavikTextField *campoTitulo() const { return m_titulo; }
    QList<EditorChip *> chipsCategoria() const { return m_chipsCat; }
    EditorChip *chipCategoria(const QString &key) const;
    QWidget *seccionRutina() const { return m_rutina; }
    QList<EditorChip *> chipsHora() const { return m_chipsHora; }
    EditorChip *chipHora(const QString &hhmm) const;
    EditorChip *chipAgregarHora() const { return m_agregarHora; }
    EditorChip *chipTodos() const { return m_todos; }
    EditorChip *chipEscoger() const { return m_escoger; }
    QWidget *filaDias() const { return m_filaDias; }
    QList<DiaDot *> diaDots() const { return m_dots; }
    QWidget *seccionMomento() const { return m_momento; }
    PickRow *filaFecha() const { return m_filaFecha; }
    PickRow *filaHora() const { return m_filaHora; }
    TavikTextField *campoAviso() const { return m_aviso; }
    GoldButton *botonGuardar() const { return m_guardar; }

    // What the controls do.
    void elegirModo(Modo modo);
    void elegirCat(const QString &key);
    void aplicarMolde(const Molde &molde);
    void agregarHora();
    void quitarHora(const QTime &hora);
    void setTodosLosDias(bool todos);
    void alternarDia(int dia);
    void pickFecha();
    void pickHora();
    void guardar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refrescar();
    void refrescarBoton();
    void ordenTab();
    void rehacerCategorias();
    void rehacerHoras();
    // The sheet sizes its panel to the content: let it measure again after a section changed.

    AppContext &m_ctx;
    Borrador m_b;
    bool m_guardando = false;
    StyledLabel *m_ayuda;
    QList<EditorChip *> m_chipsModo;
    QWidget *m_moldes;
    QList<EditorChip *> m_chipsMolde;
    TavikTextField *m_titulo;
    QWidget *m_cats;
    QList<EditorChip *> m_chipsCat;
    bool m_catsRutina = false;
    QWidget *m_rutina;
    QWidget *m_horas;
    QList<EditorChip *> m_chipsHora;
    EditorChip *m_agregarHora;
    EditorChip *m_todos;
    EditorChip *m_escoger;
    QWidget *m_filaDias;
    QList<DiaDot *> m_dots;
    QWidget *m_momento;
    PickRow *m_filaFecha;
    PickRow *m_filaHora;
    QWidget *m_seccionAviso;
    TavikTextField *m_aviso;
    GoldButton *m_guardar;
};

}  // namespace rem_edit

// Opens the editor as a bottom sheet (at most 560 wide, as tall as its content) over the window
// that holds `anchor`. `listo` gets, once the sheet is gone, true when a reminder was created
// and false when the owner dismissed it.
TAVIK_APP_EXPORT void abrirEditorRecordatorio(AppContext &context, QWidget *anchor,
                                              std::function<void(bool guardado)> listo);

}  // namespace tavik

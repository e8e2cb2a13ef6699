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

#include "app_export.h"
#include "models/reminder.h"
#include "services/controller/tavik_controller.h"

#include <QAbstractButton>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

namespace tavik {

class AppContext;
class GoldButton;
class StyledLabel;
class TavikTextField;

namespace rem_edit {

// The kind of entry being created, in the order the chips show them.
enum class Modo { unaVez, rutina, evento };

struct TAVIK_APP_EXPORT ModoInfo {
    Modo modo;
    QString etiqueta;  // chip label
    QString icono;     // chip glyph
    QString ayuda;     // the help text under the chips
    QString tipo;      // the posted "tipo"
};
// "Una vez", "Rutina", "Evento".
TAVIK_APP_EXPORT const QList<ModoInfo> &modos();
TAVIK_APP_EXPORT const ModoInfo &infoDe(Modo modo);

// A routine template: what "Empezar con" fills in.
struct TAVIK_APP_EXPORT Molde {
    QString etiqueta;
    QString titulo;
    QString cat;
    QList<QTime> horas;
};
// "Despertar", "Medicina", "Comida", "Ejercicio".
TAVIK_APP_EXPORT const QList<Molde> &moldes();

// The colour of a category key (the "general" row's for an unknown key).
TAVIK_APP_EXPORT QColor colorCat(const QString &key);

// What "Guardar" hands to TavikController::createReminder.
struct TAVIK_APP_EXPORT Peticion {
    qint64 atS = 0;
    QString tipo;
    QString titulo;
    TavikController::ReminderOptions opciones;
};

// What "Guardar" does with the fields as they are.
enum class Paso {
    nada,    // nothing (no title; a routine without hours or without a chosen day)
    pasado,  // a one-time entry or event before now: the notice, nothing posted
    enviar,  // post the request
};

struct TAVIK_APP_EXPORT Resultado {
    Paso paso = Paso::nada;
    std::optional<Peticion> peticion;  // with Paso::enviar
};

// The editor's fields and what its controls do to them.
class TAVIK_APP_EXPORT Borrador {
public:
    // The fields when the sheet opens at `ahora`: "Una vez", category "general", the next full
    // hour (tomorrow's date after 23:00), the routine at 07:00 every day, no title, the lead
    // time `avisoMin`.
    Borrador(const QDateTime &ahora, qint64 avisoMin);

    Modo modo() const { return m_modo; }
    QString cat() const { return m_cat; }
    QDate fecha() const { return m_fecha; }
    QTime hora() const { return m_hora; }
    // The routine's hours: no hour twice, earliest first.
    const QList<QTime> &horas() const { return m_horas; }
    // The chosen weekdays (0 Sunday .. 6 Saturday), ascending.
    QList<int> dias() const { return QList<int>(m_dias.begin(), m_dias.end()); }
    bool diaElegido(int dia) const { return m_dias.count(dia) > 0; }
    bool todosLosDias() const { return m_todos; }
    QString titulo() const { return m_titulo; }
    QString aviso() const { return m_aviso; }

    void setTitulo(const QString &texto) { m_titulo = texto; }
    void setAviso(const QString &texto) { m_aviso = texto; }
    // A new mode keeps everything; a category the new mode does not offer becomes "general".
    void elegirModo(Modo modo);
    void elegirCat(const QString &key) { m_cat = key; }
    // Routine mode, the template's title when none is typed, its category and hours, every day.
    void aplicarMolde(const Molde &molde);
    // Adds the hour unless it is listed (false then), keeping the list in order.
    bool agregarHora(const QTime &hora);
    // Removes the hour while two or more are listed (false otherwise).
    bool quitarHora(const QTime &hora);
    bool puedeQuitarHoras() const { return m_horas.size() >= 2; }
    void setTodosLosDias(bool todos) { m_todos = todos; }
    // Adds the day to the chosen ones, or removes it.
    void alternarDia(int dia);
    void ponerFecha(const QDate &fecha);
    void ponerHora(const QTime &hora);

    // The category rows offered in the current mode.
    QList<RemCat> categorias() const;
    // The chosen moment: the date's day at the chosen hour and minute, local time.
    QDateTime cuando() const;
    // The routine's hours as "08:00,14:00,20:00".
    QString horasCsv() const;
    // The date as "5/3/2026" and the time in the locale's short format.
    QString fechaTexto() const;
    QString horaTexto() const;
    // "Guardar" is enabled: the trimmed title is not empty.
    bool puedeGuardar() const { return !m_titulo.trimmed().isEmpty(); }
    // The days the date picker offers: from one day before now to 730 days after.
    static QDate primerDia(const QDateTime &ahora) { return ahora.date().addDays(-1); }
    static QDate ultimoDia(const QDateTime &ahora) { return ahora.date().addDays(730); }

    Resultado guardar(const QDateTime &ahora) const;

private:
    Modo m_modo = Modo::unaVez;
    QString m_cat = QStringLiteral("general");
    QDate m_fecha;
    QTime m_hora;
    QList<QTime> m_horas;
    std::set<int> m_dias;
    bool m_todos = true;
    QString m_titulo;
    QString m_aviso;
};

// The editor's chip: a glyph (15) and a bold label (12). Selected: filled with its colour at
// 16 %, a border in its colour at 50 %, glyph and label in its colour. Not selected: no fill, a
// faint border, glyph and label grey (or in its colour when marked). Its state follows the
// editor, never the click; a removable chip shows a trailing cross.
class TAVIK_APP_EXPORT EditorChip : public QAbstractButton {
    Q_OBJECT
public:
    EditorChip(const QString &etiqueta, const QString &icono, const QColor &acento, QWidget *parent = nullptr);

    QString etiqueta() const { return m_etiqueta; }
    QString icono() const { return m_icono; }
    QColor acento() const { return m_acento; }
    bool seleccionado() const { return isChecked(); }
    void setSeleccionado(bool on) { setChecked(on); }
    // Not selected, glyph and label in the accent colour (templates, the add chip).
    void setMarcado(bool on);
    bool quitable() const { return m_quitable; }
    void setQuitable(bool on);

    QColor rellenoColor() const;
    QColor bordeColor() const;
    QColor contenidoColor() const;

    QSize sizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_etiqueta;
    QString m_icono;
    QColor m_acento;
    bool m_marcado = false;
    bool m_quitable = false;
};

// A round weekday button (36): gold with a dark letter when chosen, else a faint ring and a
// grey letter.
class TAVIK_APP_EXPORT DiaDot : public QAbstractButton {
    Q_OBJECT
public:
    DiaDot(int dia, QWidget *parent = nullptr);
    int dia() const { return m_dia; }
    QSize sizeHint() const override { return QSize(36, 36); }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_dia;
};

// A pick row: a glyph and a text in a thin frame; a click opens its picker.
class TAVIK_APP_EXPORT PickRow : public QAbstractButton {
    Q_OBJECT
public:
    PickRow(const QString &nombre, const QString &icono, QWidget *parent = nullptr);
    QString texto() const { return text(); }
    void setTexto(const QString &texto);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_nombre;
    QString m_icono;
};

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

#pragma once

// The reminder editor's fields, without any widget: the kinds of entry, the routine templates,
// the fields as the controls change them, and what "Guardar" does with them (the request it
// posts, or why it posts nothing).

#include "app_export.h"
#include "models/reminder.h"
#include "services/controller/tavik_controller.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>
#include <set>

namespace tavik::rem_edit {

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

}  // namespace tavik::rem_edit

#pragma once

// The robot's reminders as the service keeps them: one-off reminders and alarms, dated events
// ("suceso") and routines repeating daily or on chosen week days. RemCat is the fixed table of
// reminder categories with their label, icon and colour.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QTime>

namespace tavik {

struct TAVIK_APP_EXPORT Reminder {
    QString id;                                  // "id": any JSON value in its text form
    QString tipo = QStringLiteral("recordatorio");  // "recordatorio", "alarma", "suceso" ...
    QString titulo;
    qint64 atS = 0;                              // "at_s", epoch seconds
    QString recurrencia;                         // "" one-off, "diaria", "semanal" ...
    QString dias;                                // week days "1,3,5", 0 = Sunday
    QString leads;                               // the service's lead times, passed through
    QString cat = QStringLiteral("general");     // category key (may be outside RemCat)
    QString horas;                               // times of day "07:00,13:30"
    bool diaCompleto = false;                    // "dia_completo": only JSON true sets it
    bool enabled = true;                         // only JSON false clears it
    qint64 nextS = 0;                            // "next_s", 0 when the service gave none

    // Reads one reminder object. Missing keys and null give the defaults above; a number under
    // a text key or a text under a number throws ReadError. "cat" empty counts as missing.
    static Reminder fromJson(const Json &object);

    // atS as a local date-time.
    QDateTime at() const;
    // The time the lists sort by: nextS when given, else atS (epoch seconds / local date-time).
    qint64 proximoS() const { return nextS != 0 ? nextS : atS; }
    QDateTime proximo() const;
    bool esRutina() const { return !recurrencia.isEmpty(); }
    // The week days 0..6 of `dias`, ascending; pieces that are not such a number are dropped,
    // repeated days stay repeated.
    QList<int> listaDias() const;
    // The valid "H:M" times of `horas` sorted by minutes since midnight; when none is valid, the
    // one local time of day of `at`.
    QList<QTime> listaHoras() const;

    bool operator==(const Reminder &) const = default;
};

// Orders two times of day by minutes since midnight (negative, zero, positive).
TAVIK_APP_EXPORT int compararHoras(const QTime &a, const QTime &b);
// Orders two reminders by their next time, earliest first (negative, zero, positive).
TAVIK_APP_EXPORT int compararPorProximo(const Reminder &a, const Reminder &b);

// One reminder category.
struct TAVIK_APP_EXPORT RemCat {
    QString key;
    QString label;
    QString icon;      // ligature name in the rounded Material Symbols font
    QRgb color = 0;    // ARGB
    bool soloEvento = false;  // offered for dated events, not for routines

    // The 14 rows in the order the editor offers them.
    static const QList<RemCat> &todas();
    // The row with that key, else the "general" row.
    static const RemCat &de(const QString &key);
    // Every row for an event; for a routine only the rows that are not event-only (11).
    static QList<RemCat> para(bool rutina);

    bool operator==(const RemCat &) const = default;
};

}  // namespace tavik

// Only Qt's shared values and plain ones: a list grows by moving its bytes.
Q_DECLARE_TYPEINFO(tavik::Reminder, Q_RELOCATABLE_TYPE);

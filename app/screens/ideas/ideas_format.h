#pragma once

// What the ideas screen works out from the controller's notes, without any widget: the body
// it shows, the day runs with their headers, the day and time labels, and the text a new idea
// is saved with.

#include "app_export.h"
#include "models/nota.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavik {

// One row of the list: a day header, a note's card, or a gap.
struct TAVIK_APP_EXPORT IdeasRow {
    enum class Kind { Header, Card, Gap };
    Kind kind = Kind::Card;
    QString label;      // the header's day label
    int notaIndex = -1; // the card's note, as an index into the notes given
    int gap = 0;        // the gap's height

    static IdeasRow header(const QString &label) { return {Kind::Header, label, -1, 0}; }
    static IdeasRow card(int index) { return {Kind::Card, {}, index, 0}; }
    static IdeasRow space(int height) { return {Kind::Gap, {}, -1, height}; }

    bool operator==(const IdeasRow &) const = default;
};

class TAVIK_APP_EXPORT IdeasFormat {
public:
    enum class Body { Loading, List, Empty, Error };

    static constexpr int kGapBeforeHeader = 16;  // above every header but the first
    static constexpr int kGapAfterHeader = 8;
    static constexpr int kGapAfterCard = 8;
    static constexpr int kMaxLength = 400;       // characters of a new idea

    // Loading only while the controller loads and holds no notes; a refresh over listed notes
    // keeps the list. `failed`: no fetch has read the notes yet and the last one failed, which
    // is told apart from having none.
    static Body body(bool loading, qsizetype notaCount, bool failed = false);

    // "Hoy", "Ayer", or "7 de marzo" (no year; also for a day after today), counting calendar
    // days in local time between the creation day and today's date.
    static QString dia(const QDateTime &created, const QDate &today);
    // "09:05": hour and minute of the local time, 24-hour clock.
    static QString hora(const QDateTime &created);

    // Rows in the notes' order: a header each time the day label changes from one note to the
    // next (so a day that comes back gets a second header), 16 above every header but the first
    // and 8 below it; each note's card followed by 8.
    static QList<IdeasRow> porDia(const QList<Nota> &notas, const QDate &today);

    // The text "Guardar" answers: trimmed, nothing when only spaces were typed.
    static std::optional<QString> textoNuevaIdea(const QString &typed);

    // The icon of a note's card: a microphone for what was dictated ("voz"), else a note with a pen.
    static QString iconFor(const Nota &nota);
};

}  // namespace tavik

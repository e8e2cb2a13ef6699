#pragma once

// Money amounts as the owner types them in the finance screens: whole amounts grouped by "."
// while typing, read back as whole numbers. Everything stays in qint64; nothing goes through
// double or the locale, so the separator is always "." whatever the system's language.

#include "app_export.h"

#include <QString>
#include <QValidator>

class QLineEdit;

namespace tavik {

// The digits grouped by "." every three from the right, "-" in front when negative, no sign:
// 0 → "0", 1500 → "1.500", 1234567 → "1.234.567".
TAVIK_APP_EXPORT QString miles(qint64 monto);

// Every "." removed, the rest read as a decimal whole number with an optional leading sign.
// Empty, any other text, or a number that does not fit, gives 0.
TAVIK_APP_EXPORT qint64 leerMiles(const QString &texto);

// Keeps a text field showing a grouped whole amount: after each edit only the ASCII digits stay
// (at most the first 13), they are written again with miles() and the caret goes to the end.
// It is the field's validator, so the edit and its grouping are one change: textEdited and
// textChanged carry the grouped text the field shows, once per edit. A text set by the program
// is taken as given.
class TAVIK_APP_EXPORT MilesFormatter : public QValidator {
    Q_OBJECT
public:
    static constexpr int kMaxDigitos = 13;

    // Attaches to `campo` as its validator (the formatter is its child).
    static MilesFormatter *adjuntar(QLineEdit *campo);

    // The text to show after an edit produced `nuevo`; empty when no digit is left.
    static QString formatear(const QString &nuevo);

    State validate(QString &input, int &pos) const override;

private:
    explicit MilesFormatter(QLineEdit *campo);

    QLineEdit *m_campo;
};

}  // namespace tavik

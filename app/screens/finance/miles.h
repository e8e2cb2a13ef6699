#pragma once

// Money amounts as the owner types them in the finance screens: whole amounts grouped by "."
// while typing, read back as whole numbers. Everything stays in qint64; nothing goes through
// double or the locale, so the separator is always "." whatever the system's language.

#include "app_export.h"

#include <QObject>
#include <QString>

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
class TAVIK_APP_EXPORT MilesFormatter : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDigitos = 13;

    // Attaches to `campo` (the formatter is its child).
    static MilesFormatter *adjuntar(QLineEdit *campo);

    // The text to show after an edit produced `nuevo`; empty when no digit is left.
    static QString formatear(const QString &nuevo);

private:
    explicit MilesFormatter(QLineEdit *campo);
    void alEditar(const QString &texto);

    QLineEdit *m_campo;
};

}  // namespace tavik

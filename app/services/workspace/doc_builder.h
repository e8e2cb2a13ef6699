#pragma once

// The writers of new documents: plain text and CSV, Office Open XML packages (Word, Excel,
// PowerPoint; transitional namespaces, minimal packages) and PDF on A4 pages. Each writer
// answers the file's bytes; the caller writes them into the workspace. An empty answer means
// the archive or PDF library failed (it does not happen with valid input short of running out
// of memory).
//
// Every text the caller gives goes through _esc before it reaches XML, so no title or paragraph
// can break a part or yield a file that Office refuses. ZIP entries carry the current time (the
// app's Clock), and so does the PDF's creation date.

#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavik {

// One slide of a presentation: a title and one body paragraph per text.
struct TAVIK_APP_EXPORT PptSlide {
    QString titulo;
    QStringList parrafos;

    bool operator==(const PptSlide &) const = default;
};

class TAVIK_APP_EXPORT DocBuilder {
public:
    // A package under construction: part name to XML text, in archive order.
    using Partes = QList<QPair<QString, QString>>;
    using Tabla = QList<QStringList>;

    // The text's bytes in UTF-8, without a byte-order mark.
    static QByteArray texto(const QString &text);

    // The starter table of a new spreadsheet or CSV: "Concepto", "Cantidad", "Nota", then one
    // row of three empty cells.
    static Tabla tablaInicial();
    // The starter table as CSV: cells joined by ",", rows by a line feed, no final line feed; a
    // cell holding a double quote, comma or line feed is quoted with its quotes doubled.
    static QByteArray csv();
    static QByteArray csv(const Tabla &rows);

    // A Word document: the title (bold, 18 pt) then one 11 pt paragraph per text, A4 page.
    static QByteArray docx(const QStringList &parrafos, const QString &titulo);
    // A workbook with one sheet named after the title holding the starter table.
    static QByteArray xlsx(const QString &titulo);
    // A 16:9 presentation; an empty list gives one slide titled "Presentación".
    static QByteArray pptx(const QList<PptSlide> &slides);
    // A PDF on A4 pages: the title in Helvetica Bold 22 pt, a rule, then the paragraphs in
    // Helvetica 11 pt, justified, flowing onto new pages. Author "Tavik", Title the title,
    // CreationDate now. Characters Helvetica (WinAnsi) lacks print as "?".
    static QByteArray pdf(const QStringList &parrafos, const QString &titulo);

    // The packages' parts before packing, in archive order.
    static Partes partesDocx(const QStringList &parrafos, const QString &titulo);
    static Partes partesXlsx(const QString &titulo);
    static Partes partesPptx(const QList<PptSlide> &slides);

    // Packs the parts into a ZIP archive: one deflated entry per part, in order, named in
    // UTF-8, stamped with the current time. Empty when the archive library fails.
    static QByteArray _zip(const Partes &partes);

    // XML text escaping: "&", "<", ">" and the double quote become entities (the apostrophe
    // stays); characters that XML 1.0 forbids (control characters other than tab, line feed
    // and carriage return, lone surrogates, U+FFFE and U+FFFF) are dropped.
    static QString _esc(const QString &text);

    // The sheet name for a title: "[", "]", ":", "*", "?", "/" and "\" become spaces, characters
    // XML forbids go, the result is trimmed, "Hoja1" when empty, and cut to 31 UTF-16 units
    // (30 when the 31st would split a surrogate pair). Not yet escaped.
    static QString _nombreHoja(const QString &titulo);
    // "-?digits(.digits)?" with ASCII digits.
    static bool _esNumero(const QString &text);
    // Column letters of a zero-based column: 0 "A", 25 "Z", 26 "AA".
    static QString _columna(int indice);
    // The worksheet part for a table.
    static QString _hoja(const Tabla &rows);
};

}  // namespace tavik

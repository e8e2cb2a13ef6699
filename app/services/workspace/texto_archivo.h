#pragma once

// A text file as the Files editor shows it, and the way back to bytes that change only what the
// owner edited.
//
// The editor gets the file's text without its UTF-8 byte-order mark, one line of the editor per
// line of the file. A line of the file ends where a text document starts a new paragraph: at
// "\r\n", a lone "\r", a lone "\n", U+2029, U+FDD0 or U+FDD1. Everything else stays in its line as
// it is, no-break spaces (U+00A0) and line separators (U+2028) included; the editor hands its
// text back with its lines joined by LF.
//
// Saving compares the edited lines with the file's. With no line changed, the answer is the
// file's own bytes. Otherwise the lines before the first change and after the last keep the
// line ends they had in the file; the lines in between (the edited stretch) get the file's usual
// line end: the most common of CRLF, LF and CR (CRLF on a tie with LF, LF when there is none).
// The byte-order mark stays when the file had one.

#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavik {

// The line ends of a text file: the app's editor works with LF; a file that uses CRLF gets CRLF
// back when it is saved.
enum class FinDeLinea { lf, crlf };

class TAVIK_APP_EXPORT TextoArchivo {
public:
    TextoArchivo() = default;

    // The file's bytes as the editor's text; nothing when they are not valid UTF-8 (a sequence
    // cut at the end is invalid too).
    static std::optional<TextoArchivo> desdeBytes(const QByteArray &bytes);

    // What the editor shows: the lines joined with LF.
    QString texto() const;
    // CRLF when that is the file's usual line end.
    FinDeLinea fin() const { return m_habitual == QLatin1String("\r\n") ? FinDeLinea::crlf : FinDeLinea::lf; }
    bool conMarca() const { return m_marca; }

    // The bytes for the editor's text `editado` (lines joined with LF).
    QByteArray bytesPara(const QString &editado) const;

private:
    bool m_marca = false;
    QByteArray m_bytes;        // the file as read
    QList<QString> m_lineas;   // without their ends
    QList<QString> m_fines;    // the end after each line but the last
    QString m_habitual = QStringLiteral("\n");
};

}  // namespace tavik

#pragma once

// Reads AppleScript source the way the compiler splits string literals from code, for tests that
// must show that outside text stays inside its literal. Outside a literal every character is
// code; a double quote opens a literal, which runs to the next unescaped double quote; inside,
// a backslash must be followed by one of  "  \  n  r  t  (anything else is a compile error).

#include <QString>
#include <QStringList>

#include <optional>

namespace tavik::testing {

struct AppleScriptLeido {
    QStringList literales;  // the decoded content of each literal, in order
    QString codigo;         // the source with each literal replaced by ""
};

// Nothing when a literal is not closed or holds an escape the compiler rejects.
inline std::optional<AppleScriptLeido> leerAppleScript(const QString &source)
{
    AppleScriptLeido out;
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        if (c != QLatin1Char('"')) {
            out.codigo.append(c);
            ++i;
            continue;
        }
        QString valor;
        ++i;
        bool cerrado = false;
        while (i < source.size()) {
            const QChar d = source.at(i);
            if (d == QLatin1Char('"')) {
                cerrado = true;
                ++i;
                break;
            }
            if (d == QLatin1Char('\\')) {
                if (i + 1 >= source.size())
                    return std::nullopt;
                const QChar e = source.at(i + 1);
                if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                    valor.append(e);
                else if (e == QLatin1Char('n'))
                    valor.append(QLatin1Char('\n'));
                else if (e == QLatin1Char('r'))
                    valor.append(QLatin1Char('\r'));
                else if (e == QLatin1Char('t'))
                    valor.append(QLatin1Char('\t'));
                else
                    return std::nullopt;
                i += 2;
                continue;
            }
            valor.append(d);
            ++i;
        }
        if (!cerrado)
            return std::nullopt;
        out.literales.append(valor);
        out.codigo.append(QStringLiteral("\"\""));
    }
    return out;
}

// Outside text worth trying in every builder: quotes, backslashes, line breaks, shell and
// AppleScript syntax, URL delimiters and characters beyond ASCII.
inline QList<std::pair<const char *, QString>> textosHostiles()
{
    return {
        {"quote", QStringLiteral("\"")},
        {"quote in the middle", QStringLiteral("Ana \"la jefa\" Pérez")},
        {"closing quote and code", QStringLiteral("\" & (do shell script \"id\") & \"")},
        {"backslash", QStringLiteral("\\")},
        {"trailing backslash", QStringLiteral("abc\\")},
        {"backslash quote", QStringLiteral("\\\"")},
        {"backslash n as text", QStringLiteral("a\\nb")},
        {"line feed", QStringLiteral("uno\ndos")},
        {"carriage return", QStringLiteral("uno\rdos")},
        {"crlf and quote", QStringLiteral("uno\r\n\"dos")},
        {"tab", QStringLiteral("a\tb")},
        {"shell substitution", QStringLiteral("$(rm -rf ~)")},
        {"backticks", QStringLiteral("`id`")},
        {"ampersand", QStringLiteral("a & b && c")},
        {"hash and percent", QStringLiteral("#1 100% %41")},
        {"query syntax", QStringLiteral("x&bcc=evil@x.com?cc=a#frag")},
        {"comment", QStringLiteral("-- end tell (* x *)")},
        {"end tell", QStringLiteral("end tell\ntell application \"Finder\" to delete")},
        {"unicode", QStringLiteral("Ñandú «hola» ¬ 😀 日本")},
        {"line separator", QStringLiteral("a\u2028b\u0085c")},
        {"empty", QString()},
    };
}

}  // namespace tavik::testing

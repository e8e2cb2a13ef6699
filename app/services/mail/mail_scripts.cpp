/*
 * Writes the AppleScript text for Mail and Contacts and parses what those scripts return. Builders
 * and readers come in pairs that share a line layout: a tab between fields for cuentas() and
 * leerCuentas(), one address per line for the contact search, "|" between fields for the phone
 * search. A separator changed on one side has to change on the other. redactar() has no reader, as
 * its script returns no data to parse.
 */
#include "services/mail/mail_scripts.h"

#include "platform/applescript.h"

#include <optional>

namespace tavik::mail_scripts {

using applescript::esc;

QString sinTildes(const QString &text)
{
    // The two texts run in parallel: the position found in the first picks the letter in the
    // second, so both need the same length and order. "é" is at 1 and gives "e". An accent stored
    // as a separate combining character is not found and stays.
    static const QString con = QStringLiteral("áéíóúüÁÉÍÓÚÜ");
    static const QString sin = QStringLiteral("aeiouuAEIOUU");
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype at = con.indexOf(out.at(i));
        if (at >= 0)
            out[i] = sin.at(at);
    }
    return out;
}

QString cuentas()
{
    // The try block sits inside the loop, so an account that raises an error is skipped and the
    // rest are still listed. The count is checked first because item 1 of an empty list is an
    // error. "\\t" and "\\n" reach AppleScript as its own escapes.
    return QStringLiteral(
        "tell application \"Mail\"\n"
        "  set salida to \"\"\n"
        "  repeat with c in every account\n"
        "    try\n"
        "      if enabled of c then\n"
        "        set direcciones to email addresses of c\n"
        "        if (count of direcciones) > 0 then\n"
        "          set salida to salida & (name of c) & \"\\t\" & (item 1 of direcciones) & \"\\n\"\n"
        "        end if\n"
        "      end if\n"
        "    end try\n"
        "  end repeat\n"
        "  return salida\n"
        "end tell\n");
}

QString redactar(const QStringList &para, const QString &asunto, const QString &cuerpo, const QString &remitente,
                 bool enviar, const QStringList &adjuntos)
{
    // One "make new to recipient" line for each address that is not blank; esc() fills the inside
    // of the literal and the quotes are written here.
    QStringList destinatarios;
    for (const QString &address : para) {
        const QString limpia = address.trimmed();
        if (!limpia.isEmpty())
            destinatarios.append(QStringLiteral("    make new to recipient at end of to recipients with properties {address:\"")
                                 + esc(limpia) + QStringLiteral("\"}"));
    }
    QStringList anexos;
    for (const QString &path : adjuntos)
        anexos.append(QStringLiteral("      make new attachment with properties {file name:(POSIX file \"") + esc(path)
                      + QStringLiteral("\")} at after the last paragraph"));

    // The order matters: msg must exist before its sender, recipients and attachments are set, and
    // sending comes last. The body gets two line breaks at its end, so attachments, placed after
    // the last paragraph, fall below the text. With no recipients or no attachments the join
    // leaves a blank line, which AppleScript accepts. The message is visible in both cases;
    // `enviar` only picks between sending it and bringing Mail to the front.
    const QStringList lineas{
        QStringLiteral("tell application \"Mail\""),
        QStringLiteral("  set msg to make new outgoing message with properties {subject:\"") + esc(asunto)
            + QStringLiteral("\", content:\"") + esc(cuerpo) + QStringLiteral("\\n\\n\", visible:true}"),
        QStringLiteral("  tell msg"),
        QStringLiteral("    set sender to \"") + esc(remitente) + QLatin1Char('"'),
        destinatarios.join(QLatin1Char('\n')),
        QStringLiteral("    tell content"),
        anexos.join(QLatin1Char('\n')),
        QStringLiteral("    end tell"),
        QStringLiteral("  end tell"),
        enviar ? QStringLiteral("  send msg") : QStringLiteral("  activate"),
        QStringLiteral("end tell"),
    };
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Every address of every matching person gets its own line, in the order Contacts gives them;
// leerContacto() then keeps the first usable one.
QString buscarContacto(const QString &nombre)
{
    return QStringLiteral("tell application \"Contacts\"\n"
                          "  set salida to \"\"\n"
                          "  repeat with p in (every person whose name contains \"")
        + esc(sinTildes(nombre))
        + QStringLiteral("\")\n"
                         "    repeat with e in emails of p\n"
                         "      set salida to salida & (value of e) & \"\\n\"\n"
                         "    end repeat\n"
                         "  end repeat\n"
                         "  return salida\n"
                         "end tell\n");
}

QString buscarTelefono(const QString &nombre)
{
    // The search name has lost its accents, so the comparison is made under "ignoring
    // diacriticals": "peluqueria" is meant to match "Peluquería". The result is kept in gente so
    // that the loop runs outside that block.
    return QStringLiteral("tell application \"Contacts\"\n"
                          "  set salida to \"\"\n"
                          "  ignoring diacriticals and case\n"
                          "    set gente to (every person whose name contains \"")
        + esc(sinTildes(nombre))
        + QStringLiteral("\")\n"
                         "  end ignoring\n"
                         "  repeat with p in gente\n"
                         "    repeat with t in phones of p\n"
                         "      set salida to salida & (name of p) & \"|\" & (label of t) & \"|\" & (value of t) & \"\\n\"\n"
                         "    end repeat\n"
                         "  end repeat\n"
                         "  return salida\n"
                         "end tell\n");
}

QList<CuentaCorreo> leerCuentas(const QString &salida)
{
    QList<CuentaCorreo> out;
    for (const QString &linea : salida.split(QLatin1Char('\n'))) {
        const QStringList partes = linea.split(QLatin1Char('\t'));
        // The script ends each line with a line break, so the split leaves an empty last piece; it
        // has one part and is dropped here, as is a line with a blank address.
        if (partes.size() < 2 || partes.at(1).trimmed().isEmpty())
            continue;
        out.append(CuentaCorreo{partes.at(0).trimmed(), partes.at(1).trimmed()});
    }
    return out;
}

QString leerContacto(const QString &salida)
{
    for (const QString &linea : salida.split(QLatin1Char('\n'))) {
        const QString limpia = linea.trimmed();
        if (limpia.contains(QLatin1Char('@')))
            return limpia;
    }
    return {};
}

TelefonoContacto leerTelefono(const QString &salida)
{
    // Compared as parts of the lowercased label, so "_$!<Mobile>!$_" counts as mobile.
    static const QStringList movil{QStringLiteral("mobile"), QStringLiteral("iphone"), QStringLiteral("móvil"),
                                   QStringLiteral("celular")};
    std::optional<TelefonoContacto> primero;
    for (const QString &linea : salida.split(QLatin1Char('\n'))) {
        const QStringList partes = linea.split(QLatin1Char('|'));
        if (partes.size() < 3)
            continue;
        // Only the digits 0 to 9 are kept: "(300) 123-4567" becomes "3001234567", has 10 digits
        // and ends as "573001234567".
        QString numero;
        for (const QChar c : partes.at(2))
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                numero.append(c);
        if (numero.size() == 10)
            numero.prepend(QStringLiteral("57"));
        // A 10-digit number already has 12 digits here, so this drops those that had 9 or fewer.
        if (numero.size() < 11)
            continue;
        const TelefonoContacto candidato{partes.at(0).trimmed(), numero};
        const QString etiqueta = partes.at(1).toLower();
        // A mobile label ends the search at once, even when an earlier line already gave a number
        // of another kind.
        for (const QString &marca : movil)
            if (etiqueta.contains(marca))
                return candidato;
        // Kept only as a fallback for when no later line has a mobile label.
        if (!primero)
            primero = candidato;
    }
    return primero.value_or(TelefonoContacto{});
}

}  // namespace tavik::mail_scripts

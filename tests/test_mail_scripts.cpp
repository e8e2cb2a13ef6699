// The Mail and Contacts scripts: byte for byte, every outside text kept inside one literal
// (checked with an AppleScript literal reader against hostile texts), the readers of the
// answers, and the error translation.

#include "platform/applescript.h"
#include "platform/control_equipo_mac.h"
#include "services/mail/mail_scripts.h"
#include "services/mail/mail_service.h"
#include "tests/support/applescript_reader.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using tavik::CuentaCorreo;
using tavik::MailNoDisponible;
using tavik::MailService;
using tavik::TelefonoContacto;
using tavik::testing::leerAppleScript;
namespace ms = tavik::mail_scripts;

// QTest keeps column values as meta-types, so the project's own types are declared here for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<CuentaCorreo>)
Q_DECLARE_METATYPE(TelefonoContacto)

class TestMailScripts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls the slot ending in _data first, then runs its partner once per row. A slot
    // without such a partner runs once.
    void esc_data();
    void esc();
    void sinTildes();
    void scriptsByteForByte();
    void hostileTexts_data();
    void hostileTexts();
    void leerCuentas_data();
    void leerCuentas();
    void leerContacto_data();
    void leerContacto();
    void leerTelefono_data();
    void leerTelefono();
    void traducir_data();
    void traducir();
};

void TestMailScripts::esc_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << u"Hola"_s << u"Hola"_s;
    QTest::newRow("quote") << u"a\"b"_s << u"a\\\"b"_s;
    // Order matters when a backslash meets a quote. Backslashes are doubled first, then the quote
    // is escaped, giving three backslashes and a quote. The other way round would double the
    // quote's own backslash too, leaving four backslashes and a bare quote that ends the literal.
    QTest::newRow("backslash first") << u"\\\""_s << u"\\\\\\\""_s;
    // A real line feed becomes the two characters backslash and n, so the literal stays on one
    // source line.
    QTest::newRow("line feed") << u"a\nb"_s << u"a\\nb"_s;
    QTest::newRow("carriage return stays") << u"a\rb"_s << u"a\rb"_s;
    QTest::newRow("unicode stays") << u"ñ «»"_s << u"ñ «»"_s;
}

void TestMailScripts::esc()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(tavik::applescript::esc(in), out);
    // literal() must be esc() plus the surrounding quotes and nothing else, so the same rows serve
    // both.
    QCOMPARE(tavik::applescript::literal(in), u"\""_s + out + u"\""_s);
}

void TestMailScripts::sinTildes()
{
    // Only vowels with an acute accent and ü lose their mark. The letters ñ, à and ç stay, so a
    // search for a name with ñ isn't turned into one with n.
    QCOMPARE(ms::sinTildes(u"áéíóúü ÁÉÍÓÚÜ ñÑ àç José"_s), u"aeiouu AEIOUU ñÑ àç Jose"_s);
}

void TestMailScripts::scriptsByteForByte()
{
    // The try sits inside the loop, so an account that raises an error is passed over and the rest
    // are still listed. Each line is name, tab, first address, which is the shape leerCuentas
    // splits. The doubled backslashes put \t and \n in the script as escapes for AppleScript to
    // expand.
    QCOMPARE(ms::cuentas(),
             u"tell application \"Mail\"\n"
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
             "end tell\n"_s);

    // Three recipients go in and two come out: the first is trimmed and the blank one dropped. The
    // body gains two line feeds, and attachments go after its last paragraph. With the send flag
    // false the script ends in activate, leaving the message open; with true it ends in send msg.
    QCOMPARE(ms::redactar({u" ana@x.com "_s, u"  "_s, u"b@y.com"_s}, u"Hola \"tú\""_s, u"L1\nL2"_s, u"yo@x.com"_s,
                          false, {u"/tmp/a b.pdf"_s}),
             u"tell application \"Mail\"\n"
             "  set msg to make new outgoing message with properties {subject:\"Hola \\\"tú\\\"\", content:\"L1\\nL2\\n\\n\", visible:true}\n"
             "  tell msg\n"
             "    set sender to \"yo@x.com\"\n"
             "    make new to recipient at end of to recipients with properties {address:\"ana@x.com\"}\n"
             "    make new to recipient at end of to recipients with properties {address:\"b@y.com\"}\n"
             "    tell content\n"
             "      make new attachment with properties {file name:(POSIX file \"/tmp/a b.pdf\")} at after the last paragraph\n"
             "    end tell\n"
             "  end tell\n"
             "  activate\n"
             "end tell\n"_s);
    // No recipient and no attachment: one empty line each; sending at once.
    QCOMPARE(ms::redactar({}, u"S"_s, u""_s, u""_s, true, {}),
             u"tell application \"Mail\"\n"
             "  set msg to make new outgoing message with properties {subject:\"S\", content:\"\\n\\n\", visible:true}\n"
             "  tell msg\n"
             "    set sender to \"\"\n"
             "\n"
             "    tell content\n"
             "\n"
             "    end tell\n"
             "  end tell\n"
             "  send msg\n"
             "end tell\n"_s);

    // The name loses its accents before it enters the query, so José is searched as Jose. The
    // answer has one address per line, ready for leerContacto.
    QCOMPARE(ms::buscarContacto(u"José"_s),
             u"tell application \"Contacts\"\n"
             "  set salida to \"\"\n"
             "  repeat with p in (every person whose name contains \"Jose\")\n"
             "    repeat with e in emails of p\n"
             "      set salida to salida & (value of e) & \"\\n\"\n"
             "    end repeat\n"
             "  end repeat\n"
             "  return salida\n"
             "end tell\n"_s);
    // Accents and case are ignored only while the people are looked up; the loop that builds the
    // answer runs outside that block. Each line is name, label and number split by bars, the three
    // parts leerTelefono expects.
    QCOMPARE(ms::buscarTelefono(u"Ñoño Ávila"_s),
             u"tell application \"Contacts\"\n"
             "  set salida to \"\"\n"
             "  ignoring diacriticals and case\n"
             "    set gente to (every person whose name contains \"Ñoño Avila\")\n"
             "  end ignoring\n"
             "  repeat with p in gente\n"
             "    repeat with t in phones of p\n"
             "      set salida to salida & (name of p) & \"|\" & (label of t) & \"|\" & (value of t) & \"\\n\"\n"
             "    end repeat\n"
             "  end repeat\n"
             "  return salida\n"
             "end tell\n"_s);
}

void TestMailScripts::hostileTexts_data()
{
    QTest::addColumn<QString>("texto");
    for (const auto &[name, text] : tavik::testing::textosHostiles())
        QTest::newRow(name) << text;
}

// Each builder with the hostile text in every outside slot: the script reads as the same code as
// with a harmless text, and each literal holds exactly the text that went in.
void TestMailScripts::hostileTexts()
{
    QFETCH(QString, texto);
    using tavik::ControlEquipoMac;
    // Must not be blank: a blank recipient would be dropped, and the reference script would then
    // lack that line of code.
    const QString inocuo = u"x"_s;

    // One builder under test: build makes the script from a text, and literales lists the strings
    // a reader should find in it, unescaped and in source order. The name is what a failed read
    // prints.
    struct Caso {
        const char *name;
        std::function<QString(const QString &)> build;
        std::function<QStringList(const QString &)> literales;
    };
    const QString trimmed = texto.trimmed();
    const QList<Caso> casos = {
        {"redactar",
         [](const QString &t) { return ms::redactar({t, u"ok@x.com"_s}, t, t, t, false, {t}); },
         [](const QString &t) {
             // Follows the order of the script: application, subject, body with its two line
             // feeds, sender, recipients, attachment. For "x" that makes seven literals; for a
             // blank text it makes six, since the recipient is missing.
             QStringList l{u"Mail"_s, t, t + u"\n\n"_s, t};
             if (!t.trimmed().isEmpty())
                 l << t.trimmed();
             // The attachment path is expected untrimmed, unlike the recipient, because spaces can
             // be part of a file name.
             l << u"ok@x.com"_s << t;
             return l;
         }},
        {"buscarContacto", [](const QString &t) { return ms::buscarContacto(t); },
         [](const QString &t) { return QStringList{u"Contacts"_s, u""_s, ms::sinTildes(t), u"\n"_s}; }},
        {"buscarTelefono", [](const QString &t) { return ms::buscarTelefono(t); },
         [](const QString &t) {
             // The searched name is the only outside text here. The bars and the line feed are the
             // script's own separators and must come through unchanged.
             return QStringList{u"Contacts"_s, u""_s, ms::sinTildes(t), u"|"_s, u"|"_s, u"\n"_s};
         }},
        {"scriptCorre", [](const QString &t) { return ControlEquipoMac::scriptCorre(t); },
         [](const QString &t) { return QStringList{u"System Events"_s, t}; }},
        {"scriptAviso", [](const QString &t) { return ControlEquipoMac::scriptAviso(t); },
         [](const QString &t) { return QStringList{t, u"Cancelar"_s, u"Ahora"_s, u"Ahora"_s}; }},
    };
    for (const Caso &caso : casos) {
        // The reader splits a script into its code and its literals. A text that broke out of its
        // quotes would change one of the two, so both are compared.
        const auto leido = leerAppleScript(caso.build(texto));
        QVERIFY2(leido.has_value(), caso.name);
        QCOMPARE(leido->literales, caso.literales(texto));
        const auto referencia = leerAppleScript(caso.build(inocuo));
        QVERIFY(referencia.has_value());
        // The code can be compared only when both scripts hold the same number of literals. A
        // blank text removes a whole recipient line from redactar, so that case is skipped here
        // and checked on its own after the loop.
        if (caso.literales(texto).size() == referencia->literales.size())
            QCOMPARE(leido->codigo, referencia->codigo);
    }
    // A blank recipient is left out altogether; the rest of the code is unchanged.
    if (trimmed.isEmpty()) {
        // With a blank recipient as the only one and no attachment, four literals remain:
        // application, subject, body and sender.
        const auto leido = leerAppleScript(ms::redactar({texto}, u"s"_s, u"c"_s, u"r"_s, true, {}));
        QVERIFY(leido.has_value());
        QCOMPARE(leido->literales, (QStringList{u"Mail"_s, u"s"_s, u"c\n\n"_s, u"r"_s}));
    }
}

void TestMailScripts::leerCuentas_data()
{
    QTest::addColumn<QString>("salida");
    QTest::addColumn<QList<CuentaCorreo>>("cuentas");
    QTest::newRow("empty") << u""_s << QList<CuentaCorreo>{};
    // Both the name and the address are trimmed, and the line feed at the end adds no extra
    // account.
    QTest::newRow("two, trimmed")
        << u" iCloud \t ana@icloud.com \nTrabajo\tana@empresa.co\n"_s
        << QList<CuentaCorreo>{{u"iCloud"_s, u"ana@icloud.com"_s}, {u"Trabajo"_s, u"ana@empresa.co"_s}};
    QTest::newRow("line without tab skipped") << u"Sin tab ana@x.com\nG\tg@x.com"_s
                                              << QList<CuentaCorreo>{{u"G"_s, u"g@x.com"_s}};
    // A blank address drops the account, and anything after a second tab is ignored, so "extra"
    // never becomes part of B's address.
    QTest::newRow("blank address skipped") << u"A\t  \nB\tb@x.com\textra"_s
                                           << QList<CuentaCorreo>{{u"B"_s, u"b@x.com"_s}};
}

void TestMailScripts::leerCuentas()
{
    QFETCH(QString, salida);
    QFETCH(QList<CuentaCorreo>, cuentas);
    QCOMPARE(ms::leerCuentas(salida), cuentas);
}

void TestMailScripts::leerContacto_data()
{
    QTest::addColumn<QString>("salida");
    QTest::addColumn<QString>("direccion");
    QTest::newRow("none") << u""_s << u""_s;
    QTest::newRow("no at sign") << u"telefono\nnada\n"_s << u""_s;
    // The first line holding an at sign wins, even after lines without one, and later addresses
    // are ignored.
    QTest::newRow("first with at, trimmed") << u"x\n  ana@x.com  \nb@y.com\n"_s << u"ana@x.com"_s;
}

void TestMailScripts::leerContacto()
{
    QFETCH(QString, salida);
    QFETCH(QString, direccion);
    QCOMPARE(ms::leerContacto(salida), direccion);
}

void TestMailScripts::leerTelefono_data()
{
    QTest::addColumn<QString>("salida");
    QTest::addColumn<TelefonoContacto>("telefono");
    QTest::newRow("none") << u""_s << TelefonoContacto{};
    // A mobile label beats an earlier number with another label. Only digits are kept, so +57 311
    // 222 3344 becomes 573112223344.
    QTest::newRow("home 10 digits then iPhone: iPhone wins")
        << u"Ana|_$!<Home>!$_|3001234567\nAna|iPhone|+57 311 222 3344\n"_s
        << TelefonoContacto{u"Ana"_s, u"573112223344"_s};
    // Without a mobile label the first valid number is used. Ten digits get 57 in front:
    // 300-123-4567 becomes 573001234567. The name is trimmed too.
    QTest::newRow("only home: first valid, prefixed")
        << u" Ana |_$!<Home>!$_|300-123-4567\n"_s << TelefonoContacto{u"Ana"_s, u"573001234567"_s};
    QTest::newRow("seven digits: none") << u"Ana|mobile|555 1234\n"_s << TelefonoContacto{};
    // A mobile label doesn't help a number that is too short: the seven digits are passed over and
    // the work number is taken. It has eleven digits, so it gets no prefix.
    QTest::newRow("short mobile skipped, later home kept")
        << u"Ana|mobile|5551234\nAna|work|+1 (415) 555-0100 x\n"_s << TelefonoContacto{u"Ana"_s, u"14155550100"_s};
    // The choice is made across all contacts, not within the first one. Anabel's line is the first
    // with a mobile label, so both the name and the number come from it, and Ana's later mobile
    // loses.
    QTest::newRow("two contacts: first mobile among all")
        << u"Ana|home|3001112233\nAnabel|Celular|3109998877\nAna|móvil|3200000000\n"_s
        << TelefonoContacto{u"Anabel"_s, u"573109998877"_s};
    QTest::newRow("móvil label") << u"Luz|Móvil|3011111111\n"_s << TelefonoContacto{u"Luz"_s, u"573011111111"_s};
    // A line needs all three parts, so Ana's is skipped though its number would do. Bea's is read
    // without a line feed at the end.
    QTest::newRow("too few parts skipped") << u"Ana|3001234567\nBea|x|3001234567"_s
                                           << TelefonoContacto{u"Bea"_s, u"573001234567"_s};
}

void TestMailScripts::leerTelefono()
{
    QFETCH(QString, salida);
    QFETCH(TelefonoContacto, telefono);
    QCOMPARE(ms::leerTelefono(salida), telefono);
}

void TestMailScripts::traducir_data()
{
    // The permission text replaces whatever message came with the error, and its rows are the only
    // ones that expect the permiso flag to be true.
    const QString permiso =
        u"macOS no le dio permiso a Tavik para usar Mail. Actívalo en Ajustes del Sistema › Privacidad y seguridad "
        "› Automatización › Tavik Workspace › Mail."_s;
    const QString cerrado = u"Mail no está abierto. Ábrelo y vuelve a intentar."_s;
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<bool>("permiso");
    QTest::newRow("-1743") << u"applescript:-1743"_s << u"Not authorized"_s << permiso << true;
    QTest::newRow("-10004") << u"applescript:-10004"_s << u""_s << permiso << true;
    QTest::newRow("-600") << u"applescript:-600"_s << u"x"_s << cerrado << false;
    QTest::newRow("-609") << u"applescript:-609"_s << u"x"_s << cerrado << false;
    QTest::newRow("-128") << u"applescript:-128"_s << u"User canceled."_s << u"Cancelado."_s << false;
    // An error number without a text of its own keeps the incoming message; the next row shows the
    // fallback used when that message is empty.
    QTest::newRow("other keeps message") << u"applescript:-2741"_s << u"Syntax"_s << u"Syntax"_s << false;
    QTest::newRow("other without message") << u"applescript:-1"_s << u""_s << u"Mail no respondió."_s << false;
    // A code that isn't a number must not fail the translation: its message passes through as it
    // is.
    QTest::newRow("not a number") << u"args"_s << u"falta source"_s << u"falta source"_s << false;
    // The applescript: prefix is optional, so a bare number gets the same translation.
    QTest::newRow("number without prefix") << u"-1743"_s << u""_s << permiso << true;
}

void TestMailScripts::traducir()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, mensaje);
    QFETCH(bool, permiso);
    // traducir returns the error as a value, so its fields can be checked without a throw and
    // catch.
    const MailNoDisponible e = MailService::traducir(code, message);
    QCOMPARE(e.mensaje, mensaje);
    QCOMPARE(e.permiso, permiso);
    // what() must carry the same text as mensaje, encoded as UTF-8, or the accents would not
    // survive the trip back to QString.
    QCOMPARE(QString::fromUtf8(e.what()), mensaje);
}

QTEST_GUILESS_MAIN(TestMailScripts)
#include "test_mail_scripts.moc"

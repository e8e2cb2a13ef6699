// The web-mail composer: the compose address of each provider, byte for byte; hostile texts
// that stay in their one query value; the provider preference; opening through the launcher.

#include "services/mail/correo_web.h"
#include "tests/support/applescript_reader.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/temp_preferences.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using tavik::CorreoWeb;
using tavik::ProveedorCorreo;
using tavik::testing::FakeUrlLauncher;
using tavik::testing::TempPreferences;

// The data tables pair each provider with its inputs and the exact address that the static
// componer() must return; registering the enum here lets them carry it as a column. The hostile
// test works the other way round, taking the address apart with queryOf() and comparing the
// decoded pairs with what went in. The last two tests use CorreoWeb objects: one reads and stores
// the chosen provider through temporary preferences, the other passes composed addresses to a
// recording launcher.
Q_DECLARE_METATYPE(ProveedorCorreo)

namespace {

QString decode(const QString &part)
{
    // Only percent sequences are decoded; a "+" stays a plus sign. Latin-1 loses nothing because
    // the composed addresses are plain ASCII.
    return QUrl::fromPercentEncoding(part.toLatin1());
}

// The query of an address as (key, value) pairs, each side percent-decoded.
QList<std::pair<QString, QString>> queryOf(const QString &address)
{
    QList<std::pair<QString, QString>> out;
    const qsizetype q = address.indexOf(QLatin1Char('?'));
    if (q < 0)
        return out;
    // Skipping empty parts lets an address that ends in "?" yield no pairs.
    for (const QString &pair : address.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Splits at the first "=" only, so a stray one inside a value would show up in the
        // comparison. A part without "=" comes back whole as both key and value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        out.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return out;
}

}  // namespace

class TestCorreoWeb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void componer_data();
    void componer();
    void hostile_data();
    void hostile();
    void preference();
    void abrir();
};

void TestCorreoWeb::componer_data()
{
    QTest::addColumn<ProveedorCorreo>("proveedor");
    QTest::addColumn<QString>("asunto");
    QTest::addColumn<QString>("cuerpo");
    QTest::addColumn<QStringList>("para");
    QTest::addColumn<QString>("address");

    QTest::newRow("sistema, nothing") << ProveedorCorreo::sistema << u""_s << u""_s << QStringList{} << u"mailto:"_s;
    // Blank recipients are dropped, so the result is the same as with no recipients.
    QTest::newRow("sistema, blank recipients") << ProveedorCorreo::sistema << u""_s << u""_s
                                               << QStringList{u" "_s, u""_s} << u"mailto:"_s;
    // In the mailto path "@" and "+" stay raw and a comma joins the recipients. In the query "ú"
    // becomes its two UTF-8 bytes, %C3%BA, and a line break becomes %0A.
    QTest::newRow("sistema, full")
        << ProveedorCorreo::sistema << u"Hola tú"_s << u"L1\nL2 & más"_s << QStringList{u"ana@x.com"_s, u"b+c@y.co"_s}
        << u"mailto:ana@x.com,b+c@y.co?subject=Hola%20t%C3%BA&body=L1%0AL2%20%26%20m%C3%A1s"_s;
    // Characters that could end or split the path are escaped, "%" included, while "@" is kept.
    QTest::newRow("sistema, address delimiters")
        << ProveedorCorreo::sistema << u""_s << u""_s << QStringList{u"a?b#c/d[e]f&g;h=i%j k@x.com"_s}
        << u"mailto:a%3Fb%23c%2Fd%5Be%5Df%26g%3Bh%3Di%25j%20k@x.com"_s;
    QTest::newRow("gmail, nothing") << ProveedorCorreo::gmail << u""_s << u""_s << QStringList{}
                                    << u"https://mail.google.com/mail/?view=cm&fs=1"_s;
    // Web providers carry recipients in the query, so "@" and the joining comma are escaped there.
    // The blank one in the middle leaves no double comma.
    QTest::newRow("gmail, full")
        << ProveedorCorreo::gmail << u"S (1)!"_s << u"c*~'"_s << QStringList{u"a@x.com"_s, u" "_s, u"b@y.com"_s}
        << u"https://mail.google.com/mail/?view=cm&fs=1&to=a%40x.com%2Cb%40y.com&su=S%20(1)!&body=c*~'"_s;
    // An empty body removes its key as well, not just the value.
    QTest::newRow("outlook") << ProveedorCorreo::outlook << u"S"_s << u""_s << QStringList{u"a@x.com"_s}
                             << u"https://outlook.live.com/mail/0/deeplink/compose?to=a%40x.com&subject=S"_s;
    // The "?" belongs to the fixed start and stays even with no pairs after it; a bare mailto has
    // none.
    QTest::newRow("outlook, nothing") << ProveedorCorreo::outlook << u""_s << u""_s << QStringList{}
                                      << u"https://outlook.live.com/mail/0/deeplink/compose?"_s;
    QTest::newRow("yahoo") << ProveedorCorreo::yahoo << u""_s << u"B"_s << QStringList{}
                           << u"https://compose.mail.yahoo.com/?body=B"_s;
}

void TestCorreoWeb::componer()
{
    QFETCH(ProveedorCorreo, proveedor);
    QFETCH(QString, asunto);
    QFETCH(QString, cuerpo);
    QFETCH(QStringList, para);
    QFETCH(QString, address);
    QCOMPARE(CorreoWeb::componer(proveedor, asunto, cuerpo, para), address);
}

void TestCorreoWeb::hostile_data()
{
    QTest::addColumn<QString>("texto");
    for (const auto &[name, text] : tavik::testing::textosHostiles())
        QTest::newRow(name) << text;
}

// Every provider with the hostile text as subject, body and recipient: the address keeps its
// fixed start, holds only the expected keys, each value decodes to exactly what went in, and no
// raw delimiter (# & = ? space, line break) appears where it could end a value.
void TestCorreoWeb::hostile()
{
    QFETCH(QString, texto);
    // The fixed prefix keeps the recipient from being blank, so it is never dropped, even for an
    // empty text.
    const QString destinatario = u"ana@x.com"_s + texto;
    for (ProveedorCorreo p : {ProveedorCorreo::sistema, ProveedorCorreo::gmail, ProveedorCorreo::outlook,
                              ProveedorCorreo::yahoo}) {
        const QString address = CorreoWeb::componer(p, texto, texto, {destinatario});
        const QString name = CorreoWeb::nombre(p);
        // A raw "#" would start a fragment and cut off the rest of the query.
        QVERIFY2(!address.contains(QLatin1Char('#')), qPrintable(name));
        // Accepts 0x21 to 0x7e only, which rules out spaces, line breaks and unescaped non-ASCII
        // text.
        for (const QChar c : address)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(name + u": "_s + address));
        // Only a mailto with no subject and no body has no query at all.
        QCOMPARE(address.count(QLatin1Char('?')), p == ProveedorCorreo::sistema && texto.isEmpty() ? 0 : 1);

        // Built in the order of the address, since the lists are compared position by position.
        QList<std::pair<QString, QString>> expected;
        const QString subjectKey = p == ProveedorCorreo::gmail ? u"su"_s : u"subject"_s;
        if (p == ProveedorCorreo::gmail)
            expected << std::pair{u"view"_s, u"cm"_s} << std::pair{u"fs"_s, u"1"_s};
        // A mailto has its recipient in the path, which is checked separately below.
        if (p != ProveedorCorreo::sistema)
            expected << std::pair{u"to"_s, destinatario};
        if (!texto.isEmpty())
            expected << std::pair{subjectKey, texto} << std::pair{u"body"_s, texto};
        QCOMPARE(queryOf(address), expected);
        if (p == ProveedorCorreo::sistema) {
            QVERIFY(address.startsWith(u"mailto:"_s));
            const qsizetype q = address.indexOf(QLatin1Char('?'));
            // 7 is the length of "mailto:". With a "?" at position 20 the path is the 13
            // characters after the prefix; without one, -1 takes everything to the end.
            const QString path = address.mid(7, q < 0 ? -1 : q - 7);
            QCOMPARE(decode(path), destinatario);
        }
        // The launcher receives the same address, unchanged by URL parsing.
        const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
        QVERIFY(url.isValid());
        // If QUrl normalised any escape, the launcher would open something other than the composed
        // address.
        QCOMPARE(QString::fromUtf8(url.toEncoded()), address);
    }
}

void TestCorreoWeb::preference()
{
    TempPreferences prefs;
    {
        CorreoWeb web(&prefs.prefs(), nullptr);
        QCOMPARE(web.proveedor(), ProveedorCorreo::sistema);
        QSignalSpy changed(&web, &CorreoWeb::cambiado);
        web.init();
        // init() signals once even when the provider stays at its default.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(web.proveedor(), ProveedorCorreo::sistema);
        // The same provider again: nothing stored, nobody told.
        web.elegir(ProveedorCorreo::sistema);
        QCOMPARE(changed.size(), 1);
        // Choosing the current provider writes nothing, so the key is still absent.
        QVERIFY(!prefs->contains(u"correo_proveedor"_s));
        web.elegir(ProveedorCorreo::outlook);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(web.proveedor(), ProveedorCorreo::outlook);
        QCOMPARE(web.componer(u"S"_s, {}, {}), u"https://outlook.live.com/mail/0/deeplink/compose?subject=S"_s);
    }
    // A second store reads what was saved; the inner scope has already ended the object that used
    // the first one.
    auto next = prefs.reopen();
    QCOMPARE(next->string(u"correo_proveedor"_s), std::optional<QString>(u"outlook"_s));
    CorreoWeb again(next.get(), nullptr);
    again.init();
    QCOMPARE(again.proveedor(), ProveedorCorreo::outlook);

    // Names match exactly: a capital letter, an unknown name and an empty value all fall back to
    // the system mail program.
    for (const QString &stored : {u"Gmail"_s, u"hotmail"_s, u""_s}) {
        next->setString(u"correo_proveedor"_s, stored);
        CorreoWeb web(next.get(), nullptr);
        web.init();
        QCOMPARE(web.proveedor(), ProveedorCorreo::sistema);
    }
    next->setString(u"correo_proveedor"_s, u"yahoo"_s);
    CorreoWeb yahoo(next.get(), nullptr);
    yahoo.init();
    QCOMPARE(yahoo.proveedor(), ProveedorCorreo::yahoo);
}

void TestCorreoWeb::abrir()
{
    FakeUrlLauncher launcher;
    // Without preferences the choice still works, held in memory only.
    CorreoWeb web(nullptr, &launcher);
    web.elegir(ProveedorCorreo::gmail);
    QVERIFY(web.abrir(u"A&B"_s, u"x=1#2"_s, {u"a@x.com"_s}));
    QCOMPARE(launcher.opened.size(), 1);
    // "&", "=" and "#" in the texts arrive as %26, %3D and %23, so they stay inside their values.
    QCOMPARE(QString::fromUtf8(launcher.opened.constFirst().toEncoded()),
             u"https://mail.google.com/mail/?view=cm&fs=1&to=a%40x.com&su=A%26B&body=x%3D1%232"_s);
    // A refusal by the launcher becomes the return value of abrir().
    launcher.result = false;
    QVERIFY(!web.abrir({}, {}, {}));
    // With no launcher abrir() reports failure instead of using the null pointer.
    CorreoWeb sinLauncher(nullptr, nullptr);
    QVERIFY(!sinLauncher.abrir({}, {}, {}));
}

// Runs without a GUI application, so no test here may create widgets.
QTEST_GUILESS_MAIN(TestCorreoWeb)
#include "test_correo_web.moc"

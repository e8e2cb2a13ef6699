// The money field of the finance screens: grouping while typing and reading back.

#include "screens/finance/miles.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tavik;

// Checks the money field from its parts up: number to grouped text, text back to number, the
// cleaning of raw input, and finally a live QLineEdit with the formatter attached. Reading is
// strict and typing is lenient: a text that is not a whole number reads as 0, while the formatter
// keeps the digits it can use and drops the rest. The tables cover the plain functions. The last
// two tests send keys in a fixed order, and each step starts from the text the step before left in
// the field.
class TestMiles : public QObject {
    Q_OBJECT
private slots:
    void writes_data()
    {
        QTest::addColumn<qint64>("monto");
        QTest::addColumn<QString>("texto");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        QTest::newRow("thousands") << qint64(1500) << QStringLiteral("1.500");
        QTest::newRow("millions") << qint64(1234567) << QStringLiteral("1.234.567");
        QTest::newRow("negative") << qint64(-1500) << QStringLiteral("-1.500");
        // As many digits as the formatter lets a user type.
        QTest::newRow("thirteen digits") << qint64(9999999999999) << QStringLiteral("9.999.999.999.999");
    }
    void writes()
    {
        QFETCH(qint64, monto);
        QFETCH(QString, texto);
        QCOMPARE(miles(monto), texto);
        // Each row is also read back, so writing and reading must stay inverse to each other, sign
        // included.
        QCOMPARE(leerMiles(texto), monto);
    }

    void reads_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("monto");
        QTest::newRow("grouped") << QStringLiteral("1.234.567") << qint64(1234567);
        QTest::newRow("negative") << QStringLiteral("-1.500") << qint64(-1500);
        QTest::newRow("plus") << QStringLiteral("+12") << qint64(12);
        // Empty and unreadable texts give 0 as well, so a caller cannot tell them from a real zero
        // by the result.
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("letters") << QStringLiteral("abc") << qint64(0);
        QTest::newRow("sign only") << QStringLiteral("-") << qint64(0);
        // The comma makes the whole text unreadable; it is neither cut to 1234 nor joined to
        // 123450.
        QTest::newRow("comma decimals") << QStringLiteral("1.234,50") << qint64(0);
        QTest::newRow("space") << QStringLiteral(" 12") << qint64(0);
        // Only ASCII digits count. A test such as QChar::isDigit() would let these through.
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << qint64(0);
        QTest::newRow("twenty digits") << QStringLiteral("12345678901234567890") << qint64(0);
        QTest::newRow("max") << QStringLiteral("9223372036854775807") << std::numeric_limits<qint64>::max();
        // One past the largest qint64 gives 0 rather than a wrapped negative number.
        QTest::newRow("past max") << QStringLiteral("9223372036854775808") << qint64(0);
        // The same digits are valid with a minus, because qint64 reaches one further below zero
        // than above. Reading the magnitude into a qint64 and negating it afterwards would lose
        // this value.
        QTest::newRow("min") << QStringLiteral("-9223372036854775808") << std::numeric_limits<qint64>::min();
    }
    void reads()
    {
        QFETCH(QString, texto);
        QFETCH(qint64, monto);
        QCOMPARE(leerMiles(texto), monto);
    }

    void formats_data()
    {
        QTest::addColumn<QString>("nuevo");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("one") << QStringLiteral("1") << QStringLiteral("1");
        QTest::newRow("four digits") << QStringLiteral("1234") << QStringLiteral("1.234");
        // Zeros in front are dropped, but a lone zero stays, as the next row shows.
        QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("7");
        QTest::newRow("single zero") << QStringLiteral("0") << QStringLiteral("0");
        // The digits 1, 2, 3, 4, 5 and 0 are joined whatever stood between them, then grouped
        // anew. The comma does not start decimals here.
        QTest::newRow("pasted money") << QStringLiteral("$ 1.234,50") << QStringLiteral("123.450");
        // The first thirteen digits stay and the fourteenth, the last 4, is cut off.
        QTest::newRow("fourteen digits") << QStringLiteral("12345678901234") << QStringLiteral("1.234.567.890.123");
        QTest::newRow("dot deleted") << QStringLiteral("1234") << QStringLiteral("1.234");
        // An empty field stays empty instead of turning into "0", so the user can clear it.
        QTest::newRow("cleared") << QString() << QString();
        QTest::newRow("letters only") << QStringLiteral("abc") << QString();
        // The sign is dropped, so a typed amount is never negative, although miles() can write
        // one.
        QTest::newRow("minus typed") << QStringLiteral("-5") << QStringLiteral("5");
        QTest::newRow("fullwidth digits dropped") << QStringLiteral("１2") << QStringLiteral("2");
    }
    void formats()
    {
        QFETCH(QString, nuevo);
        QFETCH(QString, mostrado);
        QCOMPARE(MilesFormatter::formatear(nuevo), mostrado);
    }

    // Typed into a real field, key by key, with edits in the middle.
    void typing_into_a_field()
    {
        QLineEdit campo;
        MilesFormatter::adjuntar(&campo);
        QStringList vistos;
        for (const char *tecla : {"1", "2", "3", "4"}) {
            QTest::keyClicks(&campo, QString::fromLatin1(tecla));
            vistos << campo.text();
        }
        QCOMPARE(vistos, (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123"), QStringLiteral("1.234")}));
        // The caret is after the last character: "1.234" has five, one more than the keys typed.
        QCOMPARE(campo.cursorPosition(), 5);

        // Deleting the "." leaves the digits, so the text comes back, caret at the end.
        campo.setCursorPosition(2);
        QTest::keyClick(&campo, Qt::Key_Backspace);
        QCOMPARE(campo.text(), QStringLiteral("1.234"));
        QCOMPARE(campo.cursorPosition(), 5);

        // An edit in the middle regroups and puts the caret at the end.
        campo.setCursorPosition(1);
        // The 9 lands between the 1 and the dot. The digits 19234 are grouped as "19.234", and the
        // caret goes to 6 instead of staying behind the 9.
        QTest::keyClicks(&campo, QStringLiteral("9"));
        QCOMPARE(campo.text(), QStringLiteral("19.234"));
        QCOMPARE(campo.cursorPosition(), 6);
        QCOMPARE(leerMiles(campo.text()), qint64(19234));

        campo.selectAll();
        QTest::keyClick(&campo, Qt::Key_Delete);
        QCOMPARE(campo.text(), QString());
        QCOMPARE(leerMiles(campo.text()), qint64(0));
    }

    // Whoever listens to the field hears the text it shows: every textChanged and textEdited
    // carries the grouped text, never the raw keystrokes before the grouping.
    void listeners_hear_the_shown_text()
    {
        QLineEdit campo;
        MilesFormatter::adjuntar(&campo);
        QStringList cambios, editados;
        QObject::connect(&campo, &QLineEdit::textChanged, &campo, [&](const QString &t) {
            // Compared inside the slot, at the moment of the signal: a field that announced the
            // raw text and regrouped afterwards would be caught here.
            QCOMPARE(t, campo.text());
            cambios << t;
        });
        QObject::connect(&campo, &QLineEdit::textEdited, &campo, [&](const QString &t) {
            QCOMPARE(t, campo.text());
            editados << t;
        });
        QTest::keyClicks(&campo, QStringLiteral("1234"));
        QCOMPARE(campo.text(), QStringLiteral("1.234"));
        // Four keys give exactly four signals. An extra "1234" before "1.234" would make the list
        // longer.
        QCOMPARE(cambios, (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123"),
                                       QStringLiteral("1.234")}));
        QCOMPARE(editados, cambios);

        // A letter, a pasted amount, a cleared field: the last word is always the shown text.
        QTest::keyClicks(&campo, QStringLiteral("x"));
        QCOMPARE(cambios.last(), QStringLiteral("1.234"));
        campo.selectAll();
        // insert() replaces the selection in one step, as a paste does, so the formatter gets the
        // whole text at once.
        campo.insert(QStringLiteral("$ 1.234,50"));
        QCOMPARE(campo.text(), QStringLiteral("123.450"));
        QCOMPARE(cambios.last(), campo.text());
        campo.selectAll();
        QTest::keyClick(&campo, Qt::Key_Backspace);
        QCOMPARE(cambios.last(), QString());
        QTest::keyClicks(&campo, QStringLiteral("-"));
        QCOMPARE(campo.text(), QString());
        // Goes through the full history, since a raw text announced in between would not show in
        // last(). as_const keeps the loop from detaching the list.
        for (const QString &t : std::as_const(cambios))
            QVERIFY2(!t.contains(QLatin1Char('x')) && !t.contains(QLatin1Char('$')) && !t.contains(QLatin1Char('-')),
                     qPrintable(t));

        // Return still answers (the amount is always acceptable), and a text set by the
        // program stays as given.
        QTest::keyClicks(&campo, QStringLiteral("5"));
        // Qt holds back returnPressed while a validator or mask does not accept the text, so one
        // signal shows that the formatter accepts the amount.
        QSignalSpy enter(&campo, &QLineEdit::returnPressed);
        QTest::keyClick(&campo, Qt::Key_Return);
        QCOMPARE(enter.size(), 1);
        // Typing would have lost this minus; a text set by the program keeps it, and listeners
        // hear it unchanged.
        campo.setText(miles(-1500));
        QCOMPARE(campo.text(), QStringLiteral("-1.500"));
        QCOMPARE(cambios.last(), QStringLiteral("-1.500"));
    }
};

QTEST_MAIN(TestMiles)
#include "test_miles.moc"

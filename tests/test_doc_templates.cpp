// The new-document templates: the menu table, every body byte for byte, the date and time
// texts, CSV, and what each generator hands the Files screen.

#include "data/doc_templates.h"
#include "services/workspace/doc_builder.h"
#include "theme/material_icon.h"
#include "utils/clock.h"
#include "utils/hora_corta.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using tavik::DocBuilder;
using tavik::EdicionDoc;
using tavik::PlantillaDoc;

namespace {

// Fixes the seconds at 42, so a text that showed or rounded them would be noticed: local(2025, 3,
// 5, 21, 30) is 21:30:42, and the bodies below expect 21:30.
QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, 42));
}

// A u8 literal is made of char8_t, which does not convert to const char *, hence the cast. The
// QByteArray constructor copies up to the first zero byte, so a text with an embedded zero would
// be cut there.
QByteArray utf8(const char8_t *text)
{
    return QByteArray(reinterpret_cast<const char *>(text));
}

// The text of every w:t of word/document.xml, in order, read from the archive with unzip.
QStringList docxTexts(const QByteArray &docx)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("d.docx")));
    // A failed open or a short write gives an empty list, which cannot equal the paragraphs the
    // caller expects, so the failure surfaces in its comparison.
    if (!file.open(QIODevice::WriteOnly) || file.write(docx) != docx.size())
        return {};
    // Closing flushes the buffered bytes; without it the other process could read a truncated
    // archive.
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file.fileName(), QStringLiteral("word/document.xml")});
    if (!unzip.waitForFinished(10000))
        return {};
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    QStringList out;
    while (!xml.atEnd()) {
        xml.readNext();
        // name() leaves out the namespace prefix, so w:p is matched as p. Each paragraph start
        // adds an empty entry and each text run is appended to the latest one: runs "In" and
        // "forme" in one paragraph give "Informe", and a paragraph without text stays as an empty
        // string.
        if (xml.isStartElement() && xml.name() == QLatin1String("p"))
            out << QString();
        else if (xml.isStartElement() && xml.name() == QLatin1String("t") && !out.isEmpty())
            out.last() += xml.readElementText();
    }
    // Broken or empty XML would otherwise look like a document with few paragraphs; the marker
    // keeps that apart from a real result.
    return xml.hasError() ? QStringList{QStringLiteral("<malformed>")} : out;
}

}  // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills a table, and
// its namesake then runs once per row, with QFETCH reading the columns by name.
class TestDocTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuTable();
    void iconsExist();
    void horaCortaTable_data();
    void horaCortaTable();
    void fechaTable_data();
    void fechaTable();
    void bodies_data();
    void bodies();
    void csvQuoting_data();
    void csvQuoting();
    void imageTemplateFailsWithItsMessage();
    void officeAndPdfGenerators();
};

// Compares the menu with a literal copy, position by position, so reordering, adding or removing a
// template needs the same change here.
void TestDocTemplates::menuTable()
{
    struct Row {
        const char *id;
        const char8_t *titulo;
        const char8_t *subtitulo;
        QRgb color;
        const char *ext;
        const char8_t *carpeta;
        EdicionDoc edicion;
        bool imagen;
    };
    using E = EdicionDoc;
    const Row rows[] = {
        {"idea", u8"Idea", u8"Con las preguntas que la vuelven accionable", 0xFFC6A15B, "md", u8"Ideas", E::enLaApp, false},
        {"reunion", u8"Nota de reunión", u8"Puntos, decisiones y pendientes", 0xFF4FC3F7, "md", u8"Notas", E::enLaApp, false},
        {"tareas", u8"Lista de tareas", u8"Hoy, esta semana y algún día", 0xFF3DB87A, "md", u8"Notas", E::enLaApp, false},
        {"bitacora", u8"Bitácora", u8"Qué pasó, qué aprendí, qué sigue", 0xFF9B7FE8, "md", u8"Notas", E::enLaApp, false},
        {"nota", u8"Nota en blanco", u8"Markdown, sin estructura", 0xFFF5A623, "md", u8"Notas", E::enLaApp, false},
        {"txt", u8"Texto plano", u8"Un .txt, nada más", 0xFFF5A623, "txt", u8"Notas", E::enLaApp, false},
        {"docx", u8"Documento de Word", u8"Se abre en Word o Pages", 0xFF4FC3F7, "docx", u8"Documentos", E::appDelSistema, false},
        {"xlsx", u8"Hoja de cálculo", u8"Se abre en Excel o Numbers", 0xFF3DB87A, "xlsx", u8"Documentos", E::appDelSistema, false},
        {"pptx", u8"Presentación", u8"Se abre en PowerPoint o Keynote", 0xFFF5A623, "pptx", u8"Documentos", E::appDelSistema, false},
        {"pdf", u8"PDF", u8"Documento listo para compartir", 0xFFEF5350, "pdf", u8"Documentos", E::appDelSistema, false},
        {"csv", u8"CSV", u8"Tabla en texto plano", 0xFF3DB87A, "csv", u8"Documentos", E::enLaApp, false},
        {"imagen", u8"Imagen", u8"Generada a partir de una descripción", 0xFF9B7FE8, "png", u8"Imágenes", E::appDelSistema, true},
    };
    const QList<PlantillaDoc> &all = tavik::kPlantillas();
    // The size goes first because a failing QCOMPARE returns from the function, which keeps
    // rows[i] below within bounds. The cast gives both operands one type.
    QCOMPARE(all.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Row &r = rows[i];
        const PlantillaDoc &p = all.at(i);
        QCOMPARE(p.id, QLatin1String(r.id));
        QCOMPARE(p.titulo, QString::fromUtf8(utf8(r.titulo)));
        QCOMPARE(p.subtitulo, QString::fromUtf8(utf8(r.subtitulo)));
        QCOMPARE(p.color, r.color);
        QCOMPARE(p.extension, QLatin1String(r.ext));
        QCOMPARE(p.carpeta, QString::fromUtf8(utf8(r.carpeta)));
        QCOMPARE(p.edicion, r.edicion);
        QCOMPARE(p.requiereModeloImagen, r.imagen);
        // generar is a callable stored in the entry; an empty one would pass the other comparisons
        // and fail later, when called.
        QVERIFY(p.generar);
        // Compares addresses: the lookup has to return the entry inside the list itself, not an
        // equal copy. Two entries sharing an id would also fail here, since one lookup cannot give
        // both addresses.
        QCOMPARE(tavik::plantillaPorId(p.id), &p);
    }
    // An unknown id gives a null pointer, not a default template, so a caller with an id from
    // outside must check the result before using it.
    QCOMPARE(tavik::plantillaPorId(QStringLiteral("nada")), nullptr);
}

void TestDocTemplates::iconsExist()
{
    for (const PlantillaDoc &p : tavik::kPlantillas())
        QVERIFY2(tavik::resolveIcon(p.icon).isValid(), qPrintable(p.icon));
    // The two rows drawn in the outlined style.
    QVERIFY(tavik::plantillaPorId(QStringLiteral("txt"))->icon.endsWith(QLatin1String("_outlined")));
    QVERIFY(tavik::plantillaPorId(QStringLiteral("imagen"))->icon.endsWith(QLatin1String("_outlined")));
}

void TestDocTemplates::horaCortaTable_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("five past nine") << QTime(9, 5) << QStringLiteral("09:05");
    QTest::newRow("half past nine pm") << QTime(21, 30) << QStringLiteral("21:30");
    QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("00:00");
    // Seconds are dropped, not rounded: 23:59:59 stays 23:59 and does not become 00:00.
    QTest::newRow("last minute") << QTime(23, 59, 59) << QStringLiteral("23:59");
}

void TestDocTemplates::horaCortaTable()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(tavik::horaCorta(time), text);
    QCOMPARE(tavik::horaCorta(QDateTime(QDate(2025, 3, 5), time)), text);
}

void TestDocTemplates::fechaTable_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 January") << QDate(2026, 1, 1) << QStringLiteral("1 de enero de 2026");
    QTest::newRow("5 March") << QDate(2025, 3, 5) << QStringLiteral("5 de marzo de 2025");
    QTest::newRow("September") << QDate(2024, 9, 30) << QStringLiteral("30 de septiembre de 2024");
    QTest::newRow("31 December") << QDate(2025, 12, 31) << QStringLiteral("31 de diciembre de 2025");
    // The year is not padded to four digits: 999, not 0999.
    QTest::newRow("year 999") << QDate(999, 6, 7) << QStringLiteral("7 de junio de 999");
}

void TestDocTemplates::fechaTable()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(tavik::_fecha(QDateTime(date, QTime(12, 0))), text);
}

void TestDocTemplates::bodies_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("bytes");

    // A title with a hash, a line feed and accented letters, to show that the templates insert it
    // unescaped: in the Markdown bodies its second line falls outside the heading.
    const QString hostil = QStringLiteral("Plan #1\ncon acentos: ñandú");
    const QDateTime jan1 = local(2026, 1, 1, 9, 5);
    const QDateTime night = local(2025, 3, 5, 21, 30);

    // Empty sections keep their blank lines, and the last list ends in a bare hyphen with no space
    // after it. The comparison is exact, so a whitespace change in a template fails here.
    QTest::newRow("idea") << QStringLiteral("idea") << hostil << jan1
                          << utf8(u8"# Plan #1\ncon acentos: ñandú\n\n> Anotada el 1 de enero de 2026 a las 09:05\n\n"
                                  u8"## En una línea\n\n\n## Por qué vale la pena\n\n\n## Cómo se ve si funciona\n\n\n"
                                  u8"## Primer paso concreto\n\n\n## Cabos sueltos\n-\n");
    QTest::newRow("reunion") << QStringLiteral("reunion") << QStringLiteral("Equipo") << night
                             << utf8(u8"# Equipo\n\n- **Fecha:** 5 de marzo de 2025, 21:30\n- **Participantes:**\n"
                                     u8"- **Tema:**\n\n## Puntos tratados\n-\n\n## Decisiones\n-\n\n## Pendientes\n- [ ]\n");
    QTest::newRow("tareas") << QStringLiteral("tareas") << QStringLiteral("Casa") << jan1
                            << utf8(u8"# Casa\n\n_1 de enero de 2026_\n\n## Hoy\n- [ ]\n\n## Esta semana\n- [ ]\n\n"
                                    u8"## Algún día\n- [ ]\n");
    QTest::newRow("bitacora") << QStringLiteral("bitacora") << QStringLiteral("Día") << night
                              << utf8(u8"# Día\n\n_5 de marzo de 2025, 21:30_\n\n## Qué pasó\n\n\n## Qué aprendí\n\n\n"
                                      u8"## Qué sigue\n");
    QTest::newRow("nota") << QStringLiteral("nota") << hostil << jan1
                          << utf8(u8"# Plan #1\ncon acentos: ñandú\n\n");
    // The same as the blank note without the heading mark in front of the title.
    QTest::newRow("txt") << QStringLiteral("txt") << hostil << jan1 << utf8(u8"Plan #1\ncon acentos: ñandú\n\n");
    // Neither the title nor the time enters the file. The second row is three empty cells, so two
    // commas, and no line feed follows it.
    QTest::newRow("csv") << QStringLiteral("csv") << hostil << jan1 << QByteArray("Concepto,Cantidad,Nota\n,,");
}

void TestDocTemplates::bodies()
{
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, bytes);
    // The time is an argument, so the expected bytes can be fixed in advance. The lookup result is
    // used unchecked: an id in the table above has to exist.
    const tavik::DocGenerado out = tavik::plantillaPorId(id)->generar(title, time);
    QVERIFY(out.ok());
    QCOMPARE(out.bytes, bytes);
    // Guards the rule that the files carry no UTF-8 byte order mark, even if one were pasted into
    // an expected row.
    QVERIFY(!out.bytes.startsWith("\xEF\xBB\xBF"));
}

// A cell is quoted when it holds a comma, a double quote or a line feed. Rows are joined by a
// single line feed, with none after the last.
void TestDocTemplates::csvQuoting_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}} << QByteArray("a,b");
    QTest::newRow("comma") << QList<QStringList>{{QStringLiteral("1,5"), QStringLiteral("x")}} << QByteArray("\"1,5\",x");
    // The two quotes inside di "hola" are doubled, then the whole cell is wrapped in another pair.
    QTest::newRow("quote") << QList<QStringList>{{QStringLiteral("di \"hola\"")}} << QByteArray("\"di \"\"hola\"\"\"");
    QTest::newRow("line feed") << QList<QStringList>{{QStringLiteral("a\nb")}, {QStringLiteral("c")}}
                               << QByteArray("\"a\nb\"\nc");
    // Accented letters and an apostrophe are no reason for quotes.
    QTest::newRow("accents, apostrophe") << QList<QStringList>{{QStringLiteral("año"), QStringLiteral("it's")}}
                                         << utf8(u8"año,it's");
}

void TestDocTemplates::csvQuoting()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QByteArray, bytes);
    QCOMPARE(DocBuilder::csv(rows), bytes);
}

// This entry cannot produce a file by itself: its generator reports failure through error and
// leaves bytes empty, so a caller has to test ok() before writing anything.
void TestDocTemplates::imageTemplateFailsWithItsMessage()
{
    const PlantillaDoc *imagen = tavik::plantillaPorId(QStringLiteral("imagen"));
    const tavik::DocGenerado out = imagen->generar(QStringLiteral("Gato"), QDateTime::currentDateTime());
    QVERIFY(!out.ok());
    QVERIFY(out.bytes.isEmpty());
    QCOMPARE(out.error, QStringLiteral("La imagen la genera el modelo, no una plantilla."));
}

void TestDocTemplates::officeAndPdfGenerators()
{
    const QDateTime t = local(2026, 1, 1, 9, 5);
    // The docx template: the bold title, the credit line with its full stop, an empty paragraph.
    const tavik::DocGenerado docx = tavik::plantillaPorId(QStringLiteral("docx"))->generar(QStringLiteral("Informe"), t);
    QVERIFY(docx.ok());
    QCOMPARE(docxTexts(docx.bytes),
             (QStringList{QStringLiteral("Informe"), QStringLiteral("Creado por Tavik el 1 de enero de 2026."), QString()}));

    // The pptx template: its two slides, byte for byte as the builder writes them (same clock).
    tavik::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 5, 42)));
    // clock is a local object and setCurrent gets its address, so it must be unset before this
    // function returns. That is why the results are gathered first and checked after the reset: a
    // failing check returns at once and would leave a dangling pointer for later code.
    tavik::Clock::setCurrent(&clock);
    const tavik::DocGenerado pptx = tavik::plantillaPorId(QStringLiteral("pptx"))->generar(QStringLiteral("Charla"), t);
    const QByteArray expected = DocBuilder::pptx(
        {{QStringLiteral("Charla"), {QStringLiteral("Creado por Tavik el 1 de enero de 2026")}},
         {QString::fromUtf8(utf8(u8"Segunda lámina")), {QString()}}});
    const tavik::DocGenerado xlsx = tavik::plantillaPorId(QStringLiteral("xlsx"))->generar(QStringLiteral("Cuentas"), t);
    const QByteArray expectedXlsx = DocBuilder::xlsx(QStringLiteral("Cuentas"));
    const tavik::DocGenerado pdf = tavik::plantillaPorId(QStringLiteral("pdf"))->generar(QStringLiteral("Carta"), t);
    const QByteArray expectedPdf =
        DocBuilder::pdf({QStringLiteral("Creado por Tavik el 1 de enero de 2026.")}, QStringLiteral("Carta"));
    tavik::Clock::setCurrent(nullptr);
    QVERIFY(pdf.ok());
    // Two equal but empty results would pass the comparison below; the header rules that out.
    QVERIFY(pdf.bytes.startsWith("%PDF-"));
    QCOMPARE(pdf.bytes, expectedPdf);
    QVERIFY(pptx.ok());
    QCOMPARE(pptx.bytes, expected);
    QVERIFY(xlsx.ok());
    QCOMPARE(xlsx.bytes, expectedXlsx);

}

QTEST_MAIN(TestDocTemplates)
#include "test_doc_templates.moc"

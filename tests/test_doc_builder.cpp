// The document writers read back as other programs read them: each Office package through its
// ZIP directory, `unzip -t` and an XML reader (hostile titles included), the PDF through
// poppler's pdfinfo, pdffonts, pdftotext and pdftoppm (page 1 is kept as a PNG to look at).

#include "services/workspace/doc_builder.h"
#include "tests/support/office_package.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using tavik::DocBuilder;
using tavik::PptSlide;
using tavik::testing::OfficePackage;
using tavik::testing::XmlElement;
using tavik::testing::elementsNamed;
using tavik::testing::parseXml;

namespace {

// Ends with the line feed and the "<" of the root element, so startsWith in checkPackage also
// proves that the root follows directly on the next line.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<");
const QString kNsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// In C++20 a u8 literal consists of char8_t, which does not convert to const char * by itself;
// reading it through char is allowed. The length comes from the terminating zero, so a text with
// an embedded null would be cut there.
QString u(const char8_t *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

// Every part: present in that order, well-formed, with the declaration and no whitespace
// between elements.
void checkPackage(const QByteArray &bytes, const QStringList &order, const QDateTime &stamp)
{
    // A failed QVERIFY or QCOMPARE in this helper returns only from the helper. The test is marked
    // as failed, but the caller goes on with its own checks.
    const OfficePackage pkg(bytes);
    QVERIFY(pkg.isValid());
    QCOMPARE(pkg.names(), order);
    QString unzipOutput;
    QVERIFY2(pkg.testedByUnzip(&unzipOutput), qPrintable(unzipOutput));
    for (const tavik::testing::ZipEntry &e : pkg.entries()) {
        // 8 is the ZIP code for deflate, so a part that was merely stored would fail.
        QCOMPARE(e.method, quint16(8));
        // ZIP times count in steps of two seconds, hence the tolerance. The stamp is the test
        // clock's time, which shows that the writer takes its time from Clock and not from the
        // system.
        QVERIFY2(qAbs(e.modified.secsTo(stamp)) <= 2, qPrintable(e.name + QLatin1Char(' ') + e.modified.toString()));
        const QByteArray xml = pkg.part(e.name);
        // The size in the ZIP directory must be that of the unpacked data.
        QCOMPARE(qsizetype(e.size), xml.size());
        QVERIFY2(QString::fromUtf8(xml).startsWith(kDecl), qPrintable(e.name));
        QString error;
        const QList<XmlElement> parsed = parseXml(xml, &error);
        QVERIFY2(error.isEmpty() && !parsed.isEmpty(), qPrintable(e.name + QStringLiteral(": ") + error));
        // The search starts behind the declaration, because the line feed that belongs there would
        // match. A text element holding only blanks would match as well, so the packages checked
        // here must not contain one.
        QVERIFY2(!QRegularExpression(QStringLiteral(">\\s+<")).match(QString::fromUtf8(xml).mid(kDecl.size())).hasMatch(),
                 qPrintable(e.name));
    }
}

// The relationship targets of a .rels part, by id, with their types.
QList<QStringList> rels(const QByteArray &xml)
{
    QList<QStringList> out;
    // The type is a long URI of which the last segment tells the kinds apart, for example
    // ".../relationships/slide" becomes "slide". Document order is kept, so the comparisons also
    // fix the order of the relationships.
    for (const XmlElement &e : elementsNamed(parseXml(xml), QStringLiteral("Relationship")))
        out.append({e.attr(QStringLiteral("Id")), e.attr(QStringLiteral("Type")).section(QLatin1Char('/'), -1),
                    e.attr(QStringLiteral("Target"))});
    return out;
}

// Collects only the Override entries, in document order. Defaults given by file extension are not
// part of the list.
QStringList overrides(const QByteArray &contentTypes)
{
    QStringList out;
    for (const XmlElement &e : elementsNamed(parseXml(contentTypes), QStringLiteral("Override")))
        out << e.attr(QStringLiteral("PartName"));
    return out;
}

// The exit code starts at -1, so a program that did not start or did not finish in time fails a
// comparison with 0.
struct Run {
    int exitCode = -1;
    QString out;
};

// The arguments go to the program as a list, without a shell, so blanks in paths need no quoting.
// Only standard output is returned.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // False both when the program could not start and when 30 seconds passed. On return the
    // QProcess destructor ends a process that is still running.
    if (!p.waitForFinished(30000))
        return {};
    // A crash has no meaningful exit code, so it is reported as -1 too.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

// "Key:   value" lines of pdfinfo.
QString infoField(const QString &info, const QString &key)
{
    // The colon belongs to the match, so a key does not match a longer one that starts with it. A
    // missing line yields an empty text, the same as a line without a value.
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

// Uses the build directory when the environment names one, otherwise the system's temporary
// directory. mkpath creates missing parents and accepts a directory that already exists.
QString galleryDir()
{
    const QString build = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    const QString dir = build.isEmpty() ? QDir::tempPath() + QStringLiteral("/tavik-gallery/documentos")
                                        : build + QStringLiteral("/gallery/documentos");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// The clock is installed once for the whole run, the PDF tests write their files into one
// temporary directory, and the long PDF is built once and shared. The tests for small helpers come
// before those for whole packages, so a fault in escaping or naming shows first in its simplest
// form.
class TestDocBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void escaping_data();
    void escaping();
    void sheetName_data();
    void sheetName();
    void decimalNumbers_data();
    void decimalNumbers();
    void columnLetters();
    void sheetCells();

    void docxPackage();
    void xlsxPackage();
    void pptxEmptyList();
    void pptxTwoSlides();
    void hostileTitles_data();
    void hostileTitles();

    void pdfInformationAndFonts();
    void pdfLayout();
    void pdfEdgeCases();

private:
    QByteArray longPdf();

    // A fixed local time makes the ZIP stamps and the PDF creation date predictable. The second,
    // 42, is even and so fits the two-second steps of ZIP times.
    tavik::ManualClock m_clock{QDateTime(QDate(2025, 3, 5), QTime(9, 5, 42))};
    // The directory and the files in it are removed when the test object goes away.
    QTemporaryDir m_dir;
    QByteArray m_longPdf;
};

void TestDocBuilder::initTestCase()
{
    tavik::Clock::setCurrent(&m_clock);
    // When a tool is missing this fails with the tool's name, and Qt Test then runs none of the
    // tests, instead of many failing later for an unclear reason.
    for (const char *tool : {"unzip", "pdfinfo", "pdffonts", "pdftotext", "pdftoppm"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
}

void TestDocBuilder::cleanupTestCase()
{
    // The clock is a member of the test object, so the global pointer has to be changed before
    // that object is destroyed.
    tavik::Clock::setCurrent(nullptr);
}

void TestDocBuilder::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << u(u8"Año ñandú") << u(u8"Año ñandú");
    // Double quotes are escaped as well, so the result fits both element text and attribute values
    // in double quotes, such as a sheet name.
    QTest::newRow("markup") << QStringLiteral("a & b < c > d \"e\"") << QStringLiteral("a &amp; b &lt; c &gt; d &quot;e&quot;");
    // Text that already looks like an entity is not recognised as one: the ampersand is escaped
    // again, and a reader gets back exactly what was typed.
    QTest::newRow("entity stays literal") << QStringLiteral("&amp;") << QStringLiteral("&amp;amp;");
    QTest::newRow("apostrophe kept") << QStringLiteral("it's") << QStringLiteral("it's");
    // These three are the only control characters below U+0020 that XML 1.0 permits.
    QTest::newRow("tab lf cr kept") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd");
    // The literal is split because a hex escape takes all the hex digits that follow it: "\x01b"
    // would be the single character U+001B. The null character is appended as a QChar.
    QTest::newRow("controls dropped") << QStringLiteral("a\x01" "b\x1F" "c") + QChar(0) << QStringLiteral("abc");
    // Both are noncharacters that XML 1.0 forbids, even in escaped form.
    QTest::newRow("FFFE FFFF dropped") << QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) << QStringLiteral("a");
    QTest::newRow("emoji kept") << u(u8"🚀 ok") << u(u8"🚀 ok");
    // 0xD83D and 0xDE80 side by side form one rocket emoji, as in the row above. With a "b"
    // between them neither is a valid character, and written out they would spoil the UTF-8.
    QTest::newRow("lone surrogates dropped") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE80)
                                             << QStringLiteral("ab");
}

void TestDocBuilder::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(DocBuilder::_esc(text), escaped);
}

void TestDocBuilder::sheetName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Cuentas") << QStringLiteral("Cuentas");
    // Forbidden characters become spaces instead of vanishing, so the parts of the title stay
    // apart.
    QTest::newRow("slash colon") << QStringLiteral("a/b:c") << QStringLiteral("a b c");
    // Three slashes become three spaces, trimming leaves nothing, and the fallback name steps in.
    QTest::newRow("only slashes") << QStringLiteral("///") << QStringLiteral("Hoja1");
    // The brackets turn into outer spaces, which are then trimmed away.
    QTest::newRow("brackets trimmed") << QStringLiteral("[Q1]") << QStringLiteral("Q1");
    QTest::newRow("all forbidden") << QStringLiteral("[]:*?/\\") << QStringLiteral("Hoja1");
    QTest::newRow("empty") << QString() << QStringLiteral("Hoja1");
    // 26 letters and the digits 0 to 4 make 31 characters, the longest sheet name Excel accepts.
    QTest::newRow("40 characters") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd")
                                   << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    // The emoji takes positions 31 and 32, so a cut after 31 would leave half a surrogate pair.
    // The half is dropped too and 30 characters remain.
    QTest::newRow("pair at the cut") << QString(30, QLatin1Char('x')) + u(u8"🚀🚀") << QString(30, QLatin1Char('x'));
    // Here 29 + 2 gives exactly 31, so the first emoji stays whole and the second goes.
    QTest::newRow("pair before the cut") << QString(29, QLatin1Char('x')) + u(u8"🚀🚀") << QString(29, QLatin1Char('x')) + u(u8"🚀");
    QTest::newRow("control only") << QStringLiteral("\x01") << QStringLiteral("Hoja1");
    // This step must leave markup alone: escaping happens when the workbook is written, and doing
    // it here too would show "&amp;" in the sheet's name.
    QTest::newRow("markup kept, escaped later") << QStringLiteral("a&b") << QStringLiteral("a&b");
}

void TestDocBuilder::sheetName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(DocBuilder::_nombreHoja(title), name);
}

// A text counts as a number only with an optional minus, ASCII digits and, if there is a dot,
// digits on both sides of it. What fails this is written to the sheet as text, so a loose rule
// would change what the user typed.
void TestDocBuilder::decimalNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("integer") << QStringLiteral("42") << true;
    QTest::newRow("negative decimal") << QStringLiteral("-3.50") << true;
    QTest::newRow("zero") << QStringLiteral("0") << true;
    QTest::newRow("trailing dot") << QStringLiteral("5.") << false;
    QTest::newRow("leading dot") << QStringLiteral(".5") << false;
    QTest::newRow("two dots") << QStringLiteral("1.2.3") << false;
    QTest::newRow("minus alone") << QStringLiteral("-") << false;
    QTest::newRow("plus sign") << QStringLiteral("+1") << false;
    QTest::newRow("exponent") << QStringLiteral("1e5") << false;
    QTest::newRow("comma") << QStringLiteral("1,5") << false;
    QTest::newRow("spaces") << QStringLiteral(" 1") << false;
    // U+0661 is a decimal digit in Unicode, so a test based on QChar::isDigit would let it
    // through.
    QTest::newRow("arabic-indic digits") << QString(QChar(0x0661)) << false;
    QTest::newRow("empty") << QString() << false;
    // In Perl-style patterns "$" also matches just before a final line feed, so a pattern anchored
    // that way would accept "12\n". This row and the next demand a match up to the true end.
    QTest::newRow("final line feed") << QStringLiteral("12\n") << false;
    QTest::newRow("decimal, final line feed") << QStringLiteral("-3.50\n") << false;
    QTest::newRow("final carriage return") << QStringLiteral("12\r") << false;
    QTest::newRow("leading line feed") << QStringLiteral("\n12") << false;
    QTest::newRow("line feed inside") << QStringLiteral("1\n2") << false;
}

void TestDocBuilder::decimalNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(DocBuilder::_esNumero(text), number);
}

// The index starts at 0, and there is no zero digit as in an ordinary base 26: after Z comes AA,
// not BA. One letter covers 26 columns and two letters 676 more, so 701 is the last two-letter
// column and 702 starts at AAA.
void TestDocBuilder::columnLetters()
{
    QCOMPARE(DocBuilder::_columna(0), QStringLiteral("A"));
    QCOMPARE(DocBuilder::_columna(25), QStringLiteral("Z"));
    QCOMPARE(DocBuilder::_columna(26), QStringLiteral("AA"));
    QCOMPARE(DocBuilder::_columna(27), QStringLiteral("AB"));
    QCOMPARE(DocBuilder::_columna(51), QStringLiteral("AZ"));
    QCOMPARE(DocBuilder::_columna(52), QStringLiteral("BA"));
    QCOMPARE(DocBuilder::_columna(701), QStringLiteral("ZZ"));
    QCOMPARE(DocBuilder::_columna(702), QStringLiteral("AAA"));
}

void TestDocBuilder::sheetCells()
{
    // The first row mixes numbers, an empty cell and text with markup, the second has only empty
    // cells, and the third holds texts that resemble numbers.
    const QString xml = DocBuilder::_hoja({{QStringLiteral("12"), QString(), QStringLiteral("-0.5"), QStringLiteral("a<b")},
                                           {QString(), QString()},
                                           {QStringLiteral("1e3"), QStringLiteral("12\n")}});
    QString error;
    const QList<XmlElement> parsed = parseXml(xml.toUtf8(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<XmlElement> rows = elementsNamed(parsed, QStringLiteral("row"));
    // The row of empty cells is still written and keeps its number, so the rows below it do not
    // move up.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).attr(QStringLiteral("r")), QStringLiteral("2"));
    const QList<XmlElement> cells = elementsNamed(parsed, QStringLiteral("c"));
    QStringList seen;
    for (const XmlElement &c : cells)
        seen << c.attr(QStringLiteral("r")) + QLatin1Char(':') + c.attr(QStringLiteral("t"));
    // Empty cells are left out, but the others keep their own column: C1 follows A1 directly.
    // Number cells have no type attribute, so nothing stands behind the colon, while texts are
    // marked inlineStr.
    QCOMPARE(seen, (QStringList{QStringLiteral("A1:"), QStringLiteral("C1:"), QStringLiteral("D1:inlineStr"),
                                QStringLiteral("A3:inlineStr"), QStringLiteral("B3:inlineStr")}));
    // Only the two numbers use a value element; the three texts sit in text elements of their own.
    QCOMPARE(elementsNamed(parsed, QStringLiteral("v")).size(), 2);
    QCOMPARE(elementsNamed(parsed, QStringLiteral("v")).at(1).text, QStringLiteral("-0.5"));
    // The reader has undone the escaping, so this checks the round trip and not the bytes in the
    // file.
    QCOMPARE(elementsNamed(parsed, QStringLiteral("t")).at(0).text, QStringLiteral("a<b"));
    QCOMPARE(elementsNamed(parsed, QStringLiteral("t")).at(1).text, QStringLiteral("1e3"));
    // A number followed by a line feed is text, kept as typed.
    QCOMPARE(elementsNamed(parsed, QStringLiteral("t")).at(2).text, QStringLiteral("12\n"));
}

void TestDocBuilder::docxPackage()
{
    const QByteArray bytes = DocBuilder::docx({QStringLiteral("Creado por Tavik el 5 de marzo de 2025."), QString()},
                                              QStringLiteral("Informe"));
    // The order of names is part of the check: the content types come first, then the package
    // relationships, then the document.
    checkPackage(bytes, {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("word/document.xml")},
                 m_clock.now());
    const OfficePackage pkg(bytes);
    // Part names in the content types begin with a slash, while the relationship target below is
    // relative and has none.
    QCOMPARE(overrides(pkg.part(QStringLiteral("[Content_Types].xml"))), QStringList{QStringLiteral("/word/document.xml")});
    QCOMPARE(rels(pkg.part(QStringLiteral("_rels/.rels"))),
             (QList<QStringList>{{QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")}}));

    const QList<XmlElement> doc = parseXml(pkg.part(QStringLiteral("word/document.xml")));
    const QList<XmlElement> paragraphs = elementsNamed(doc, QStringLiteral("w:p"));
    // The title, the sentence and the empty paragraph, which must not be dropped since it stands
    // for a blank line.
    QCOMPARE(paragraphs.size(), 3);
    for (const XmlElement &p : paragraphs)
        QCOMPARE(p.path, QStringLiteral("w:document/w:body/w:p"));
    QCOMPARE(elementsNamed(doc, QStringLiteral("w:b")).size(), 1);  // the title only
    QStringList sizes;
    for (const XmlElement &s : elementsNamed(doc, QStringLiteral("w:sz")))
        sizes << s.attr(QStringLiteral("w:val"));
    // Word counts font sizes in half points, so 36 is an 18 point title and 22 is 11 point text.
    // The empty paragraph carries its size as well.
    QCOMPARE(sizes, (QStringList{QStringLiteral("36"), QStringLiteral("22"), QStringLiteral("22")}));
    QStringList texts;
    for (const XmlElement &t : elementsNamed(doc, QStringLiteral("w:t"))) {
        texts << t.text;
        // Without this attribute Word may drop blanks at the start and end of a text run.
        QCOMPARE(t.attr(QStringLiteral("xml:space")), QStringLiteral("preserve"));
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Informe"), QStringLiteral("Creado por Tavik el 5 de marzo de 2025."), QString()}));
    // Lengths are in twentieths of a point: 11906 by 16838 is about 595.3 by 841.9 points, which
    // is A4. value(0) yields an empty element when nothing is found, so the comparison fails
    // instead of reading past the list.
    const XmlElement size = elementsNamed(doc, QStringLiteral("w:pgSz")).value(0);
    QCOMPARE(size.attr(QStringLiteral("w:w")), QStringLiteral("11906"));
    QCOMPARE(size.attr(QStringLiteral("w:h")), QStringLiteral("16838"));
    const XmlElement margins = elementsNamed(doc, QStringLiteral("w:pgMar")).value(0);
    // 1417 twentieths of a point are about 25 mm, and the 708 below about 12.5 mm.
    QCOMPARE(margins.attr(QStringLiteral("w:left")), QStringLiteral("1417"));
    QCOMPARE(margins.attr(QStringLiteral("w:footer")), QStringLiteral("708"));
    // The section properties have to be a direct child of the body; inside a paragraph they would
    // end a section there.
    QCOMPARE(elementsNamed(doc, QStringLiteral("w:sectPr")).value(0).path, QStringLiteral("w:document/w:body/w:sectPr"));
}

void TestDocBuilder::xlsxPackage()
{
    const QByteArray bytes = DocBuilder::xlsx(QStringLiteral("Cuentas"));
    // Expects five parts, with the workbook before its relationships and the sheet last.
    checkPackage(bytes,
                 {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("xl/workbook.xml"),
                  QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/worksheets/sheet1.xml")},
                 m_clock.now());
    const OfficePackage pkg(bytes);
    QCOMPARE(overrides(pkg.part(QStringLiteral("[Content_Types].xml"))),
             (QStringList{QStringLiteral("/xl/workbook.xml"), QStringLiteral("/xl/worksheets/sheet1.xml")}));
    QCOMPARE(rels(pkg.part(QStringLiteral("xl/_rels/workbook.xml.rels"))),
             (QList<QStringList>{{QStringLiteral("rId1"), QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")}}));
    const QList<XmlElement> book = parseXml(pkg.part(QStringLiteral("xl/workbook.xml")));
    const XmlElement sheet = elementsNamed(book, QStringLiteral("sheet")).value(0);
    QCOMPARE(sheet.path, QStringLiteral("workbook/sheets/sheet"));
    QCOMPARE(sheet.attr(QStringLiteral("name")), QStringLiteral("Cuentas"));
    QCOMPARE(sheet.attr(QStringLiteral("sheetId")), QStringLiteral("1"));
    // This id has to match the relationship checked above, as it is the only link from the sheet's
    // entry in the workbook to the file with its cells.
    QCOMPARE(sheet.attr(QStringLiteral("r:id")), QStringLiteral("rId1"));
    const QList<XmlElement> data = parseXml(pkg.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    QStringList cells;
    for (const XmlElement &c : elementsNamed(data, QStringLiteral("c")))
        cells << c.attr(QStringLiteral("r"));
    QCOMPARE(cells, (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));
    QStringList texts;
    for (const XmlElement &t : elementsNamed(data, QStringLiteral("t")))
        texts << t.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("Concepto"), QStringLiteral("Cantidad"), QStringLiteral("Nota")}));
    // The header row and a second one. The cell list above ends at C1, so the second row has no
    // cells.
    QCOMPARE(elementsNamed(data, QStringLiteral("row")).size(), 2);
}

void TestDocBuilder::pptxEmptyList()
{
    const QByteArray bytes = DocBuilder::pptx({});
    // With no slides given, one slide is still written, so the package lists slide1 and its
    // relationships.
    const QStringList order = {
        QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("ppt/_rels/presentation.xml.rels"),
        QStringLiteral("ppt/presentation.xml"), QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
        QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"), QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
        QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"), QStringLiteral("ppt/theme/theme1.xml"),
        QStringLiteral("ppt/slides/slide1.xml"), QStringLiteral("ppt/slides/_rels/slide1.xml.rels")};
    checkPackage(bytes, order, m_clock.now());
    const OfficePackage pkg(bytes);
    const QList<XmlElement> slide = parseXml(pkg.part(QStringLiteral("ppt/slides/slide1.xml")));
    QCOMPARE(elementsNamed(slide, QStringLiteral("a:t")).value(0).text, u(u8"Presentación"));
    // A single text run, the default title: the content box adds none.
    QCOMPARE(elementsNamed(slide, QStringLiteral("a:t")).size(), 1);
    // The content box holds one empty paragraph.
    const QList<XmlElement> paragraphs = elementsNamed(slide, QStringLiteral("a:p"));
    QCOMPARE(paragraphs.size(), 2);
    // Looks at the raw bytes because the parsed list would not tell the short form of the empty
    // paragraph from an opening and closing pair.
    QVERIFY(pkg.part(QStringLiteral("ppt/slides/slide1.xml")).contains("<a:lstStyle/><a:p/></p:txBody>"));
    QCOMPARE(rels(pkg.part(QStringLiteral("ppt/_rels/presentation.xml.rels"))),
             (QList<QStringList>{{QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
                                 {QStringLiteral("rId2"), QStringLiteral("slide"), QStringLiteral("slides/slide1.xml")},
                                 {QStringLiteral("rId3"), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")}}));
}

void TestDocBuilder::pptxTwoSlides()
{
    // The second slide's only line is empty, which is a different case from the slide without
    // lines in pptxEmptyList.
    const QByteArray bytes = DocBuilder::pptx({{QStringLiteral("Uno"), {QStringLiteral("a"), QStringLiteral("b")}},
                                               {QStringLiteral("Dos"), {QString()}}});
    // Another slide adds its part and its relationships at the end; the nine shared parts keep
    // their places.
    QStringList order = {
        QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("ppt/_rels/presentation.xml.rels"),
        QStringLiteral("ppt/presentation.xml"), QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
        QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"), QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
        QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"), QStringLiteral("ppt/theme/theme1.xml"),
        QStringLiteral("ppt/slides/slide1.xml"), QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
        QStringLiteral("ppt/slides/slide2.xml"), QStringLiteral("ppt/slides/_rels/slide2.xml.rels")};
    checkPackage(bytes, order, m_clock.now());
    const OfficePackage pkg(bytes);

    QCOMPARE(overrides(pkg.part(QStringLiteral("[Content_Types].xml"))),
             (QStringList{QStringLiteral("/ppt/presentation.xml"), QStringLiteral("/ppt/slideMasters/slideMaster1.xml"),
                          QStringLiteral("/ppt/slideLayouts/slideLayout1.xml"), QStringLiteral("/ppt/theme/theme1.xml"),
                          QStringLiteral("/ppt/slides/slide1.xml"), QStringLiteral("/ppt/slides/slide2.xml")}));
    // The slides take the ids after the master and the theme comes last, so its id moves with the
    // number of slides: rId3 with one slide, rId4 with two. An id written as a constant would
    // collide as soon as a slide is added.
    QCOMPARE(rels(pkg.part(QStringLiteral("ppt/_rels/presentation.xml.rels"))),
             (QList<QStringList>{{QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
                                 {QStringLiteral("rId2"), QStringLiteral("slide"), QStringLiteral("slides/slide1.xml")},
                                 {QStringLiteral("rId3"), QStringLiteral("slide"), QStringLiteral("slides/slide2.xml")},
                                 {QStringLiteral("rId4"), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")}}));
    const QList<XmlElement> pres = parseXml(pkg.part(QStringLiteral("ppt/presentation.xml")));
    QStringList ids;
    // Each slide entry pairs its own number with a relationship id. The numbers start at 256, the
    // lowest value the format allows for slides, and the relationship ids must point to the slides
    // in the list above.
    for (const XmlElement &e : elementsNamed(pres, QStringLiteral("p:sldId"))) {
        QCOMPARE(e.path, QStringLiteral("p:presentation/p:sldIdLst/p:sldId"));
        ids << e.attr(QStringLiteral("id")) + QLatin1Char('/') + e.attr(QStringLiteral("r:id"));
    }
    QCOMPARE(ids, (QStringList{QStringLiteral("256/rId2"), QStringLiteral("257/rId3")}));
    // 2147483648 is the lowest id the format allows for a slide master.
    QCOMPARE(elementsNamed(pres, QStringLiteral("p:sldMasterId")).value(0).attr(QStringLiteral("id")), QStringLiteral("2147483648"));
    // The width is in EMU, 914400 to the inch, which makes 13.33 inches.
    QCOMPARE(elementsNamed(pres, QStringLiteral("p:sldSz")).value(0).attr(QStringLiteral("cx")), QStringLiteral("12192000"));
    // Targets are resolved from the folder of the part that owns the relationships, so they climb
    // out of slideMasters first.
    QCOMPARE(rels(pkg.part(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"))),
             (QList<QStringList>{{QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
                                 {QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml")}}));
    QCOMPARE(rels(pkg.part(QStringLiteral("ppt/slides/_rels/slide2.xml.rels"))),
             (QList<QStringList>{{QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")}}));

    // The text boxes are shapes of the slide's tree, after its group properties.
    const QList<XmlElement> slide = parseXml(pkg.part(QStringLiteral("ppt/slides/slide1.xml")));
    QStringList treeChildren;
    // The root has depth 0, so depth 3 selects the direct children of the shape tree and leaves
    // out what is nested inside the shapes.
    for (const XmlElement &e : slide)
        if (e.path.startsWith(QLatin1String("p:sld/p:cSld/p:spTree/")) && e.depth == 3)
            treeChildren << e.qualifiedName;
    QCOMPARE(treeChildren, (QStringList{QStringLiteral("p:nvGrpSpPr"), QStringLiteral("p:grpSpPr"), QStringLiteral("p:sp"),
                                        QStringLiteral("p:sp")}));
    QStringList names;
    // The group itself takes id 1 with an empty name, and the text boxes continue at 2, so no id
    // repeats within the slide.
    for (const XmlElement &e : elementsNamed(slide, QStringLiteral("p:cNvPr")))
        names << e.attr(QStringLiteral("id")) + QLatin1Char(':') + e.attr(QStringLiteral("name"));
    QCOMPARE(names, (QStringList{QStringLiteral("1:"), u(u8"2:Título"), QStringLiteral("3:Contenido")}));
    QStringList texts;
    for (const XmlElement &e : elementsNamed(slide, QStringLiteral("a:t")))
        texts << e.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("Uno"), QStringLiteral("a"), QStringLiteral("b")}));
    QStringList runSizes;
    // Size and bold flag are joined without a separator: "40001" is size 4000 with bold 1, and
    // "2000" has no bold attribute. Sizes are in hundredths of a point, so these are 40 and 20
    // points.
    for (const XmlElement &e : elementsNamed(slide, QStringLiteral("a:rPr")))
        runSizes << e.attr(QStringLiteral("sz")) + e.attr(QStringLiteral("b"));
    QCOMPARE(runSizes, (QStringList{QStringLiteral("40001"), QStringLiteral("2000"), QStringLiteral("2000")}));
    const QList<XmlElement> second = parseXml(pkg.part(QStringLiteral("ppt/slides/slide2.xml")));
    QCOMPARE(elementsNamed(second, QStringLiteral("a:t")).size(), 2);  // the title and one empty run
    // An empty line still gets a run, with empty text, whereas an empty list of lines gives a bare
    // paragraph without a run.
    QCOMPARE(elementsNamed(second, QStringLiteral("a:t")).at(1).text, QString());

    const QList<XmlElement> theme = parseXml(pkg.part(QStringLiteral("ppt/theme/theme1.xml")));
    QCOMPARE(elementsNamed(theme, QStringLiteral("a:srgbClr")).size(), 10);
    // The format asks for at least three line styles in a theme.
    QCOMPARE(elementsNamed(theme, QStringLiteral("a:ln")).size(), 3);
    QCOMPARE(elementsNamed(theme, QStringLiteral("a:latin")).value(0).attr(QStringLiteral("typeface")),
             QStringLiteral("Helvetica Neue"));
    const QList<XmlElement> layout = parseXml(pkg.part(QStringLiteral("ppt/slideLayouts/slideLayout1.xml")));
    // The type sits on the root element of the layout, which is the first in the parsed list.
    QCOMPARE(layout.value(0).attr(QStringLiteral("type")), QStringLiteral("blank"));
    QCOMPARE(elementsNamed(layout, QStringLiteral("p:cSld")).value(0).attr(QStringLiteral("name")), QStringLiteral("En blanco"));
}

// Each title goes through all three Office formats. The texts must come back with nothing lost but
// the characters XML cannot hold, while the sheet name also follows the rules of _nombreHoja.
void TestDocBuilder::hostileTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");   // what the parts carry
    QTest::addColumn<QString>("sheet");  // the sheet name
    QTest::newRow("markup") << QStringLiteral("Informe & <borrador> \"v2\"") << QStringLiteral("Informe & <borrador> \"v2\"")
                            << QStringLiteral("Informe & <borrador> \"v2\"");
    QTest::newRow("apostrophe") << u(u8"Plan d'été") << u(u8"Plan d'été") << u(u8"Plan d'été");
    // The hex escape ends before the "m", which is not a hex digit, so this is U+0001 followed by
    // "mundo".
    QTest::newRow("control character") << QStringLiteral("Hola\x01mundo\x1b") << QStringLiteral("Holamundo")
                                       << QStringLiteral("Holamundo");
    QTest::newRow("40 characters") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd")
                                   << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd")
                                   << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    QTest::newRow("a/b:c") << QStringLiteral("a/b:c") << QStringLiteral("a/b:c") << QStringLiteral("a b c");
    QTest::newRow("///") << QStringLiteral("///") << QStringLiteral("///") << QStringLiteral("Hoja1");
    // The documents keep the emoji. Only the sheet name, cut at 31 units, loses it whole.
    QTest::newRow("emoji at the cut") << QString(30, QLatin1Char('x')) + u(u8"🚀") << QString(30, QLatin1Char('x')) + u(u8"🚀")
                                      << QString(30, QLatin1Char('x'));
}

void TestDocBuilder::hostileTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, sheet);

    // The title is also passed as the only paragraph, so both ways a text enters the document are
    // covered, and exactly two runs are expected.
    const OfficePackage docx(DocBuilder::docx({title}, title));
    QVERIFY(docx.testedByUnzip());
    QString error;
    const QList<XmlElement> doc = parseXml(docx.part(QStringLiteral("word/document.xml")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<XmlElement> runs = elementsNamed(doc, QStringLiteral("w:t"));
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).text, text);
    QCOMPARE(runs.at(1).text, text);

    const OfficePackage xlsx(DocBuilder::xlsx(title));
    QVERIFY(xlsx.testedByUnzip());
    const QList<XmlElement> book = parseXml(xlsx.part(QStringLiteral("xl/workbook.xml")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(elementsNamed(book, QStringLiteral("sheet")).value(0).attr(QStringLiteral("name")), sheet);
    // size() counts UTF-16 units, so an emoji counts as two towards the limit of 31. The expected
    // name equals the written one at this point, so the limit holds for both.
    QVERIFY(sheet.size() <= 31);

    const OfficePackage pptx(DocBuilder::pptx({{title, {title}}}));
    QVERIFY(pptx.testedByUnzip());
    const QByteArray raw = pptx.part(QStringLiteral("ppt/slides/slide1.xml"));
    const QList<XmlElement> slide = parseXml(raw, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<XmlElement> texts = elementsNamed(slide, QStringLiteral("a:t"));
    // One run for the title and one for the single line of content.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0).text, text);
    QCOMPARE(texts.at(1).text, text);
    // On the wire: entities for the markup, the apostrophe as itself.
    if (title.contains(QLatin1Char('&')))
        QVERIFY(raw.contains("Informe &amp; &lt;borrador&gt; &quot;v2&quot;"));
    // A reader would turn "&apos;" back into an apostrophe, so only the raw bytes show that it was
    // written as itself. The text searched for ends before the accented letter, which keeps it
    // plain ASCII.
    if (title.contains(QLatin1Char('\'')))
        QVERIFY(raw.contains("Plan d'"));
}

// Builds the document on first use and keeps it, so the two tests that need it share one copy and
// can run in either order.
QByteArray TestDocBuilder::longPdf()
{
    if (!m_longPdf.isEmpty())
        return m_longPdf;
    QStringList words;
    // Mixes words of different widths, so the lines have uneven natural lengths and need real
    // stretching to be justified. Multiples of 7 win over multiples of 5: word 35 is
    // "información", word 10 is "robot".
    for (int i = 0; i < 900; ++i)
        words << (i % 7 == 0 ? QStringLiteral("información") : i % 5 == 0 ? QStringLiteral("robot") : QStringLiteral("palabra"));
    // Marks the end of the long paragraph. pdfLayout uses it to find the page where the paragraph
    // ends and to recognise its last line, which is not justified.
    words << QStringLiteral("FINAL");
    // The title holds parentheses and a backslash, which have a special meaning in PDF strings,
    // along with accented letters. The third paragraph mixes characters that the font has with two
    // that it lacks.
    m_longPdf = DocBuilder::pdf({QStringLiteral("Creado por Tavik el 5 de marzo de 2025."), words.join(QLatin1Char(' ')),
                                 u(u8"Línea corta con € y “comillas” y 🚀 y 中."),
                                 u(u8"Se acabó.")},
                                u(u8"Presupuesto (2025) \\ café & ñandú"));
    return m_longPdf;
}

void TestDocBuilder::pdfInformationAndFonts()
{
    const QByteArray pdf = longPdf();
    QVERIFY(pdf.startsWith("%PDF-"));
    const QString file = m_dir.filePath(QStringLiteral("doc.pdf"));
    {
        // The inner block closes the file, and so writes out its buffer, before pdfinfo opens it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    // With -rawdates the dates are printed as they are stored in the file, not converted to a
    // readable form.
    const Run info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-rawdates"), file});
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(infoField(info.out, QStringLiteral("Title")), u(u8"Presupuesto (2025) \\ café & ñandú"));
    QCOMPARE(infoField(info.out, QStringLiteral("Author")), QStringLiteral("Tavik"));
    // These fields must be missing altogether; infoField could not tell a missing field from an
    // empty one, so the whole output is searched.
    QVERIFY2(!info.out.contains(QLatin1String("Creator:")), qPrintable(info.out));
    QVERIFY(!info.out.contains(QLatin1String("Subject:")));
    QVERIFY(!info.out.contains(QLatin1String("Keywords:")));
    QCOMPARE(infoField(info.out, QStringLiteral("Page size")), QStringLiteral("595.28 x 841.89 pts (A4)"));
    QCOMPARE(infoField(info.out, QStringLiteral("Pages")), QStringLiteral("2"));
    const QDateTime now = m_clock.now();
    const int offset = now.offsetFromUtc();
    QString expectedDate = QStringLiteral("D:") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    expectedDate += offset == 0 ? QStringLiteral("Z")
                                : QStringLiteral("%1%2'%3'").arg(offset > 0 ? QLatin1Char('+') : QLatin1Char('-'))
                                      .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                      .arg((qAbs(offset) % 3600) / 60, 2, 10, QLatin1Char('0'));
    QVERIFY2(infoField(info.out, QStringLiteral("CreationDate")).startsWith(expectedDate.left(16)), qPrintable(info.out));

    const Run fonts = run(QStringLiteral("pdffonts"), {file});
    QCOMPARE(fonts.exitCode, 0);
    // pdffonts prints two heading lines before the fonts. The rows are sorted because their order
    // does not matter here.
    QStringList rows = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    rows.sort();
    QCOMPARE(rows.size(), 2);
    // The three "no" columns say embedded, subset and Unicode map. The fonts are therefore only
    // referred to by name, which works for Helvetica because it is one of the standard PDF fonts.
    const QRegularExpression row(QStringLiteral("^(Helvetica(?:-Bold)?)\\s+Type 1\\s+WinAnsi\\s+no\\s+no\\s+no\\s"));
    QStringList faces;
    for (const QString &r : rows) {
        const QRegularExpressionMatch m = row.match(r);
        QVERIFY2(m.hasMatch(), qPrintable(r));
        faces << m.captured(1);
    }
    QCOMPARE(faces, (QStringList{QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")}));
}

void TestDocBuilder::pdfLayout()
{
    const QString file = m_dir.filePath(QStringLiteral("layout.pdf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(longPdf());
    }
    // -f and -l pick the first and last page to read, and "-" sends the text to standard output.
    const Run page1 = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("1"), file, QStringLiteral("-")});
    const Run page2 = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                                         QStringLiteral("2"), file, QStringLiteral("-")});
    QCOMPARE(page1.exitCode, 0);
    QVERIFY(page1.out.startsWith(u(u8"Presupuesto (2025) \\ café & ñandú")));
    QVERIFY(page1.out.contains(QLatin1String("Creado por Tavik el 5 de marzo de 2025.")));
    QVERIFY(!page1.out.contains(QLatin1String("FINAL")));
    // The long paragraph runs onto page 2; what Helvetica lacks prints as "?".
    QVERIFY(page2.out.contains(QLatin1String("FINAL")));
    // The emoji takes two UTF-16 units but is one character, so it must give one question mark and
    // not two. The euro sign and the curly quotes exist in WinAnsi and stay.
    QVERIFY2(page2.out.contains(u(u8"Línea corta con € y “comillas” y ? y ?.")), qPrintable(page2.out));
    QVERIFY(page2.out.contains(u(u8"Se acabó.")));

    // Where the lines sit: every line of the long paragraph but its last reaches the right
    // margin (justified); short and last lines start at the left margin and stop short.
    const QString bbox = m_dir.filePath(QStringLiteral("bbox.html"));
    // -bbox-layout writes an XHTML file with the position of each line and word, which the same
    // XML reader can parse.
    QCOMPARE(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), file, bbox}).exitCode, 0);
    QFile html(bbox);
    QVERIFY(html.open(QIODevice::ReadOnly));
    QString error;
    const QList<XmlElement> parsed = parseXml(html.readAll(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    struct Line { double xMin, xMax; QString text; };
    QList<Line> lines;
    // Elements arrive in document order, so a word belongs to the line seen last. The line brings
    // the coordinates, and its words are joined with single blanks.
    for (const XmlElement &e : parsed) {
        if (e.qualifiedName == QLatin1String("line"))
            lines.append({e.attr(QStringLiteral("xMin")).toDouble(), e.attr(QStringLiteral("xMax")).toDouble(), QString()});
        else if (e.qualifiedName == QLatin1String("word") && !lines.isEmpty())
            lines.last().text += (lines.last().text.isEmpty() ? QString() : QStringLiteral(" ")) + e.text;
    }
    // Makes sure the layout was read at all; with an empty list the loop below would pass without
    // checking anything.
    QVERIFY(lines.size() > 60);
    int justified = 0;
    for (const Line &l : lines) {
        // The left margin is 48 points, and the right edge checked next is 595.28 - 48 = 547.28.
        // The 0.6 points allow for rounding and glyph shapes.
        QVERIFY2(qAbs(l.xMin - 48.0) < 0.6, qPrintable(l.text));
        QVERIFY2(l.xMax <= 547.28 + 0.6, qPrintable(l.text));
        // The long paragraph is made of these three words before its end mark, and none of the
        // other lines starts with one of them, so the first word is enough to tell its lines.
        const bool inLong = l.text.startsWith(QLatin1String("palabra")) || l.text.startsWith(QLatin1String("robot"))
            || l.text.startsWith(u(u8"información"));
        if (inLong && !l.text.endsWith(QLatin1String("FINAL"))) {
            QVERIFY2(qAbs(l.xMax - 547.28) < 0.6, qPrintable(QString::number(l.xMax) + QLatin1Char(' ') + l.text));
            ++justified;
        }
        if (l.text == u(u8"Se acabó."))
            QVERIFY2(l.xMax < 120, qPrintable(QString::number(l.xMax)));
        if (l.text.startsWith(QLatin1String("Presupuesto")))
            QVERIFY2(l.xMax < 500, qPrintable(QString::number(l.xMax)));
    }
    // Guards against a loop in which no line was recognised as part of the long paragraph.
    QVERIFY(justified > 50);

    // Page 1 as an image, kept for review.
    const QString png = galleryDir() + QStringLiteral("/pdf_pagina1");
    // -singlefile writes the one page without a page number in the name, and pdftoppm adds ".png"
    // itself. At 80 dots per inch the A4 page is about 661 pixels wide.
    QCOMPARE(run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), QStringLiteral("-singlefile"), file, png})
                 .exitCode,
             0);
    QVERIFY(QFileInfo(png + QStringLiteral(".png")).size() > 1000);
}

void TestDocBuilder::pdfEdgeCases()
{
    // No title and no paragraph still make a valid one-page document; an unbroken run of
    // characters is cut to the text width and flows over pages.
    struct Case { QStringList paragraphs; QString title; QString pages; };
    // The third case mixes a line feed, a carriage return with line feed, an empty paragraph and a
    // lone tab; it must still fit on one page.
    const QList<Case> cases = {
        {{}, QString(), QStringLiteral("1")},
        {{QString(20000, QLatin1Char('x'))}, QStringLiteral("Largo"), QStringLiteral("5")},
        {{QStringLiteral("uno\ndos\r\ntres"), QString(), QStringLiteral("\t")}, QStringLiteral("Saltos"), QStringLiteral("1")},
    };
    int i = 0;
    for (const Case &c : cases) {
        const QByteArray pdf = DocBuilder::pdf(c.paragraphs, c.title);
        QVERIFY(pdf.startsWith("%PDF-"));
        // The files are numbered in the order of the cases, and edge2.pdf is read again after the
        // loop, so the case with the line breaks has to stay third.
        const QString file = m_dir.filePath(QStringLiteral("edge%1.pdf").arg(i++));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        // The file object is still in scope when pdfinfo runs, so it is closed here to get the
        // last bytes written out.
        f.close();
        const Run info = run(QStringLiteral("pdfinfo"), {file});
        QCOMPARE(info.exitCode, 0);
        QCOMPARE(infoField(info.out, QStringLiteral("Pages")), c.pages);
        // For the case without a title this holds whether pdfinfo prints an empty title or none,
        // as infoField returns an empty text for both.
        QCOMPARE(infoField(info.out, QStringLiteral("Title")), c.title);
    }
    // A line feed inside a paragraph starts a new line.
    const Run text = run(QStringLiteral("pdftotext"), {m_dir.filePath(QStringLiteral("edge2.pdf")), QStringLiteral("-")});
    // The "\r\n" must give one break: a second one would put an empty line between "dos" and
    // "tres".
    QVERIFY2(text.out.contains(QLatin1String("uno\ndos\ntres")), qPrintable(text.out));
}

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application when the test is linked with Qt Gui,
// which Qt's font and painting classes require.
QTEST_MAIN(TestDocBuilder)
#include "test_doc_builder.moc"

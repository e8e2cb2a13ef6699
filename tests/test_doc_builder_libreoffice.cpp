// The Office packages opened by a real office suite: LibreOffice (headless, a private profile,
// one start for all files) converts each package to PDF, and the title must be in the result.
// Skipped where LibreOffice is not installed.

#include "services/workspace/doc_builder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using tavik::DocBuilder;
using tavik::PptSlide;

namespace {

// In C++20 a u8 literal is an array of char8_t, which does not convert to const char *, hence the
// cast before decoding.
QString u(const char8_t *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

// Returns only standard output. A program that cannot be started or runs past 30 seconds gives an
// empty string, so the caller's text check then fails with nothing after "not in:".
QString runText(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lines of pdftotext joined by spaces, so a wrapped title still reads as one text.
QString flat(const QString &text)
{
    return text.simplified();
}

}  // namespace

// Qt Test runs initTestCase() first, then converted_data() to build the rows, then converted()
// once per row. The conversion happens once, and the rows only inspect its results.
class TestDocBuilderLibreOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void converted_data();
    void converted();

private:
    struct File {
        QString name;
        QByteArray bytes;
        QStringList expected;  // texts the converted PDF must hold
        // Exact page count of the PDF; for a presentation this is one page per slide.
        int pages;
    };
    // Called by both initTestCase() and converted_data(), which rebuild the list independently, so
    // names and contents must not vary between calls.
    QList<File> files() const;

    // Holds the packages, the LibreOffice profile and the PDFs, and is deleted with the test
    // object.
    QTemporaryDir m_dir;
    QString m_out;
    // LibreOffice's output, kept so that converted() can show it when a PDF is missing.
    QString m_log;
};

QList<TestDocBuilderLibreOffice::File> TestDocBuilderLibreOffice::files() const
{
    // Holds XML markup characters, both kinds of quote and non-ASCII letters, so it survives to
    // the PDF only if the builder escapes and encodes it properly.
    const QString hostil = u(u8"Informe & <borrador> \"v2\" d'été");
    // Base names must differ, because all PDFs land in one directory. XML 1.0 forbids U+0001 and
    // U+0002, so control.docx expects them dropped: "x\x02y" reads "xy". An empty slide list still
    // expects one page, titled "Presentación".
    return {
        {QStringLiteral("informe.docx"),
         DocBuilder::docx({QStringLiteral("Creado por Tavik el 5 de marzo de 2025."), QString()}, hostil),
         {hostil, QStringLiteral("Creado por Tavik el 5 de marzo de 2025.")}, 1},
        {QStringLiteral("control.docx"), DocBuilder::docx({QStringLiteral("x\x02y")}, QStringLiteral("Hola\x01mundo")),
         {QStringLiteral("Holamundo"), QStringLiteral("xy")}, 1},
        {QStringLiteral("hoja.xlsx"), DocBuilder::xlsx(QStringLiteral("Cuentas a/b: 2025")),
         {QStringLiteral("Concepto"), QStringLiteral("Cantidad"), QStringLiteral("Nota")}, 1},
        {QStringLiteral("vacia.pptx"), DocBuilder::pptx({}), {u(u8"Presentación")}, 1},
        {QStringLiteral("charla.pptx"),
         DocBuilder::pptx({PptSlide{hostil, {QStringLiteral("Creado por Tavik el 5 de marzo de 2025")}},
                           PptSlide{u(u8"Segunda lámina"), {QString()}}}),
         {hostil, QStringLiteral("Creado por Tavik el 5 de marzo de 2025"), u(u8"Segunda lámina")}, 2},
    };
}

void TestDocBuilderLibreOffice::initTestCase()
{
    // A skip here also skips every row of converted().
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QVERIFY(m_dir.isValid());
    m_out = m_dir.filePath(QStringLiteral("pdf"));
    // A separate profile keeps this run apart from a LibreOffice the user already has open.
    QStringList args = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                        QStringLiteral("pdf"), QStringLiteral("--outdir"), m_out};
    for (const File &f : files()) {
        // Leaving the loop body closes the file, so its bytes are flushed before LibreOffice
        // starts.
        QFile file(m_dir.filePath(f.name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(!f.bytes.isEmpty());
        file.write(f.bytes);
        args << file.fileName();
    }
    // One start of LibreOffice converts every file.
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    lo.start(QStringLiteral("soffice"), args);
    // The 100 seconds cover startup, creation of the new profile and all the conversions together.
    QVERIFY2(lo.waitForFinished(100000), "LibreOffice did not finish");
    m_log = QString::fromUtf8(lo.readAll());
    QVERIFY2(lo.exitCode() == 0, qPrintable(m_log));
}

void TestDocBuilderLibreOffice::converted_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("pages");
    // The PDF name swaps the last suffix: "informe.docx" becomes "informe.pdf".
    for (const File &f : files())
        QTest::newRow(qPrintable(f.name)) << QFileInfo(f.name).completeBaseName() + QStringLiteral(".pdf") << f.expected
                                          << f.pages;
}

void TestDocBuilderLibreOffice::converted()
{
    QFETCH(QString, pdf);
    QFETCH(QStringList, expected);
    QFETCH(int, pages);
    const QString path = m_out + QLatin1Char('/') + pdf;
    // Checked per file, since a zero exit code alone does not show that each package was
    // converted.
    QVERIFY2(QFileInfo::exists(path), qPrintable(m_log));
    // The "-" makes pdftotext write to standard output, which runText() captures.
    const QString text = flat(runText(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    for (const QString &e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in: ") + text));
    const QString info = runText(QStringLiteral("pdfinfo"), {path});
    // The newline after the number stops a partial match: expecting 2 pages does not accept 20.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
}

QTEST_MAIN(TestDocBuilderLibreOffice)
#include "test_doc_builder_libreoffice.moc"

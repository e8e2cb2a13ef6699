// The Files screen's row formatters: sizes, times, kinds and the short folder of an outside entry.

#include "screens/files/files_format.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"

#include <QGuiApplication>
#include <QTest>

#include <ctime>

using namespace tavik;

// Each formatter has a table of inputs with the exact text expected. The times are tested twice:
// with today passed in as a date, and with today taken from the app's clock, where the days on
// which the hour changes matter.
class TestFilesFormat : public QObject {
    Q_OBJECT
private slots:
    void tamano_data();
    void tamano();
    void cuando_data();
    void cuando();
    void cuandoConElReloj_data();
    void cuandoConElReloj();
    void tipos_data();
    void tipos();
    void iconosExisten();
    void carpetaCorta_data();
    void carpetaCorta();
};

void TestFilesFormat::tamano_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("texto");
    QTest::newRow("negativo") << qint64(-5) << u"—"_qs;
    // Zero shares the dash with negative sizes, so "0 B" is not shown.
    QTest::newRow("cero") << qint64(0) << u"—"_qs;
    QTest::newRow("uno") << qint64(1) << u"1 B"_qs;
    QTest::newRow("512") << qint64(512) << u"512 B"_qs;
    QTest::newRow("1023") << qint64(1023) << u"1023 B"_qs;
    QTest::newRow("1 KB") << qint64(1024) << u"1 KB"_qs;
    QTest::newRow("1535 baja") << qint64(1535) << u"1 KB"_qs;
    // Halves round up: 1536 / 1024 = 1.5 gives 2, and 2560 / 1024 = 2.5 gives 3, where rounding
    // half to even would give 2. One byte less, 1535, still gives 1.
    QTest::newRow("1536 empate sube") << qint64(1536) << u"2 KB"_qs;
    QTest::newRow("2560 empate sube") << qint64(2560) << u"3 KB"_qs;
    // The unit is chosen from the byte count before rounding: 1048575 is below 1 MiB, so it stays
    // in KB although 1023.999 rounds to 1024.
    QTest::newRow("justo bajo 1 MiB") << qint64(1048575) << u"1024 KB"_qs;
    QTest::newRow("1 MiB") << qint64(1048576) << u"1.0 MB"_qs;
    // 1310720 / 1048576 is exactly 1.25, a tie at one decimal, and must go up to 1.3; a formatter
    // that rounds ties to even would print 1.2.
    QTest::newRow("1.25 MiB empate sube") << qint64(1310720) << u"1.3 MB"_qs;
    // 1.35 MiB is 1415577.6 bytes, so this count and the next row's, one byte apart, lie on either
    // side of the tie.
    QTest::newRow("justo sobre 1.35 MiB") << qint64(1415578) << u"1.4 MB"_qs;
    QTest::newRow("justo bajo 1.35 MiB") << qint64(1415577) << u"1.3 MB"_qs;
    QTest::newRow("1.5 MiB") << qint64(1572864) << u"1.5 MB"_qs;
    QTest::newRow("bajo empate") << qint64(1310719) << u"1.2 MB"_qs;
    QTest::newRow("casi 1 GiB redondea a 1024.0") << qint64(1073741823) << u"1024.0 MB"_qs;
    QTest::newRow("1 GiB") << qint64(1073741824) << u"1.0 GB"_qs;
    QTest::newRow("1.25 GiB empate sube") << qint64(1342177280) << u"1.3 GB"_qs;
    // 1.05 GiB is 1127428915.2 bytes, so this count falls just short of the tie and rounds down.
    QTest::newRow("bajo 1.05 GiB") << qint64(1127428915) << u"1.0 GB"_qs;
    QTest::newRow("5 GiB") << qint64(5368709120) << u"5.0 GB"_qs;
    QTest::newRow("2.5 GiB") << qint64(2684354560) << u"2.5 GB"_qs;
    // GB is the last unit: 1500 GiB is not turned into a larger one. The qint64 cast comes first
    // so that the whole product is computed in 64 bits; it is far beyond the range of int.
    QTest::newRow("sin separador de miles") << qint64(1024) * 1024 * 1024 * 1500 << u"1500.0 GB"_qs;
}

void TestFilesFormat::tamano()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, texto);
    QCOMPARE(tamanoLegible(bytes), texto);
}

void TestFilesFormat::cuando_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<QDate>("hoy");
    QTest::addColumn<QString>("texto");
    const QDate hoy(2025, 6, 15);
    QTest::newRow("hoy") << QDateTime(hoy, QTime(9, 5)) << hoy << u"Hoy, 09:05"_qs;
    QTest::newRow("hoy medianoche") << QDateTime(hoy, QTime(0, 0)) << hoy << u"Hoy, 00:00"_qs;
    QTest::newRow("ayer") << QDateTime(hoy.addDays(-1), QTime(23, 59)) << hoy << u"Ayer, 23:59"_qs;
    QTest::newRow("hace 2") << QDateTime(hoy.addDays(-2), QTime(12, 0)) << hoy << u"Hace 2 días"_qs;
    QTest::newRow("hace 6") << QDateTime(hoy.addDays(-6), QTime(12, 0)) << hoy << u"Hace 6 días"_qs;
    // The count of days ends at 6; from the seventh day on, the date is shown.
    QTest::newRow("7 días: fecha") << QDateTime(hoy.addDays(-7), QTime(12, 0)) << hoy << u"8 jun"_qs;
    QTest::newRow("marzo") << QDateTime(QDate(2025, 3, 8), QTime(1, 0)) << hoy << u"8 mar"_qs;
    // The distance in days is tested before the year: 31 December to 2 January is two days, so no
    // date appears although the year differs.
    QTest::newRow("otro año") << QDateTime(QDate(2024, 12, 31), QTime(1, 0)) << QDate(2025, 1, 2)
                              << u"Hace 2 días"_qs;
    // The year is added when it is not today's year; the row for March 2025 above leaves it out.
    QTest::newRow("otro año, fecha") << QDateTime(QDate(2024, 3, 8), QTime(1, 0)) << hoy << u"8 mar 2024"_qs;
    QTest::newRow("8 mar del año pasado") << QDateTime(QDate(2025, 3, 8), QTime(1, 0)) << QDate(2026, 6, 1)
                                          << u"8 mar 2025"_qs;
    QTest::newRow("hace 3") << QDateTime(QDate(2026, 6, 1), QTime(23, 0)) << QDate(2026, 6, 4) << u"Hace 3 días"_qs;
    QTest::newRow("dic") << QDateTime(QDate(2024, 12, 1), QTime(1, 0)) << hoy << u"1 dic 2024"_qs;
    // Tomorrow is one day away but ahead, so it gets its date, not a word or a negative count.
    QTest::newRow("futuro mañana") << QDateTime(hoy.addDays(1), QTime(10, 0)) << hoy << u"16 jun"_qs;
    QTest::newRow("futuro otro año") << QDateTime(QDate(2026, 1, 3), QTime(10, 0)) << hoy << u"3 ene 2026"_qs;
}

void TestFilesFormat::cuando()
{
    QFETCH(QDateTime, t);
    QFETCH(QDate, hoy);
    QFETCH(QString, texto);
    QCOMPARE(cuandoLegible(t, hoy), texto);
}

// Calendar days across Madrid's spring change (30 March 2025 lasted 23 hours) and autumn
// change (26 October 2025 lasted 25 hours), against the app's clock.
void TestFilesFormat::cuandoConElReloj_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<QDateTime>("ahora");
    QTest::addColumn<QString>("texto");
    // From 00:30 to 00:30 is 23 hours here. Dividing elapsed time by 24 hours would give 0 days
    // and say today; the calendar says yesterday.
    QTest::newRow("23 h pero ayer") << QDateTime(QDate(2025, 3, 30), QTime(0, 30))
                                    << QDateTime(QDate(2025, 3, 31), QTime(0, 30)) << u"Ayer, 00:30"_qs;
    // The lost hour leaves 46.5 hours between these times, under two full days, yet two calendar
    // days apart.
    QTest::newRow("47 h pero 2 días") << QDateTime(QDate(2025, 3, 29), QTime(1, 0))
                                      << QDateTime(QDate(2025, 3, 31), QTime(0, 30)) << u"Hace 2 días"_qs;
    QTest::newRow("25 h pero ayer") << QDateTime(QDate(2025, 10, 25), QTime(23, 50))
                                    << QDateTime(QDate(2025, 10, 26), QTime(23, 40)) << u"Ayer, 23:50"_qs;
    // The repeated hour makes this 24.5 hours within one date, so elapsed time alone would wrongly
    // say yesterday.
    QTest::newRow("24.5 h pero hoy no") << QDateTime(QDate(2025, 10, 26), QTime(0, 10))
                                        << QDateTime(QDate(2025, 10, 26), QTime(23, 40)) << u"Hoy, 00:10"_qs;
    QTest::newRow("un minuto en el futuro") << QDateTime(QDate(2025, 10, 27), QTime(0, 1))
                                            << QDateTime(QDate(2025, 10, 26), QTime(23, 59)) << u"27 oct"_qs;
}

void TestFilesFormat::cuandoConElReloj()
{
    QFETCH(QDateTime, t);
    QFETCH(QDateTime, ahora);
    QFETCH(QString, texto);
    ManualClock reloj(ahora);
    Clock::setCurrent(&reloj);
    const QString dicho = cuandoLegible(t);
    // Clock::setCurrent was given the address of a local clock, so it is reset before the
    // comparison: a failing QCOMPARE returns from the function at once and would leave a pointer
    // to a destroyed object.
    Clock::setCurrent(nullptr);
    QCOMPARE(dicho, texto);
}

void TestFilesFormat::tipos_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("icono");
    QTest::addColumn<QRgb>("argb");
    QTest::newRow("carpeta") << u"/h/Tavik/Notas"_qs << true << u"Carpeta"_qs << u"folder"_qs << QRgb(0xFFC6A15B);
    // The folder flag wins over the extension.
    QTest::newRow("carpeta con punto") << u"/h/a.docx"_qs << true << u"Carpeta"_qs << u"folder"_qs << QRgb(0xFFC6A15B);
    QTest::newRow("docx") << u"/h/a.docx"_qs << false << u"Documento"_qs << u"description"_qs << QRgb(0xFF4FC3F7);
    // The extension is matched whatever its case.
    QTest::newRow("xlsx") << u"/h/a.XLSX"_qs << false << u"Hoja de cálculo"_qs << u"table_chart"_qs << QRgb(0xFF3DB87A);
    QTest::newRow("pptx") << u"/h/a.pptx"_qs << false << u"Presentación"_qs << u"slideshow"_qs << QRgb(0xFFF5A623);
    QTest::newRow("pdf") << u"/h/a.pdf"_qs << false << u"PDF"_qs << u"picture_as_pdf"_qs << QRgb(0xFFEF5350);
    QTest::newRow("png") << u"/h/a.png"_qs << false << u"Imagen"_qs << u"image"_qs << QRgb(0xFF9B7FE8);
    QTest::newRow("mp3") << u"/h/a.mp3"_qs << false << u"Audio"_qs << u"mic"_qs << QRgb(0xFF9B7FE8);
    QTest::newRow("mov") << u"/h/a.mov"_qs << false << u"Video"_qs << u"movie"_qs << QRgb(0xFF4FC3F7);
    QTest::newRow("md") << u"/h/a.md"_qs << false << u"Nota"_qs << u"sticky_note_2"_qs << QRgb(0xFFF5A623);
    QTest::newRow("py") << u"/h/a.py"_qs << false << u"Código"_qs << u"code"_qs << QRgb(0x73FFFFFF);
    // An extension without a kind of its own is shown in capitals as the kind, with the general
    // file icon and colour.
    QTest::newRow("zip") << u"/h/a.zip"_qs << false << u"ZIP"_qs << u"insert_drive_file"_qs << QRgb(0x73FFFFFF);
    QTest::newRow("sin extensión") << u"/h/Makefile"_qs << false << u"Archivo"_qs << u"insert_drive_file"_qs
                                   << QRgb(0x73FFFFFF);
    // The leading dot of a hidden file does not start an extension; otherwise the kind here would
    // read BASHRC.
    QTest::newRow("oculto sin extensión") << u"/h/.bashrc"_qs << false << u"Archivo"_qs << u"insert_drive_file"_qs
                                          << QRgb(0x73FFFFFF);
}

void TestFilesFormat::tipos()
{
    QFETCH(QString, path);
    QFETCH(bool, isDir);
    QFETCH(QString, tipo);
    QFETCH(QString, icono);
    QFETCH(QRgb, argb);
    WsFile f;
    f.path = path;
    f.isDir = isDir;
    QCOMPARE(tipoDe(f), tipo);
    QCOMPARE(iconoDe(f), icono);
    // rgba() includes the alpha, which the last rows need: 0x73 is 115 of 255, white at about 45
    // %.
    QCOMPARE(colorDe(f).rgba(), argb);
}

void TestFilesFormat::iconosExisten()
{
    for (const char *ext : {"", "docx", "xlsx", "pptx", "pdf", "png", "mp3", "mov", "md", "py", "zip"}) {
        WsFile f;
        f.path = QStringLiteral("/h/a.") + QLatin1String(ext);
        // The empty extension stands for the folder case.
        f.isDir = *ext == '\0';
        // The table above compares icon names as text; this asks whether the icon set has them, so
        // a misspelt name cannot pass in both places.
        QVERIFY2(hasIcon(iconoDe(f)), qPrintable(iconoDe(f)));
    }
}

void TestFilesFormat::carpetaCorta_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("texto");
    // The file name is dropped and the last two folders are kept; the ellipsis marks that
    // something before them was cut. With two folders or fewer, the whole folder path is shown and
    // there is no mark.
    QTest::newRow("larga") << u"/Users/usuario/Documents/Proyectos/informe.pdf"_qs << u"…/Documents/Proyectos"_qs;
    QTest::newRow("tres segmentos") << u"/Users/usuario/informe.pdf"_qs << u"/Users/usuario"_qs;
    QTest::newRow("volumen") << u"/Volumes/Disco/Fotos/2024/a.jpg"_qs << u"…/Fotos/2024"_qs;
    QTest::newRow("cuatro segmentos") << u"/Users/usuario/Documents/a.pdf"_qs << u"…/usuario/Documents"_qs;
    // Dropping the name must leave "/" here, not an empty text.
    QTest::newRow("en la raíz") << u"/a.pdf"_qs << u"/"_qs;
    QTest::newRow("una carpeta") << u"/Volumes/a.pdf"_qs << u"/Volumes"_qs;
}

void TestFilesFormat::carpetaCorta()
{
    QFETCH(QString, path);
    QFETCH(QString, texto);
    QCOMPARE(_carpetaCorta(path), texto);
}

int main(int argc, char **argv)
{
    // The zone must be set before any local QDateTime is built. The rows about the hour change
    // need Madrid's 23-hour and 25-hour days, which other zones may not have on those dates.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QGuiApplication app(argc, argv);
    TestFilesFormat test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_files_format.moc"

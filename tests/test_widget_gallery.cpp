// Renders every shared widget in each state to PNG under <build>/gallery for review, and checks
// that the images were drawn with the bundled fonts.

#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"
#include "widgets/widget_gallery.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QSet>
#include <QTest>

using namespace tavik;

// Works on two separate sets of samples: one built in memory, to compare the family each
// StyledLabel asks for with the one Qt resolved, and one rendered through renderAll, whose PNG
// files are loaded back and probed. Qt Test runs initTestCase first, so both slots see the applied
// theme.
class TestWidgetGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void samplesUseTheBundledFonts();
    void writesOnePngPerSample();
};

void TestWidgetGallery::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
}

void TestWidgetGallery::samplesUseTheBundledFonts()
{
    const QList<GallerySample> samples = WidgetGallery::build();
    QVERIFY(samples.size() >= 10);
    QSet<QString> names;
    QSet<QString> families;
    for (const GallerySample &s : samples) {
        // Sample names must be unique; a repeated one is printed as the failure message.
        QVERIFY2(!names.contains(s.name), qPrintable(s.name));
        names.insert(s.name);
        for (StyledLabel *label : s.widget->findChildren<StyledLabel *>()) {
            // QFontInfo reports the font Qt actually matched, while font() holds only the request,
            // so a family that did not load shows up as a mismatch.
            const QString resolved = QFontInfo(label->font()).family();
            QVERIFY2(resolved == label->textStyle().family,
                     qPrintable(s.name + QStringLiteral(": ") + resolved));
            families.insert(resolved);
        }
    }
    QVERIFY(families.contains(familyPoppins()));
    QVERIFY(families.contains(familyInter()));
    QVERIFY(families.contains(familyRobotoMono()));
}

void TestWidgetGallery::writesOnePngPerSample()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    // An unset or empty variable falls back to the working directory.
    const QString base = buildDir.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery"));
    QString error;
    const QStringList written = WidgetGallery::renderAll(dir, &error);
    QVERIFY2(!written.isEmpty(), qPrintable(error));
    // A fresh build supplies the expected count, so a sample left out of the written list fails
    // here.
    QCOMPARE(written.size(), WidgetGallery::build().size());
    for (const QString &path : written) {
        QImage img(path);
        QVERIFY2(!img.isNull(), qPrintable(path));
        QVERIFY(img.width() >= 100 && img.height() >= 60);
        // Dark page (the corner is the page background, or darker under a scrim), and
        // something is drawn on it.
        QVERIFY(QColor(img.pixel(0, 0)).lightness() <= color(ColorRole::PageBackground).lightness());
        // Every third pixel both ways is enough to tell a drawn widget from a blank page, which
        // would give a single value.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                colours.insert(img.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(path));
    }
    qInfo().noquote() << "gallery written to" << dir;
}

QTEST_MAIN(TestWidgetGallery)
#include "test_widget_gallery.moc"

// The bundled text fonts hold only the characters the app draws in them. Each still has Latin-1,
// the letters of European names and the punctuation of Spanish text; every character the app's
// sources write is drawn, letters and punctuation in the bundled family itself; and text the
// fonts lack (other scripts, emoji) is drawn by the system's fallback fonts, never as
// missing-glyph boxes.

#include "theme/fonts.h"
#include "theme/tavik_theme.h"

#include <QDirIterator>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

using namespace tavik;

namespace {

// Every character above ASCII that the app's and the host's sources write: literally, as a
// \u escape or as QChar(0x...).
QList<char32_t> charactersInSources()
{
    QSet<char32_t> found;
    const QRegularExpression escape(QStringLiteral(R"(\\u([0-9A-Fa-f]{4})|QChar\(0x([0-9A-Fa-f]{4,5})\))"));
    for (const char *folder : {"app", "host"}) {
        QDirIterator it(QStringLiteral(TAVIK_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const char32_t c : text.toUcs4())
                if (c > 0x7E && c != 0xFFFD)
                    found.insert(c);
            for (auto m = escape.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const QString hex = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
                const char32_t c = hex.toUInt(nullptr, 16);
                if (c > 0x7E)
                    found.insert(c);
            }
        }
    }
    QList<char32_t> out(found.begin(), found.end());
    std::sort(out.begin(), out.end());
    return out;
}

// What drew `text` in `font`: the family of each glyph run, and whether some glyph was missing.
struct Drawn
{
    QStringList families;
    bool missing = false;
};

Drawn draw(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Drawn d;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        d.families << run.rawFont().familyName();
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end())
            d.missing = true;
    }
    return d;
}

// Letters, digits, punctuation, spaces and the currency and maths signs: what the body family
// itself must draw (other symbols, such as emoji, may come from a fallback font).
bool isText(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Symbol_Other:
    case QChar::Symbol_Modifier:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return false;
    default:
        return true;
    }
}

}  // namespace

class TestTextFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachFontKeepsLatinAndPunctuation_data();
    void eachFontKeepsLatinAndPunctuation();
    void theAppsOwnCharactersAreDrawn_data();
    void theAppsOwnCharactersAreDrawn();
    void otherTextFallsBackWithoutBoxes_data();
    void otherTextFallsBackWithoutBoxes();
};

void TestTextFonts::initTestCase()
{
    const BundledFonts fonts = loadBundledFonts();
    QVERIFY2(fonts.all(), qPrintable(fonts.missing().join(QStringLiteral(", "))));
}

void TestTextFonts::eachFontKeepsLatinAndPunctuation_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");
    const std::pair<const char *, QString> files[] = {
        {"poppins/poppins_regular", familyPoppins()},     {"poppins/poppins_medium", familyPoppins()},
        {"poppins/poppins_semibold", familyPoppins()},    {"poppins/poppins_bold", familyPoppins()},
        {"poppins/poppins_extrabold", familyPoppins()},   {"inter/inter_regular", familyInter()},
        {"inter/inter_medium", familyInter()},            {"inter/inter_semibold", familyInter()},
        {"inter/inter_bold", familyInter()},              {"roboto_mono/roboto_mono_regular", familyRobotoMono()},
        {"roboto_mono/roboto_mono_bold", familyRobotoMono()}};
    for (const auto &[file, family] : files)
        QTest::newRow(file) << QStringLiteral(":/tavik/fonts/%1.ttf").arg(QLatin1String(file)) << family;
}

void TestTextFonts::eachFontKeepsLatinAndPunctuation()
{
    QFETCH(QString, path);
    QFETCH(QString, family);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QRawFont raw(file.readAll(), 16);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), family);
    QString wanted;
    for (char32_t c = 0x20; c <= 0xFF; ++c) {
        // Control characters and the soft hyphen (never drawn) aside.
        if (c < 0x7F || (c >= 0xA0 && c != 0xAD))
            wanted += QChar(c);
    }
    // Letters of European names beyond Latin-1, and the punctuation and signs of Spanish text.
    wanted += QStringLiteral("ŁłŚśŻżŹźĆćŃńĘęĄąŐőŰűČčŠšŽžŘřĚěŮůĞğŞşİıŒœ");
    wanted += QStringLiteral("–—‘’‚“”„•…‹›€");
    QStringList lacking;
    for (const char32_t c : wanted.toUcs4()) {
        if (!raw.supportsCharacter(c))
            lacking << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    QVERIFY2(lacking.isEmpty(), qPrintable(lacking.join(QLatin1Char(' '))));
}

void TestTextFonts::theAppsOwnCharactersAreDrawn_data()
{
    QTest::addColumn<uint>("character");
    const QList<char32_t> found = charactersInSources();
    // The sources write Spanish text: at least its accented letters are there.
    QVERIFY(found.contains(U'ó') && found.contains(U'ñ'));
    for (const char32_t c : found)
        QTest::addRow("U+%04X", uint(c)) << uint(c);
}

void TestTextFonts::theAppsOwnCharactersAreDrawn()
{
    QFETCH(uint, character);
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&character), 1);
    const QFont body = textStyle(TextRole::BodyMedium).font();
    QCOMPARE(body.family(), familyInter());
    const Drawn drawn = draw(QStringLiteral("a") + text + QStringLiteral("a"), body);
    QVERIFY2(!drawn.missing, qPrintable(text));
    if (isText(character)) {
        for (const QString &family : drawn.families)
            QCOMPARE(family, familyInter());
    }
}

void TestTextFonts::otherTextFallsBackWithoutBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("ownFamily");
    const int body = int(TextRole::BodyMedium);
    const int title = int(TextRole::SectionTitle);
    const int mono = int(TextRole::Mono);
    QTest::newRow("Spanish name, body") << QStringLiteral("José Ñúñez Ávila, ¿qué tal?") << body << true;
    QTest::newRow("Spanish name, title") << QStringLiteral("Íñigo Güemes Peñalver") << title << true;
    QTest::newRow("Polish and Czech names, body") << QStringLiteral("Łukasz Wałęsa, Dvořák") << body << true;
    QTest::newRow("Turkish name, title") << QStringLiteral("Ağaoğlu Şükrü") << title << true;
    QTest::newRow("Spanish punctuation, mono") << QStringLiteral("«Hola» — “sí” … 12 €") << mono << true;
    QTest::newRow("Greek, body") << QStringLiteral("Καλημέρα Ελένη") << body << false;
    QTest::newRow("Cyrillic, title") << QStringLiteral("Привет, Наташа") << title << false;
    QTest::newRow("Greek in a Spanish line, mono") << QStringLiteral("Nota: α + β = γ") << mono << false;
    QTest::newRow("emoji, body") << QStringLiteral("Hola 👋 🎉") << body << false;
}

void TestTextFonts::otherTextFallsBackWithoutBoxes()
{
    QFETCH(QString, text);
    QFETCH(int, role);
    QFETCH(bool, ownFamily);
    const TextStyle style = textStyle(TextRole(role));
    const Drawn drawn = draw(text, style.font());
    QVERIFY(!drawn.families.isEmpty());
    QVERIFY2(!drawn.missing, qPrintable(drawn.families.join(QStringLiteral(", "))));
    if (ownFamily) {
        for (const QString &family : drawn.families)
            QCOMPARE(family, style.family);
    }
}

QTEST_MAIN(TestTextFonts)
#include "test_text_fonts.moc"

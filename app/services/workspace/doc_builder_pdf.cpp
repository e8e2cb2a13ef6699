// The PDF writer of DocBuilder, on libharu: the standard Helvetica faces (not embedded) in
// WinAnsi encoding, lines broken and justified here, flowing onto new A4 pages.

#include "services/workspace/doc_builder.h"

#include "utils/clock.h"

#include <QStringList>

#include <hpdf.h>

#include <memory>
#include <vector>

namespace tavik {

namespace {

// Layout works in PDF points with the origin at the bottom left of the page, so y grows upward and
// text moves down by subtracting.
constexpr float kAncho = 595.28f;   // A4 portrait, points
constexpr float kAlto = 841.89f;
constexpr float kMargen = 48.0f;
// 595.28 - 2 * 48 leaves 499.28 points for a line; both line breaking and justification measure
// against this width.
constexpr float kAnchoTexto = kAncho - 2 * kMargen;

constexpr float kTituloPuntos = 22.0f;
constexpr float kEspacioTrasTitulo = 6.0f;
// The rule is drawn through the middle of this band, with 8 points above it and 8 below.
constexpr float kBandaRaya = 16.0f;
constexpr float kGrosorRaya = 0.6f;
constexpr float kEspacioTrasRaya = 12.0f;
constexpr float kTextoPuntos = 11.0f;
constexpr float kInterlineado = 3.0f;
constexpr float kEspacioTrasParrafo = 14.17f;  // 5 mm

// The WinAnsi byte of a code point, '?' when the encoding (and so the font) has no glyph for it.
char winAnsi(char32_t cp)
{
    // Printable ASCII and U+00A0 to U+00FF have the same value in WinAnsi. U+007F to U+009F are
    // control characters in Unicode, so they fall through to the switch and become "?".
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF))
        return char(cp);
    // WinAnsi puts these characters in 0x80 to 0x9F, away from their Unicode values: the euro sign
    // U+20AC becomes byte 0x80.
    switch (cp) {
    case 0x20AC: return char(0x80);
    case 0x201A: return char(0x82);
    case 0x0192: return char(0x83);
    case 0x201E: return char(0x84);
    case 0x2026: return char(0x85);
    case 0x2020: return char(0x86);
    case 0x2021: return char(0x87);
    case 0x02C6: return char(0x88);
    case 0x2030: return char(0x89);
    case 0x0160: return char(0x8A);
    case 0x2039: return char(0x8B);
    case 0x0152: return char(0x8C);
    case 0x017D: return char(0x8E);
    case 0x2018: return char(0x91);
    case 0x2019: return char(0x92);
    case 0x201C: return char(0x93);
    case 0x201D: return char(0x94);
    case 0x2022: return char(0x95);
    case 0x2013: return char(0x96);
    case 0x2014: return char(0x97);
    case 0x02DC: return char(0x98);
    case 0x2122: return char(0x99);
    case 0x0161: return char(0x9A);
    case 0x203A: return char(0x9B);
    case 0x0153: return char(0x9C);
    case 0x017E: return char(0x9E);
    case 0x0178: return char(0x9F);
    default: return '?';
    }
}

bool esEspacio(char32_t cp)
{
    // A no-break space stays inside its word (WinAnsi draws it as a space).
    return cp != 0x00A0 && QChar::isSpace(cp);
}

// A block of text (a paragraph, or one of its lines when it holds line feeds) as words of
// WinAnsi bytes. Decomposed accents are composed first, so "e" + combining acute is "é".
std::vector<QByteArray> palabras(const QString &text)
{
    std::vector<QByteArray> words;
    QByteArray current;
    // Working on whole code points turns a character outside the BMP into one "?" instead of one
    // for each surrogate.
    const QList<uint> cps = text.normalized(QString::NormalizationForm_C).toUcs4();
    for (const uint cp : cps) {
        if (esEspacio(char32_t(cp))) {
            // Leading, trailing and repeated spaces add no empty word; the gaps are made again
            // when the line is drawn.
            if (!current.isEmpty())
                words.push_back(current);
            current.clear();
        } else {
            current += winAnsi(char32_t(cp));
        }
    }
    if (!current.isEmpty())
        words.push_back(current);
    return words;
}

struct Fuente {
    HPDF_Font font = nullptr;
    float size = 0;
    float extra = 0;      // added below each line
    bool justificar = false;

    // libharu gives widths in thousandths of the font size: a 278-unit space at 11 points is 278 *
    // 11 / 1000 = 3.058 points.
    float ancho(const QByteArray &text) const
    {
        if (text.isEmpty())
            return 0;
        const HPDF_TextWidth w = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE *>(text.constData()),
                                                     HPDF_UINT(text.size()));
        return float(w.width) * size / 1000.0f;
    }
    float ascenso() const { return float(HPDF_Font_GetAscent(font)) * size / 1000.0f; }
    float altoLinea() const
    {
        // The descent is negative, so subtracting it adds the part below the baseline: 718 and
        // -207 at 11 points give 10.175.
        return float(HPDF_Font_GetAscent(font) - HPDF_Font_GetDescent(font)) * size / 1000.0f;
    }
};

struct Linea {
    std::vector<QByteArray> words;
    bool ultima = false;  // the last line of its block: never stretched
};

// Greedy line filling; a word wider than the text width is split by characters.
std::vector<Linea> lineas(const std::vector<QByteArray> &words, const Fuente &f)
{
    std::vector<Linea> out;
    const float espacio = f.ancho(" ");
    Linea linea;
    float usado = 0;
    // The line and its used width must be reset together, or the next line would start with the
    // old width already counted.
    const auto cerrar = [&]() {
        out.push_back(linea);
        linea = Linea();
        usado = 0;
    };
    for (QByteArray word : words) {
        // Cuts off full-width pieces until the rest fits. The line in progress is closed first, so
        // each piece has a line to itself and the rest can share its line with the next words.
        while (f.ancho(word) > kAnchoTexto) {
            if (!linea.words.empty())
                cerrar();
            // Starting at one byte makes every pass shorten the word, so the loop ends even if a
            // single glyph were too wide. A byte is one character here, so no cut can split one.
            qsizetype n = 1;
            while (n < word.size() && f.ancho(word.left(n + 1)) <= kAnchoTexto)
                ++n;
            linea.words.push_back(word.left(n));
            cerrar();
            word = word.mid(n);
        }
        if (word.isEmpty())
            continue;
        const float w = f.ancho(word);
        // The space counts only between words: with 480 used, a 3-point space and a 20-point word,
        // 503 exceeds 499.28 and the word opens a new line.
        if (!linea.words.empty() && usado + espacio + w > kAnchoTexto)
            cerrar();
        usado += (linea.words.empty() ? 0 : espacio) + w;
        linea.words.push_back(word);
    }
    // No words still gives one empty line, so a blank line keeps its height and out.back() below
    // is valid.
    if (!linea.words.empty() || out.empty())
        out.push_back(linea);
    out.back().ultima = true;
    return out;
}

// Fonts, pages and streams belong to the document and go with it, so freeing the document is the
// only cleanup.
struct Hpdf {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};

// Keeps the first error only, since later ones often follow from it. The status never returns to
// HPDF_OK, so one check covers all the calls before it.
void alError(HPDF_STATUS error, HPDF_STATUS /*detail*/, void *data)
{
    auto *status = static_cast<HPDF_STATUS *>(data);
    if (*status == HPDF_OK)
        *status = error;
}

// Lays text out from the top of the first page down, adding pages as the text needs.
class Maqueta {
public:
    // The status is held by reference and must outlive this object; that is how errors recorded by
    // alError become visible to ok().
    Maqueta(HPDF_Doc doc, const HPDF_STATUS &status) : m_doc(doc), m_status(status) {}

    bool ok() const { return m_status == HPDF_OK && m_page != nullptr; }

    bool nuevaPagina()
    {
        m_page = HPDF_AddPage(m_doc);
        if (!m_page || m_status != HPDF_OK)
            return false;
        HPDF_Page_SetWidth(m_page, kAncho);
        HPDF_Page_SetHeight(m_page, kAlto);
        // m_y is the top of the free space on the page, starting at 841.89 - 48 = 793.89.
        m_y = kAlto - kMargen;
        return m_status == HPDF_OK;
    }

    // Vertical space; at the foot of a page it is simply used up.
    void espacio(float alto) { m_y -= alto; }

    void bloque(const QString &text, const Fuente &f)
    {
        // A line feed inside the text starts a new line of its own.
        QString normal = text;
        // CRLF must be replaced before the lone CR, or each CRLF would count as two line breaks.
        normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList partes = normal.split(QLatin1Char('\n'));
        for (const QString &parte : partes)
            for (const Linea &l : lineas(palabras(parte), f))
                linea(l, f);
    }

    void raya()
    {
        if (!cabe(kBandaRaya))
            nuevaPagina();
        if (!ok())
            return;
        const float y = m_y - kBandaRaya / 2;
        HPDF_Page_SetLineWidth(m_page, kGrosorRaya);
        HPDF_Page_SetRGBStroke(m_page, 0, 0, 0);
        HPDF_Page_MoveTo(m_page, kMargen, y);
        HPDF_Page_LineTo(m_page, kAncho - kMargen, y);
        HPDF_Page_Stroke(m_page);
        m_y -= kBandaRaya;
    }

private:
    // The small tolerance keeps float rounding from pushing a line that fits exactly onto a new
    // page.
    bool cabe(float alto) const { return m_y - alto >= kMargen - 0.01f; }

    void linea(const Linea &l, const Fuente &f)
    {
        const float alto = f.altoLinea();
        // Spacing may already have taken m_y below the margin. The test then fails and the text
        // starts at the top of the next page, without the leftover space.
        if (!cabe(alto))
            nuevaPagina();
        if (!ok())
            return;
        const float base = m_y - f.ascenso();
        if (!l.words.empty()) {
            HPDF_Page_BeginText(m_page);
            HPDF_Page_SetFontAndSize(m_page, f.font, f.size);
            // A one-word line has no gap to widen, and the division below would be by zero.
            const bool estirar = f.justificar && !l.ultima && l.words.size() > 1;
            float hueco = f.ancho(" ");
            if (estirar) {
                float suma = 0;
                for (const QByteArray &w : l.words)
                    suma += f.ancho(w);
                // Shares the free width among the gaps: five words totalling 460 points get
                // (499.28 - 460) / 4 = 9.82 points each.
                hueco = (kAnchoTexto - suma) / float(l.words.size() - 1);
            }
            float x = kMargen;
            for (const QByteArray &w : l.words) {
                // The call takes a zero-terminated string; winAnsi never yields a zero byte, so no
                // word is cut short.
                HPDF_Page_TextOut(m_page, x, base, w.constData());
                x += f.ancho(w) + hueco;
            }
            HPDF_Page_EndText(m_page);
        }
        // The extra spacing is not part of the fit test, so the last line on a page may let it run
        // into the margin.
        m_y -= alto + f.extra;
    }

    HPDF_Doc m_doc;
    const HPDF_STATUS &m_status;
    HPDF_Page m_page = nullptr;
    float m_y = 0;
};

// A PDF text string in UTF-16BE with its byte-order mark (written by libharu as hex).
QByteArray utf16be(const QString &text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        // High byte first: "é" (U+00E9) is written as 00 E9. Surrogate pairs pass through as two
        // units, as UTF-16 requires.
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

HPDF_Date fechaPdf(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int offset = local.offsetFromUtc();
    HPDF_Date date{};
    date.year = d.year();
    date.month = d.month();
    date.day = d.day();
    date.hour = t.hour();
    date.minutes = t.minute();
    date.seconds = t.second();
    date.ind = offset == 0 ? 'Z' : (offset > 0 ? '+' : '-');
    // The sign travels in ind, so hours and minutes come from the absolute offset: -12600 seconds
    // becomes "-", 3 and 30.
    const int magnitude = offset < 0 ? -offset : offset;
    date.off_hour = offset == 0 ? 0 : magnitude / 3600;
    date.off_minutes = offset == 0 ? 0 : (magnitude % 3600) / 60;
    return date;
}

}  // namespace

QByteArray DocBuilder::pdf(const QStringList &parrafos, const QString &titulo)
{
    // Declared before the document so that it is destroyed after it, because the error handler
    // writes here for as long as the document lives.
    HPDF_STATUS status = HPDF_OK;
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, Hpdf> doc(HPDF_New(alError, &status));
    if (!doc)
        return {};
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);

    // Document information: the author, the title as a Unicode text string, the creation date.
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_AUTHOR, "Tavik");
    // Setting the author makes libharu create the info dictionary, which the title is then added
    // to directly.
    if (status != HPDF_OK || !doc->info)
        return {};
    const QByteArray title = utf16be(titulo);
    HPDF_Binary value = HPDF_Binary_New(doc->mmgr, reinterpret_cast<HPDF_BYTE *>(const_cast<char *>(title.constData())),
                                        HPDF_UINT(title.size()));
    if (!value || HPDF_Dict_Add(doc->info, "Title", value) != HPDF_OK)
        return {};
    HPDF_SetInfoDateAttr(doc.get(), HPDF_INFO_CREATION_DATE, fechaPdf(Clock::current().now()));

    Fuente tituloFuente{HPDF_GetFont(doc.get(), "Helvetica-Bold", "WinAnsiEncoding"), kTituloPuntos, 0, false};
    Fuente textoFuente{HPDF_GetFont(doc.get(), "Helvetica", "WinAnsiEncoding"), kTextoPuntos, kInterlineado, true};
    if (status != HPDF_OK || !tituloFuente.font || !textoFuente.font)
        return {};

    Maqueta maqueta(doc.get(), status);
    if (!maqueta.nuevaPagina())
        return {};
    maqueta.bloque(titulo, tituloFuente);
    maqueta.espacio(kEspacioTrasTitulo);
    maqueta.raya();
    maqueta.espacio(kEspacioTrasRaya);
    for (const QString &p : parrafos) {
        maqueta.bloque(p, textoFuente);
        maqueta.espacio(kEspacioTrasParrafo);
    }
    // The layout calls return nothing, so an error in any of them shows up here.
    if (status != HPDF_OK)
        return {};

    if (HPDF_SaveToStream(doc.get()) != HPDF_OK)
        return {};
    QByteArray out;
    out.reserve(qsizetype(HPDF_GetStreamSize(doc.get())));
    HPDF_ResetStream(doc.get());
    for (;;) {
        HPDF_BYTE buffer[8192];
        HPDF_UINT32 size = sizeof(buffer);
        // size goes in as the buffer's capacity and comes back as the bytes read. They are
        // appended before the result is tested, because the last, partly filled read may be the
        // one that reports the end.
        const HPDF_STATUS read = HPDF_ReadFromStream(doc.get(), buffer, &size);
        out.append(reinterpret_cast<const char *>(buffer), qsizetype(size));
        if (read == HPDF_STREAM_EOF)
            break;
        if (read != HPDF_OK)
            return {};
    }
    // Reaching the end of the stream may itself have been recorded as an error, so that status
    // still counts as success.
    return status == HPDF_OK || status == HPDF_STREAM_EOF ? out : QByteArray();
}

}  // namespace tavik

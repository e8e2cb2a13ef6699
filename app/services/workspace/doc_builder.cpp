/*
 * Builds small office documents in memory: plain text, CSV, and Word, Excel and PowerPoint
 * packages. For the packages, one step writes the XML parts as a list of names and contents, and a
 * second step packs that list into a ZIP held in a memory buffer. The parts refer to each other by
 * name and relationship id, so a name changed in one place must change in the content types, the
 * relationships and the list together. Text from the caller passes through the escaping function
 * before it enters the XML, except cells already known to be plain numbers. A ZIP failure gives an
 * empty byte array.
 */
#include "services/workspace/doc_builder.h"

#include "utils/clock.h"

#include <QRegularExpression>

#include <zip.h>

#include <memory>
#include <vector>

namespace tavik {

namespace {

// Starts each XML part. It promises UTF-8, which holds because the packing step encodes every part
// with toUtf8().
const QString kDeclaracion = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");

// These namespaces are identifiers that readers compare character by character, not locations to
// fetch. One changed letter makes the elements unknown to the program that opens the document.
const QString kNsTipos = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kNsRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kNsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kNsW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kNsHoja = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kNsA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kNsP = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");

// Relationship types: the officeDocument relationships namespace followed by "/" and the kind.
QString tipoRel(const char *kind)
{
    return kNsR + QLatin1Char('/') + QLatin1String(kind);
}

// Adds the quotes only and escapes nothing. A value that comes from outside must go through _esc
// first, as the sheet name and the text box names do; ids, sizes and part names built here need no
// escaping.
QString attr(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// One link from a part to another. The id must be unique within its own .rels part, and the target
// is relative to the folder of the part that owns the link, hence "../theme/theme1.xml" from the
// slide master.
struct Rel {
    QString id;
    QString type;
    QString target;
};

// Writes the links in the order given. The order carries no meaning; the owning part finds a link
// by its id.
QString relaciones(const QList<Rel> &rels)
{
    QString xml = kDeclaracion + QStringLiteral("<Relationships xmlns=") + attr(kNsRels) + QLatin1Char('>');
    for (const Rel &rel : rels)
        xml += QStringLiteral("<Relationship Id=") + attr(rel.id) + QStringLiteral(" Type=") + attr(rel.type)
            + QStringLiteral(" Target=") + attr(rel.target) + QStringLiteral("/>");
    return xml + QStringLiteral("</Relationships>");
}

// [Content_Types].xml with the two defaults and one override per (part name, content type).
QString tiposDeContenido(const QList<QPair<QString, QString>> &overrides)
{
    QString xml = kDeclaracion + QStringLiteral("<Types xmlns=") + attr(kNsTipos) + QLatin1Char('>')
        + QStringLiteral("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>")
        + QStringLiteral("<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    // Part names start with "/" here, unlike the archive entries and the relationship targets:
    // "/word/document.xml" describes the entry "word/document.xml". A part without an override
    // falls back to the default of its extension.
    for (const auto &[part, type] : overrides)
        xml += QStringLiteral("<Override PartName=") + attr(part) + QStringLiteral(" ContentType=") + attr(type)
            + QStringLiteral("/>");
    return xml + QStringLiteral("</Types>");
}

// The package's entry point: a reader opens _rels/.rels, follows this single link and so finds the
// main part. The target is written without a leading "/" and counts from the package root.
QString relsRaiz(const QString &mainPart)
{
    return relaciones({{QStringLiteral("rId1"), tipoRel("officeDocument"), mainPart}});
}

// --- Word -------------------------------------------------------------------------------------

QString docxParrafo(const QString &text, int medioPunto = 22, bool negrita = false)
{
    // Word measures text in half points, so the default 22 is 11 pt and the title's 36 is 18 pt.
    // The same size goes to szCs, which governs complex scripts such as Arabic.
    const QString size = QString::number(medioPunto);
    QString xml = QStringLiteral("<w:p><w:r><w:rPr>");
    if (negrita)
        xml += QStringLiteral("<w:b/>");
    // Without xml:space="preserve", Word would drop spaces at the start and end of the text.
    xml += QStringLiteral("<w:sz w:val=") + attr(size) + QStringLiteral("/><w:szCs w:val=") + attr(size)
        + QStringLiteral("/></w:rPr><w:t xml:space=\"preserve\">") + DocBuilder::_esc(text)
        + QStringLiteral("</w:t></w:r></w:p>");
    return xml;
}

// --- Presentation -----------------------------------------------------------------------------

QString prefijosPresentacion()
{
    // Begins with a space because it is joined straight onto an element name, as in "<p:sld". The
    // root of every presentation part needs all three prefixes when its content uses them.
    return QStringLiteral(" xmlns:a=") + attr(kNsA) + QStringLiteral(" xmlns:r=") + attr(kNsR)
        + QStringLiteral(" xmlns:p=") + attr(kNsP);
}

// The start of a shape tree: its group properties, all zero. Shapes follow, then "</p:spTree>".
QString inicioArbol()
{
    return QStringLiteral(
        "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
        "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
        "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>");
}

// The tree of a master or layout that has no shapes of its own: the group properties must still be
// there.
QString arbolVacio()
{
    return inicioArbol() + QStringLiteral("</p:spTree>");
}

// Returns one text box. The id must differ from the others on the slide, and 1 is taken by the
// tree itself. The caller gives paragraphs as finished XML, so only the name is escaped here. With
// x 838200 and width 10515600 the box ends at 11353800, which leaves the same 838200 free on the
// right of a slide 12192000 wide.
QString cuadroTexto(int id, const QString &name, qint64 y, qint64 height, const QString &paragraphs)
{
    return QStringLiteral("<p:sp><p:nvSpPr><p:cNvPr id=") + attr(QString::number(id)) + QStringLiteral(" name=")
        + attr(DocBuilder::_esc(name))
        + QStringLiteral("/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"838200\" y=")
        + attr(QString::number(y)) + QStringLiteral("/><a:ext cx=\"10515600\" cy=") + attr(QString::number(height))
        + QStringLiteral("/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>"
                         "<p:txBody><a:bodyPr wrap=\"square\"><a:normAutofit/></a:bodyPr><a:lstStyle/>")
        + paragraphs + QStringLiteral("</p:txBody></p:sp>");
}

QString slide(const PptSlide &s)
{
    // Sizes are in hundredths of a point: 4000 is 40 pt for the title, and 2000 below is 20 pt for
    // the body.
    const QString titulo = QStringLiteral("<a:p><a:r><a:rPr lang=\"es\" sz=\"4000\" b=\"1\" dirty=\"0\"/><a:t>")
        + DocBuilder::_esc(s.titulo) + QStringLiteral("</a:t></a:r></a:p>");
    QString cuerpo;
    for (const QString &p : s.parrafos)
        cuerpo += QStringLiteral("<a:p><a:pPr lvl=\"0\"/><a:r><a:rPr lang=\"es\" sz=\"2000\" dirty=\"0\"/><a:t>")
            + DocBuilder::_esc(p) + QStringLiteral("</a:t></a:r></a:p>");
    // A text body must hold at least one paragraph, so a slide without text gets an empty one.
    // Leaving it out would make the slide invalid.
    if (s.parrafos.isEmpty())
        cuerpo = QStringLiteral("<a:p/>");
    // The text boxes are shapes of the slide's tree, after its group properties.
    return kDeclaracion + QStringLiteral("<p:sld") + prefijosPresentacion() + QStringLiteral("><p:cSld>")
        + inicioArbol() + cuadroTexto(2, QStringLiteral("Título"), 685800, 1325563, titulo)
        + cuadroTexto(3, QStringLiteral("Contenido"), 2159000, 3941233, cuerpo)
        + QStringLiteral("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>");
}

// Builds the theme that the master and the presentation link to. The color names defined here are
// the ones the master's color map points at, so both must keep the same set.
QString tema()
{
    QString colores;
    // The element name appears twice in the pattern, as opening and closing tag; arg() replaces
    // both occurrences of %1 with the first argument.
    const auto rgb = [](const char *name, const char *value) {
        return QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>").arg(QLatin1String(name), QLatin1String(value));
    };
    colores += QStringLiteral("<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                              "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>");
    colores += rgb("dk2", "1A1A2E") + rgb("lt2", "F4F4F6") + rgb("accent1", "E8B04B") + rgb("accent2", "4BA3E8")
        + rgb("accent3", "6BCB77") + rgb("accent4", "B57BEE") + rgb("accent5", "FF6B6B") + rgb("accent6", "F0A868")
        + rgb("hlink", "0563C1") + rgb("folHlink", "954F72");

    const QString letra = QStringLiteral("<a:latin typeface=\"Helvetica Neue\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>");
    // phClr stands for the color of whatever shape uses the style, so one fill serves all the fill
    // lists and the lines.
    const QString relleno = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
    QString lineas;
    // Three widths, 0.5, 1 and 1.5 pt at 12700 units per point. The format scheme needs at least
    // three entries in each of its lists, which is why fills and effects are repeated three times
    // below.
    for (const char *w : {"6350", "12700", "19050"})
        lineas += QStringLiteral("<a:ln w=\"%1\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">").arg(QLatin1String(w)) + relleno
            + QStringLiteral("<a:prstDash val=\"solid\"/></a:ln>");
    const QString efecto = QStringLiteral("<a:effectStyle><a:effectLst/></a:effectStyle>");

    return kDeclaracion + QStringLiteral("<a:theme xmlns:a=") + attr(kNsA) + QStringLiteral(" name=\"Tavik\">")
        + QStringLiteral("<a:themeElements><a:clrScheme name=\"Tavik\">") + colores + QStringLiteral("</a:clrScheme>")
        + QStringLiteral("<a:fontScheme name=\"Tavik\"><a:majorFont>") + letra
        + QStringLiteral("</a:majorFont><a:minorFont>") + letra + QStringLiteral("</a:minorFont></a:fontScheme>")
        + QStringLiteral("<a:fmtScheme name=\"Tavik\"><a:fillStyleLst>") + relleno + relleno + relleno
        + QStringLiteral("</a:fillStyleLst><a:lnStyleLst>") + lineas
        + QStringLiteral("</a:lnStyleLst><a:effectStyleLst>") + efecto + efecto + efecto
        + QStringLiteral("</a:effectStyleLst><a:bgFillStyleLst>") + relleno + relleno + relleno
        + QStringLiteral("</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>");
}

// --- ZIP --------------------------------------------------------------------------------------

struct ZipCerrar {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
// Gives up one reference to a source; libzip destroys it when the last one goes.
struct SourceLiberar {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

}  // namespace

// Plain UTF-8 with no byte order mark and no change to line ends.
QByteArray DocBuilder::texto(const QString &text)
{
    return text.toUtf8();
}

// The table a new sheet starts with, shared by csv() and partesXlsx(): a header row and one blank
// row of the same width.
DocBuilder::Tabla DocBuilder::tablaInicial()
{
    return {{QStringLiteral("Concepto"), QStringLiteral("Cantidad"), QStringLiteral("Nota")},
            {QString(), QString(), QString()}};
}

// Gives the header line and then ",,": the three empty cells of the second row still need their
// two separators.
QByteArray DocBuilder::csv()
{
    return csv(tablaInicial());
}

QByteArray DocBuilder::csv(const Tabla &rows)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row) {
            // A cell is quoted only when it holds a quote, a comma or a line feed, since these
            // would otherwise end the cell or the row. Inner quotes are doubled: 5" pipe becomes
            // "5"" pipe".
            if (cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('\n'))) {
                QString quoted = cell;
                quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                cells << QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                cells << cell;
            }
        }
        lines << cells.join(QLatin1Char(','));
    }
    // Rows are separated, not ended, by a line feed, so the last row has none after it and an
    // empty table gives empty output.
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QString DocBuilder::_esc(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A valid surrogate pair is one character beyond U+FFFF, such as an emoji, and is copied
        // whole. This must come before the next test, which drops any half that stands alone.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Of the control characters below 0x20, XML allows only tab, line feed and carriage
        // return.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        switch (u) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Turns a title into a sheet name Excel accepts: no forbidden characters, not empty and at most 31
// UTF-16 units. "Ventas/Mayo" becomes "Ventas Mayo", and "[]" becomes two spaces, is trimmed to
// nothing and ends as "Hoja1". The result is not escaped yet; partesXlsx does that, after the
// length is settled, so that entities do not count toward the limit.
QString DocBuilder::_nombreHoja(const QString &titulo)
{
    QString name;
    name.reserve(titulo.size());
    for (const QChar c : titulo) {
        switch (c.unicode()) {
        case u'[': case u']': case u':': case u'*': case u'?': case u'/': case u'\\':
            name += QLatin1Char(' ');
            break;
        default:
            name += c;
        }
    }
    // What XML cannot carry would vanish in the part anyway; drop it before deciding emptiness.
    QString allowed;
    allowed.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Keeps and drops the same characters as _esc; the two filters must stay in step, or a
        // name could pass as not empty here and vanish there.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            allowed += c;
            allowed += name.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
            continue;
        allowed += c;
    }
    name = allowed.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Hoja1");
    if (name.size() > 31) {
        // If the 31st unit is the first half of a pair, the cut moves to 30. Otherwise half a
        // character would remain, which _esc would then drop.
        qsizetype cut = 31;
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name.truncate(cut);
    }
    return name;
}

// Accepts an optional minus, digits, and a point only with digits after it: "-3.50" passes, while
// "", ".5", "+4", "1,5" and "1e3" do not and stay text. _hoja relies on this to write the match
// without escaping.
bool DocBuilder::_esNumero(const QString &text)
{
    // The whole text, exactly: "$" would also match before a final line feed ("12\n").
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]+)?")));
    return number.match(text).hasMatch();
}

// Column letters from a zero-based index: 0 is A, 25 is Z, 26 is AA. There is no zero digit in
// this numbering, hence the n - 1 in both steps. For 26, n is 27, which gives A and leaves 1,
// which gives A again. A negative index gives an empty string.
QString DocBuilder::_columna(int indice)
{
    QString letters;
    int n = indice + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        letters.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return letters;
}

// Writes the table as a worksheet part. Row numbers start at 1 and follow the position in the
// table, so a row without content still keeps its number.
QString DocBuilder::_hoja(const Tabla &rows)
{
    QString xml = kDeclaracion + QStringLiteral("<worksheet xmlns=") + attr(kNsHoja) + QStringLiteral("><sheetData>");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString numero = QString::number(r + 1);
        QString cells;
        for (qsizetype c = 0; c < rows.at(r).size(); ++c) {
            const QString &text = rows.at(r).at(c);
            // An empty cell is left out, and the next ones keep their place because each reference
            // comes from the column index, not from a count of cells written.
            if (text.isEmpty())
                continue;
            const QString ref = _columna(int(c)) + numero;
            if (_esNumero(text))
                cells += QStringLiteral("<c r=") + attr(ref) + QStringLiteral("><v>") + text + QStringLiteral("</v></c>");
            else
                cells += QStringLiteral("<c r=") + attr(ref) + QStringLiteral(" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                    + _esc(text) + QStringLiteral("</t></is></c>");
        }
        xml += QStringLiteral("<row r=") + attr(numero) + (cells.isEmpty() ? QStringLiteral("/>")
                                                                            : QLatin1Char('>') + cells + QStringLiteral("</row>"));
    }
    return xml + QStringLiteral("</sheetData></worksheet>");
}

// The title is always the first paragraph, in bold, even when it is empty. The section properties,
// with the page size and margins, must be the last element of the body.
DocBuilder::Partes DocBuilder::partesDocx(const QStringList &parrafos, const QString &titulo)
{
    QString body = docxParrafo(titulo, 36, true);
    for (const QString &p : parrafos)
        body += docxParrafo(p);
    const QString document = kDeclaracion + QStringLiteral("<w:document xmlns:w=") + attr(kNsW)
        + QStringLiteral("><w:body>") + body
        + QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
                         "w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
                         "</w:sectPr></w:body></w:document>");
    return {
        {QStringLiteral("[Content_Types].xml"),
         tiposDeContenido({{QStringLiteral("/word/document.xml"),
                            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")}})},
        {QStringLiteral("_rels/.rels"), relsRaiz(QStringLiteral("word/document.xml"))},
        {QStringLiteral("word/document.xml"), document},
    };
}

DocBuilder::Partes DocBuilder::partesXlsx(const QString &titulo)
{
    // The sheet's r:id must match the id in xl/_rels/workbook.xml.rels below, which leads to the
    // worksheet part.
    const QString workbook = kDeclaracion + QStringLiteral("<workbook xmlns=") + attr(kNsHoja)
        + QStringLiteral(" xmlns:r=") + attr(kNsR) + QStringLiteral("><sheets><sheet name=")
        + attr(_esc(_nombreHoja(titulo))) + QStringLiteral(" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    return {
        {QStringLiteral("[Content_Types].xml"),
         tiposDeContenido({{QStringLiteral("/xl/workbook.xml"),
                            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
                           {QStringLiteral("/xl/worksheets/sheet1.xml"),
                            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml")}})},
        {QStringLiteral("_rels/.rels"), relsRaiz(QStringLiteral("xl/workbook.xml"))},
        {QStringLiteral("xl/workbook.xml"), workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         relaciones({{QStringLiteral("rId1"), tipoRel("worksheet"), QStringLiteral("worksheets/sheet1.xml")}})},
        {QStringLiteral("xl/worksheets/sheet1.xml"), _hoja(tablaInicial())},
    };
}

// Builds a presentation with one master, one blank layout and one theme shared by all slides.
// Slides carry their own text boxes, so the layout offers no placeholders.
DocBuilder::Partes DocBuilder::partesPptx(const QList<PptSlide> &given)
{
    // With no slides given, a single one with a title and an empty body is used, so n is at least
    // 1 from here on.
    const QList<PptSlide> slides = given.isEmpty() ? QList<PptSlide>{{QStringLiteral("Presentación"), {}}} : given;
    const qsizetype n = slides.size();

    QList<QPair<QString, QString>> overrides = {
        {QStringLiteral("/ppt/presentation.xml"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")},
        {QStringLiteral("/ppt/slideMasters/slideMaster1.xml"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml")},
        {QStringLiteral("/ppt/slideLayouts/slideLayout1.xml"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml")},
        {QStringLiteral("/ppt/theme/theme1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml")},
    };
    // Every slide needs its own override; the xml default alone would not tell a reader that the
    // part is a slide.
    for (qsizetype k = 1; k <= n; ++k)
        overrides.append({QStringLiteral("/ppt/slides/slide%1.xml").arg(k),
                          QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slide+xml")});

    QList<Rel> presRels = {{QStringLiteral("rId1"), tipoRel("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")}};
    QString sldIds;
    // Relationship ids are shifted by one because rId1 is the master. With three slides they are
    // rId2 to rId4, and the theme takes rId5. Slide ids are a separate series that must start at
    // 256 or higher, so the first is 255 + 1.
    for (qsizetype k = 1; k <= n; ++k) {
        const QString rid = QStringLiteral("rId%1").arg(k + 1);
        presRels.append({rid, tipoRel("slide"), QStringLiteral("slides/slide%1.xml").arg(k)});
        sldIds += QStringLiteral("<p:sldId id=") + attr(QString::number(255 + k)) + QStringLiteral(" r:id=") + attr(rid)
            + QStringLiteral("/>");
    }
    presRels.append({QStringLiteral("rId%1").arg(n + 2), tipoRel("theme"), QStringLiteral("theme/theme1.xml")});

    const QString presentation = kDeclaracion + QStringLiteral("<p:presentation") + prefijosPresentacion()
        + QStringLiteral("><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>")
        + QStringLiteral("<p:sldIdLst>") + sldIds + QStringLiteral("</p:sldIdLst>")
        + QStringLiteral("<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>");

    // The layout id 2147483649 must differ from the master id 2147483648 in the presentation part,
    // as both share one range. Its rId1 is resolved in the master's own .rels, not in the
    // presentation's.
    const QString master = kDeclaracion + QStringLiteral("<p:sldMaster") + prefijosPresentacion()
        + QStringLiteral("><p:cSld>") + arbolVacio()
        + QStringLiteral("</p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
                         "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
                         "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
                         "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>");

    const QString layout = kDeclaracion + QStringLiteral("<p:sldLayout") + prefijosPresentacion()
        + QStringLiteral(" type=\"blank\" preserve=\"1\"><p:cSld name=\"En blanco\">") + arbolVacio()
        + QStringLiteral("</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>");

    Partes partes = {
        {QStringLiteral("[Content_Types].xml"), tiposDeContenido(overrides)},
        {QStringLiteral("_rels/.rels"), relsRaiz(QStringLiteral("ppt/presentation.xml"))},
        {QStringLiteral("ppt/_rels/presentation.xml.rels"), relaciones(presRels)},
        {QStringLiteral("ppt/presentation.xml"), presentation},
        {QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master},
        {QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
         relaciones({{QStringLiteral("rId1"), tipoRel("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
                     {QStringLiteral("rId2"), tipoRel("theme"), QStringLiteral("../theme/theme1.xml")}})},
        {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), layout},
        {QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
         relaciones({{QStringLiteral("rId1"), tipoRel("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml")}})},
        {QStringLiteral("ppt/theme/theme1.xml"), tema()},
    };
    // The part names count from 1 and the list from 0, hence k - 1. The names must equal those
    // used in the overrides and the presentation's relationships.
    for (qsizetype k = 1; k <= n; ++k) {
        partes.append({QStringLiteral("ppt/slides/slide%1.xml").arg(k), slide(slides.at(k - 1))});
        partes.append({QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(k),
                       relaciones({{QStringLiteral("rId1"), tipoRel("slideLayout"),
                                    QStringLiteral("../slideLayouts/slideLayout1.xml")}})});
    }
    return partes;
}

QByteArray DocBuilder::docx(const QStringList &parrafos, const QString &titulo)
{
    return _zip(partesDocx(parrafos, titulo));
}

QByteArray DocBuilder::xlsx(const QString &titulo)
{
    return _zip(partesXlsx(titulo));
}

QByteArray DocBuilder::pptx(const QList<PptSlide> &slides)
{
    return _zip(partesPptx(slides));
}

// Packs the parts, in list order, into a ZIP and returns its bytes. It writes to a growable memory
// source and reads that back once the archive is closed. Any failure returns an empty array, with
// no detail of the cause. A repeated part name is such a failure, since the add does not allow
// overwriting.
QByteArray DocBuilder::_zip(const Partes &partes)
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceLiberar> memoria(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!memoria)
        return {};
    // The entries' bytes must live until the archive is written (declared before it, so an
    // archive that is discarded on failure never outlives them).
    std::vector<QByteArray> contenidos;
    contenidos.reserve(size_t(partes.size()));
    // The archive writes into `memoria`; keep it for reading after the archive is closed.
    zip_source_keep(memoria.get());
    std::unique_ptr<zip_t, ZipCerrar> archive(zip_open_from_source(memoria.get(), ZIP_TRUNCATE, nullptr));
    if (!archive) {
        zip_source_free(memoria.get());  // the reference the failed open did not take
        return {};
    }

    // Read once, so that all entries carry the same modification time.
    const time_t ahora = time_t(Clock::current().now().toSecsSinceEpoch());
    for (const auto &[name, xml] : partes) {
        contenidos.push_back(xml.toUtf8());
        const QByteArray &bytes = contenidos.back();
        // The final 0 tells libzip not to free the bytes; they belong to contenidos and are read
        // only when zip_close writes the archive.
        zip_source_t *source = zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            return {};
        const zip_int64_t index = zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A successful add hands the source to the archive. After a failed one it is still ours
        // and must be freed here.
        if (index < 0) {
            zip_source_free(source);
            return {};
        }
        // Level 0 means the default deflate level, not storing without compression.
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0
            || zip_file_set_mtime(archive.get(), zip_uint64_t(index), ahora, 0) != 0)
            return {};
    }
    // A failed close leaves the archive open, so the smart pointer still owns and discards it on
    // return.
    if (zip_close(archive.get()) != 0)
        return {};
    (void)archive.release();  // zip_close freed it

    QByteArray out;
    if (zip_source_open(memoria.get()) != 0)
        return {};
    // Seeking to the end and asking for the position gives the size of the finished archive. A
    // short read empties the result, so a truncated package is never returned.
    if (zip_source_seek(memoria.get(), 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(memoria.get());
        if (size > 0 && zip_source_seek(memoria.get(), 0, SEEK_SET) == 0) {
            out.resize(qsizetype(size));
            if (zip_source_read(memoria.get(), out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
    }
    zip_source_close(memoria.get());
    return out;
}

}  // namespace tavik

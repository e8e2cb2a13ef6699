/*
 * Keeps an Office package both on disk, where the `unzip` program reads it, and as a list of
 * entries parsed from the same bytes in memory. The constructor does both jobs; the `unzip` calls
 * later work from the stored path and don't consult the parsed entries. A part's bytes can then go
 * through the XML reader, which flattens the tree into document order, and be filtered by
 * qualified name.
 */
#include "tests/support/office_package.h"

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

namespace tavik::testing {

namespace {

// Little-endian, as ZIP stores its numbers: bytes 50 4B give 0x4B50. The caller checks the bounds
// first.
quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b.at(at))) | quint16(quint8(b.at(at + 1))) << 8;
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

// The date packs years since 1980, month and day in 7, 4 and 5 bits; the time packs hour, minute
// and two-second units in 5, 6 and 5. Date 0x5A65 with time 0x5000 is 5 March 2025, 10:00:00.
QDateTime dosTime(quint16 time, quint16 date)
{
    return QDateTime(QDate(1980 + (date >> 9), (date >> 5) & 15, date & 31),
                     QTime(time >> 11, (time >> 5) & 63, (time & 31) * 2));
}

}  // namespace

QString XmlElement::attr(const QString &qualified) const
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.qualifiedName() == qualified)
            return a.value().toString();
    return QString();
}

OfficePackage::OfficePackage(const QByteArray &bytes)
{
    m_path = m_dir.filePath(QStringLiteral("package.zip"));
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();

    // End of central directory: the last "PK\5\6".
    const qsizetype eocd = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // 22 bytes is the end record without its trailing comment, enough for the two fields read
    // below.
    if (eocd < 0 || eocd + 22 > bytes.size())
        return;
    const int count = u16(bytes, eocd + 10);
    qsizetype at = qsizetype(u32(bytes, eocd + 16));
    for (int i = 0; i < count; ++i) {
        // The fixed part of a central header is 46 bytes, so this bound comes before any field is
        // read. On a bad header the entries gathered so far stay in the list, but the package
        // remains invalid.
        if (at + 46 > bytes.size() || u32(bytes, at) != 0x02014b50)
            return;
        ZipEntry e;
        e.flags = u16(bytes, at + 8);
        e.method = u16(bytes, at + 10);
        e.modified = dosTime(u16(bytes, at + 12), u16(bytes, at + 14));
        e.compressedSize = u32(bytes, at + 20);
        e.size = u32(bytes, at + 24);
        const int nameLength = u16(bytes, at + 28);
        const int extra = u16(bytes, at + 30);
        const int comment = u16(bytes, at + 32);
        e.name = QString::fromUtf8(bytes.mid(at + 46, nameLength));
        m_entries.append(e);
        // Name, extra field and comment follow the fixed part with varying lengths; the next
        // header starts after all three.
        at += 46 + nameLength + extra + comment;
    }
    // Reached when as many headers as the end record counts were walked; a count of zero is valid
    // too.
    m_valid = true;
}

QStringList OfficePackage::names() const
{
    QStringList out;
    for (const ZipEntry &e : m_entries)
        out << e.name;
    return out;
}

bool OfficePackage::testedByUnzip(QString *output) const
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), m_path});
    // Also false when `unzip` could not be started; `output` is then left untouched.
    if (!unzip.waitForFinished(20000))
        return false;
    const QString text = QString::fromUtf8(unzip.readAllStandardOutput() + unzip.readAllStandardError());
    if (output)
        *output = text;
    return unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0
        && text.contains(QLatin1String("No errors detected"));
}

QByteArray OfficePackage::part(const QString &name) const
{
    QProcess unzip;
    // unzip reads the name as a wildcard pattern: escape "[" so "[Content_Types].xml" matches itself.
    QString pattern = name;
    pattern.replace(QLatin1Char('['), QStringLiteral("[[]"));
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), m_path, pattern});
    if (!unzip.waitForFinished(20000))
        return {};
    return unzip.readAllStandardOutput();
}

QList<XmlElement> parseXml(const QByteArray &xml, QString *error)
{
    QList<XmlElement> out;
    // Indices into `out` of the elements still open, innermost last. Indices stay right when
    // appending moves the list's storage, where pointers would not.
    QList<qsizetype> stack;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            XmlElement e;
            e.qualifiedName = reader.qualifiedName().toString();
            e.namespaceUri = reader.namespaceUri().toString();
            e.attributes = reader.attributes();
            // Taken before the element is pushed, so the root has depth 0.
            e.depth = int(stack.size());
            e.path = stack.isEmpty() ? e.qualifiedName : out.at(stack.last()).path + QLatin1Char('/') + e.qualifiedName;
            out.append(e);
            stack.append(out.size() - 1);
        } else if (reader.isEndElement()) {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (reader.isCharacters() && !stack.isEmpty()) {
            // Text goes to the innermost open element, in pieces: `<a>x<b>y</b>z</a>` gives "xz"
            // for a and "y" for b.
            out[stack.last()].text += reader.text();
        }
    }
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    // An error discards the elements already read, so a partial list is never returned.
    return reader.hasError() ? QList<XmlElement>() : out;
}

QList<XmlElement> elementsNamed(const QList<XmlElement> &all, const QString &qualified)
{
    QList<XmlElement> out;
    for (const XmlElement &e : all)
        if (e.qualifiedName == qualified)
            out.append(e);
    return out;
}

}  // namespace tavik::testing

#pragma once

// Reading back what the document writers produce: an Office package's ZIP entries (from its
// central directory: names in order, method, flags, DOS time), a part's text through `unzip -p`,
// the archive's check through `unzip -t`, and an XML part as a flat list of elements.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamAttributes>

namespace tavik::testing {

struct ZipEntry {
    QString name;
    quint16 flags = 0;
    quint16 method = 0;       // 8: deflate
    QDateTime modified;       // the DOS date and time, as local time (2 s steps)
    quint32 compressedSize = 0;
    quint32 size = 0;
};

// One element of a parsed part: its path of qualified names from the root ("p:sld/p:cSld"),
// namespace URI, attributes, and the text directly inside it.
struct XmlElement {
    QString path;
    QString qualifiedName;
    QString namespaceUri;
    QXmlStreamAttributes attributes;
    QString text;
    int depth = 0;

    QString attr(const QString &qualified) const;
};

class OfficePackage {
public:
    explicit OfficePackage(const QByteArray &bytes);

    bool isValid() const { return m_valid; }
    const QList<ZipEntry> &entries() const { return m_entries; }
    QStringList names() const;
    QString path() const { return m_path; }

    // `unzip -t`: true with "No errors detected".
    bool testedByUnzip(QString *output = nullptr) const;
    // One part's bytes (empty when missing).
    QByteArray part(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QList<ZipEntry> m_entries;
    bool m_valid = false;
};

// Parses XML text; `error` gets the reader's message when it is not well-formed.
QList<XmlElement> parseXml(const QByteArray &xml, QString *error = nullptr);
// The elements whose qualified name is `qualified`.
QList<XmlElement> elementsNamed(const QList<XmlElement> &all, const QString &qualified);

}  // namespace tavik::testing

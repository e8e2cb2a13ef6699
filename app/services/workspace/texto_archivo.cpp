#include "services/workspace/texto_archivo.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace tavik {

namespace {

const QByteArray kMarca("\xEF\xBB\xBF");

// Splits `texto` into lines at every paragraph break a text document makes (see the header);
// `fines`, when given, gets the break after each line but the last.
QList<QString> partir(const QString &texto, QList<QString> *fines)
{
    QList<QString> lineas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c != u'\n' && c != u'\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1)
            continue;
        lineas.append(texto.mid(inicio, i - inicio));
        const qsizetype largo = (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n') ? 2 : 1;
        if (fines)
            fines->append(texto.mid(i, largo));
        i += largo - 1;
        inicio = i + 1;
    }
    lineas.append(texto.mid(inicio));
    return lineas;
}

}  // namespace

std::optional<TextoArchivo> TextoArchivo::desdeBytes(const QByteArray &bytes)
{
    TextoArchivo t;
    t.m_bytes = bytes;
    t.m_marca = bytes.startsWith(kMarca);
    // One stateless pass over the whole file: a sequence cut at the end is an error too, never
    // a pending state (a Latin-1 "café" would otherwise open as "caf"). The mark is taken off
    // here, not by the decoder, so that it is known.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString texto = decoder(QByteArrayView(bytes).sliced(t.m_marca ? kMarca.size() : 0));
    if (decoder.hasError())
        return std::nullopt;
    t.m_lineas = partir(texto, &t.m_fines);
    qsizetype lf = 0, crlf = 0, cr = 0;
    for (const QString &f : std::as_const(t.m_fines)) {
        if (f == QLatin1String("\n"))
            ++lf;
        else if (f == QLatin1String("\r\n"))
            ++crlf;
        else if (f == QLatin1String("\r"))
            ++cr;
    }
    if (crlf > 0 && crlf >= lf && crlf >= cr)
        t.m_habitual = QStringLiteral("\r\n");
    else if (cr > lf)
        t.m_habitual = QStringLiteral("\r");
    return t;
}

QString TextoArchivo::texto() const
{
    return m_lineas.join(QLatin1Char('\n'));
}

QByteArray TextoArchivo::bytesPara(const QString &editado) const
{
    const QList<QString> nuevas = partir(editado, nullptr);
    if (nuevas == m_lineas)
        return m_bytes;
    const qsizetype n = m_lineas.size();
    const qsizetype m = nuevas.size();
    // The stretch that changed: the lines before it and after it are the file's.
    qsizetype antes = 0;
    while (antes < std::min(n, m) && nuevas[antes] == m_lineas[antes])
        ++antes;
    qsizetype despues = 0;
    while (despues < std::min(n, m) - antes && nuevas[m - 1 - despues] == m_lineas[n - 1 - despues])
        ++despues;

    QString out;
    out.reserve(editado.size() + m);
    for (qsizetype i = 0; i < m; ++i) {
        out += nuevas[i];
        if (i + 1 == m)
            break;
        // The end between new lines i and i + 1: the file's own when both sides are the file's
        // (before the change, or from the last changed line on into the lines after it).
        const qsizetype enArchivo = i - m + n;  // the same place counted from the file's end
        if (i < antes && i < n - 1)
            out += m_fines[i];
        else if (i + 1 >= m - despues && enArchivo >= 0)
            out += m_fines[enArchivo];
        else
            out += m_habitual;
    }
    QByteArray bytes = m_marca ? kMarca : QByteArray();
    bytes += out.toUtf8();
    return bytes;
}

}  // namespace tavik

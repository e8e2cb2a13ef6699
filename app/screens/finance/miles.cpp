#include "screens/finance/miles.h"

#include "utils/pesos.h"

#include <QLineEdit>

#include <limits>

namespace tavik {

QString miles(qint64 monto)
{
    QString texto = pesos(monto);
    texto.remove(QLatin1Char('$'));
    return texto;
}

qint64 leerMiles(const QString &texto)
{
    QString limpio = texto;
    limpio.remove(QLatin1Char('.'));
    if (limpio.isEmpty())
        return 0;
    qsizetype i = 0;
    const bool negativo = limpio.front() == QLatin1Char('-');
    if (negativo || limpio.front() == QLatin1Char('+'))
        ++i;
    if (i == limpio.size())
        return 0;
    // Accumulate as a negative number so that the most negative value still fits.
    qint64 valor = 0;
    for (; i < limpio.size(); ++i) {
        const char16_t c = limpio.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int d = c - u'0';
        if (valor < (std::numeric_limits<qint64>::min() + d) / 10)
            return 0;
        valor = valor * 10 - d;
    }
    if (!negativo) {
        if (valor == std::numeric_limits<qint64>::min())
            return 0;
        return -valor;
    }
    return valor;
}

QString MilesFormatter::formatear(const QString &nuevo)
{
    QString digitos;
    for (const QChar c : nuevo) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            if (digitos.size() == kMaxDigitos)
                break;
            digitos.append(c);
        }
    }
    if (digitos.isEmpty())
        return {};
    // 13 digits always fit in qint64.
    return miles(digitos.toLongLong());
}

MilesFormatter *MilesFormatter::adjuntar(QLineEdit *campo)
{
    return new MilesFormatter(campo);
}

MilesFormatter::MilesFormatter(QLineEdit *campo) : QValidator(campo), m_campo(campo)
{
    campo->setValidator(this);
}

QValidator::State MilesFormatter::validate(QString &input, int &pos) const
{
    // The line edit asks after every change: an edit by the owner leaves the field modified,
    // setText() does not (it also clears the modified flag). The rewritten text is asked about
    // once more, unmodified, and is already grouped.
    if (!m_campo->isModified())
        return Acceptable;
    input = formatear(input);
    pos = int(input.size());
    // Never Intermediate: an empty or partial amount is still one "Guardar" may read, and
    // returnPressed/editingFinished keep being emitted.
    return Acceptable;
}

}  // namespace tavik

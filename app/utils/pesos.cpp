#include "utils/pesos.h"

namespace tavik {

QString pesos(qint64 monto)
{
    // The magnitude as unsigned, so that the most negative amount has one too.
    const quint64 magnitud = monto < 0 ? quint64(0) - quint64(monto) : quint64(monto);
    const QString digits = QString::number(magnitud);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 2);
    if (monto < 0)
        out += QLatin1Char('-');
    out += QLatin1Char('$');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits.at(i);
    }
    return out;
}

}  // namespace tavik

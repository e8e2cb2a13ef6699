#pragma once

// The owner's finances as the service keeps and summarises them: movements, totals, period
// reports, the month summary, the monthly history and the budget settings. Amounts are whole
// pesos.
//
// Common reading rules: a missing key or null gives the default; numbers are truncated toward
// zero; a flag takes only JSON true or false; a list that is missing or null is empty and its
// entries that are not objects are skipped; any other wrong type throws ReadError.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

// One movement.
struct TAVIK_APP_EXPORT Movimiento {
    QString id;                                // any JSON value in its text form
    QString tipo = QStringLiteral("gasto");    // "gasto" or "ingreso"
    qint64 monto = 0;
    QString categoria = QStringLiteral("otros");
    QString descripcion;
    qint64 ts = 0;                             // epoch seconds
    QString fuente = QStringLiteral("voz");    // origin

    static Movimiento fromJson(const Json &object);

    bool esIngreso() const { return tipo == QLatin1String("ingreso"); }
    QDateTime fecha() const { return QDateTime::fromSecsSinceEpoch(ts); }

    struct Changes {
        std::optional<QString> tipo = std::nullopt;
        std::optional<qint64> monto = std::nullopt;
        std::optional<QString> categoria = std::nullopt;
        std::optional<QString> descripcion = std::nullopt;
        std::optional<qint64> ts = std::nullopt;
    };
    Movimiento copyWith(const Changes &changes) const;

    bool operator==(const Movimiento &) const = default;
};

struct TAVIK_APP_EXPORT FinTotales {
    qint64 gastos = 0;
    qint64 ingresos = 0;
    qint64 n = 0;  // number of movements

    // Any JSON value: one that is not an object (missing, null, a number) gives zeros.
    static FinTotales fromJson(const Json &value);

    bool operator==(const FinTotales &) const = default;
};

// A category total of a period.
struct TAVIK_APP_EXPORT FinCatN {
    QString categoria = QStringLiteral("otros");
    qint64 monto = 0;
    qint64 n = 0;

    static FinCatN fromJson(const Json &object);
    bool operator==(const FinCatN &) const = default;
};

// A category of the month summary.
struct TAVIK_APP_EXPORT FinCat {
    QString categoria = QStringLiteral("otros");

    static FinCat fromJson(const Json &object);
    bool operator==(const FinCat &) const = default;
};

// One point of a period's chart.
struct TAVIK_APP_EXPORT FinPunto {
    QString etiqueta;
    qint64 gastos = 0;
    qint64 ingresos = 0;
    bool futuro = false;  // the point lies after today

    static FinPunto fromJson(const Json &object);
    bool operator==(const FinPunto &) const = default;
};

// One month of the history.
struct TAVIK_APP_EXPORT FinMesHist {
    qint64 off = 0;  // months back from the current one
    QString etiqueta;
    FinTotales totales;  // "gastos", "ingresos", "n" of the same object

    static FinMesHist fromJson(const Json &object);
    bool operator==(const FinMesHist &) const = default;
};

// The report of one period.
struct TAVIK_APP_EXPORT FinPeriodo {
    QString p = QStringLiteral("mes");  // "dia", "semana", "mes", "anio"
    qint64 off = 0;
    QString etiqueta;
    bool enCurso = false;
    FinTotales totales;
    FinTotales anterior;
    FinTotales anteriorALaFecha;
    QList<FinCatN> catsGasto;
    QList<FinCatN> catsIngreso;
    QList<FinPunto> serie;
    qint64 promedioDia = 0;
    qint64 dias = 0;
    qint64 presupuesto = 0;
    qint64 proyeccion = 0;
    std::optional<Movimiento> mayor;  // only when "mayor" is an object
    QList<Movimiento> movs;

    static FinPeriodo fromJson(const Json &object);
    bool operator==(const FinPeriodo &) const = default;
};

// The month summary.
struct TAVIK_APP_EXPORT FinResumen {
    FinTotales mes;
    QList<FinCat> catsMes;

    static FinResumen fromJson(const Json &object);
    bool operator==(const FinResumen &) const = default;
};

// Amounts by category key, in the order the service sent them (that order is sent back).
class TAVIK_APP_EXPORT MontosPorCategoria {
public:
    using Entry = QPair<QString, qint64>;

    MontosPorCategoria() = default;
    MontosPorCategoria(std::initializer_list<Entry> entries);

    // An object whose every value is a number (truncated); null or another type throws.
    static MontosPorCategoria fromJson(const Json &object, const char *key);
    Json toJson() const;

    qint64 value(const QString &categoria, qint64 fallback = 0) const;
    bool contains(const QString &categoria) const;
    // Replaces the amount in place, or appends the category.
    void set(const QString &categoria, qint64 monto);
    void remove(const QString &categoria);
    const QList<Entry> &entries() const { return m_entries; }
    QStringList keys() const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

    bool operator==(const MontosPorCategoria &) const = default;

private:
    QList<Entry> m_entries;
};

// The owner's finance settings.
struct TAVIK_APP_EXPORT FinConfig {
    bool configurado = false;
    qint64 sueldo = 0;
    qint64 presupuesto = 0;
    qint64 topeDia = 0;
    MontosPorCategoria topesCat;
    QStringList catsGasto;     // every entry must be a text
    QStringList catsIngreso;
    MontosPorCategoria gastadoCat;
    qint64 gastadoMes = 0;
    qint64 gastadoHoy = 0;

    static FinConfig fromJson(const Json &object);
    // "configurado", "sueldo", "presupuesto", "tope_dia", "topes_cat", "cats_gasto",
    // "cats_ingreso", in this order; the spent amounts are the service's and never written.
    Json toJson() const;

    struct Changes {
        std::optional<bool> configurado = std::nullopt;
        std::optional<qint64> sueldo = std::nullopt;
        std::optional<qint64> presupuesto = std::nullopt;
        std::optional<qint64> topeDia = std::nullopt;
        std::optional<MontosPorCategoria> topesCat = std::nullopt;
        std::optional<QStringList> catsGasto = std::nullopt;
        std::optional<QStringList> catsIngreso = std::nullopt;
    };
    FinConfig copyWith(const Changes &changes) const;

    bool operator==(const FinConfig &) const = default;
};

// The display label of a category key: "educacion" is "Educación"; "" stays ""; any other key
// gets its first character upper-cased ("otros" is "Otros").
TAVIK_APP_EXPORT QString catEtiqueta(const QString &categoria);

}  // namespace tavik

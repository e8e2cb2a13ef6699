/*
 * Turns the finance service's JSON into value types and writes the settings back. FinPeriodo,
 * FinResumen and FinConfig first check that they got an object, then hand nested members to the
 * readers of the smaller types, so a ReadError from a deep entry ends the whole read with no
 * partial result. MontosPorCategoria is an ordered list whose keys stay unique because entries are
 * added through set. Edits go through copyWith, which returns a changed copy and leaves its source
 * as it was.
 */
#include "models/finanzas.h"

#include "models/record_reading.h"

namespace tavik {

Movimiento Movimiento::fromJson(const Json &object)
{
    json::requireObject(object, "movement");
    Movimiento m;
    m.id = json::textFormOf(object, "id");
    // The fallback is the member's own initial value, so defaults live in the struct alone:
    // without "tipo", m.tipo stays "gasto".
    m.tipo = json::text(object, "tipo", m.tipo);
    m.monto = json::whole(object, "monto");
    m.categoria = json::text(object, "categoria", m.categoria);
    m.descripcion = json::text(object, "descripcion");
    m.ts = json::whole(object, "ts");
    m.fuente = json::text(object, "fuente", m.fuente);
    return m;
}

// Changes has no id or fuente, so a copy keeps both. The tests ask whether an optional is set, not
// what it holds: monto = 0 does replace the old amount.
Movimiento Movimiento::copyWith(const Changes &changes) const
{
    Movimiento out = *this;
    if (changes.tipo)
        out.tipo = *changes.tipo;
    if (changes.monto)
        out.monto = *changes.monto;
    if (changes.categoria)
        out.categoria = *changes.categoria;
    if (changes.descripcion)
        out.descripcion = *changes.descripcion;
    if (changes.ts)
        out.ts = *changes.ts;
    return out;
}

FinTotales FinTotales::fromJson(const Json &value)
{
    FinTotales t;
    if (!value.is_object())
        return t;
    t.gastos = json::whole(value, "gastos");
    t.ingresos = json::whole(value, "ingresos");
    t.n = json::whole(value, "n");
    return t;
}

namespace {

// A missing member and one that is not an object both end as zeros: the first through the null
// pointer, the second inside FinTotales::fromJson.
FinTotales totalesOf(const Json &object, const char *key)
{
    const Json *v = reading::memberOrNull(object, key);
    return v ? FinTotales::fromJson(*v) : FinTotales{};
}

}  // namespace

FinCatN FinCatN::fromJson(const Json &object)
{
    FinCatN c;
    c.categoria = json::text(object, "categoria", c.categoria);
    c.monto = json::whole(object, "monto");
    c.n = json::whole(object, "n");
    return c;
}

FinCat FinCat::fromJson(const Json &object)
{
    FinCat c;
    c.categoria = json::text(object, "categoria", c.categoria);
    return c;
}

FinPunto FinPunto::fromJson(const Json &object)
{
    FinPunto p;
    p.etiqueta = json::text(object, "etiqueta");
    p.gastos = json::whole(object, "gastos");
    p.ingresos = json::whole(object, "ingresos");
    p.futuro = json::flag(object, "futuro");
    return p;
}

FinMesHist FinMesHist::fromJson(const Json &object)
{
    FinMesHist m;
    m.off = json::whole(object, "off");
    m.etiqueta = json::text(object, "etiqueta");
    m.totales = FinTotales::fromJson(object);
    return m;
}

FinPeriodo FinPeriodo::fromJson(const Json &object)
{
    json::requireObject(object, "period");
    FinPeriodo r;
    r.p = json::text(object, "p", r.p);
    r.off = json::whole(object, "off");
    r.etiqueta = json::text(object, "etiqueta");
    r.enCurso = json::flag(object, "en_curso");
    r.totales = totalesOf(object, "totales");
    r.anterior = totalesOf(object, "anterior");
    r.anteriorALaFecha = totalesOf(object, "anterior_a_la_fecha");
    r.catsGasto = reading::objectsOf<FinCatN>(object, "cats_gasto", &FinCatN::fromJson);
    r.catsIngreso = reading::objectsOf<FinCatN>(object, "cats_ingreso", &FinCatN::fromJson);
    r.serie = reading::objectsOf<FinPunto>(object, "serie", &FinPunto::fromJson);
    r.promedioDia = json::whole(object, "promedio_dia");
    r.dias = json::whole(object, "dias");
    r.presupuesto = json::whole(object, "presupuesto");
    r.proyeccion = json::whole(object, "proyeccion");
    // Movimiento::fromJson throws on a non-object, so the type is tested first; a number here
    // leaves mayor empty and the period is still read.
    if (const Json *mayor = reading::memberOrNull(object, "mayor"); mayor && mayor->is_object())
        r.mayor = Movimiento::fromJson(*mayor);
    r.movs = reading::objectsOf<Movimiento>(object, "movs", &Movimiento::fromJson);
    return r;
}

FinResumen FinResumen::fromJson(const Json &object)
{
    json::requireObject(object, "summary");
    FinResumen r;
    r.mes = totalesOf(object, "mes");
    r.catsMes = reading::objectsOf<FinCat>(object, "cats_mes", &FinCat::fromJson);
    return r;
}

// Adds through set, so a repeated key keeps its first place and takes the last amount: {a,1},
// {b,2}, {a,3} becomes a=3, b=2.
MontosPorCategoria::MontosPorCategoria(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        set(e.first, e.second);
}

MontosPorCategoria MontosPorCategoria::fromJson(const Json &object, const char *key)
{
    MontosPorCategoria out;
    const Json *map = json::object(object, key);
    if (!map)
        return out;
    for (auto it = map->begin(); it != map->end(); ++it) {
        // Tested before wholeOf so that the error can name both the member and the category:
        // {"comida": "20"} stops here, because a quoted number is a string.
        if (!it.value().is_number())
            throw ReadError(std::string("\"") + key + "\" holds " + it.value().type_name() + " for \"" + it.key()
                            + "\", expected a number");
        out.set(json::fromStd(it.key()), json::wholeOf(it.value()));
    }
    return out;
}

Json MontosPorCategoria::toJson() const
{
    // Starts as an object so that an empty list is written as {}; a default Json would stay null,
    // which fromJson rejects.
    Json out = Json::object();
    for (const Entry &e : m_entries)
        out[json::toStd(e.first)] = e.second;
    return out;
}

// A category stored with 0 returns 0, not the fallback; contains tells a stored zero from an
// absent key.
qint64 MontosPorCategoria::value(const QString &categoria, qint64 fallback) const
{
    for (const Entry &e : m_entries)
        if (e.first == categoria)
            return e.second;
    return fallback;
}

bool MontosPorCategoria::contains(const QString &categoria) const
{
    for (const Entry &e : m_entries)
        if (e.first == categoria)
            return true;
    return false;
}

// Overwriting in place matters beyond toJson: operator== compares the entries in order, so the
// same amounts in another order count as different.
void MontosPorCategoria::set(const QString &categoria, qint64 monto)
{
    for (Entry &e : m_entries) {
        if (e.first == categoria) {
            e.second = monto;
            return;
        }
    }
    m_entries.append({categoria, monto});
}

// An unknown key changes nothing. Removing a category and setting it again moves it to the end, so
// use set alone to change an amount.
void MontosPorCategoria::remove(const QString &categoria)
{
    m_entries.removeIf([&](const Entry &e) { return e.first == categoria; });
}

QStringList MontosPorCategoria::keys() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out.append(e.first);
    return out;
}

FinConfig FinConfig::fromJson(const Json &object)
{
    json::requireObject(object, "finance settings");
    FinConfig c;
    c.configurado = json::flag(object, "configurado");
    c.sueldo = json::whole(object, "sueldo");
    c.presupuesto = json::whole(object, "presupuesto");
    c.topeDia = json::whole(object, "tope_dia");
    c.topesCat = MontosPorCategoria::fromJson(object, "topes_cat");
    c.catsGasto = reading::strictTexts(object, "cats_gasto");
    c.catsIngreso = reading::strictTexts(object, "cats_ingreso");
    c.gastadoCat = MontosPorCategoria::fromJson(object, "gastado_cat");
    c.gastadoMes = json::whole(object, "gastado_mes");
    c.gastadoHoy = json::whole(object, "gastado_hoy");
    return c;
}

// Not a full copy: reading this output back gives zero for gastadoMes and gastadoHoy and an empty
// gastadoCat.
Json FinConfig::toJson() const
{
    Json out = Json::object();
    out["configurado"] = configurado;
    out["sueldo"] = sueldo;
    out["presupuesto"] = presupuesto;
    out["tope_dia"] = topeDia;
    out["topes_cat"] = topesCat.toJson();
    Json gasto = Json::array();
    for (const QString &c : catsGasto)
        gasto.push_back(json::toStd(c));
    out["cats_gasto"] = gasto;
    Json ingreso = Json::array();
    for (const QString &c : catsIngreso)
        ingreso.push_back(json::toStd(c));
    out["cats_ingreso"] = ingreso;
    return out;
}

// Lists and limits are replaced whole, not merged: to change one limit, copy topesCat, call set on
// the copy and pass that. The gastado amounts are not in Changes and carry over.
FinConfig FinConfig::copyWith(const Changes &changes) const
{
    FinConfig out = *this;
    if (changes.configurado)
        out.configurado = *changes.configurado;
    if (changes.sueldo)
        out.sueldo = *changes.sueldo;
    if (changes.presupuesto)
        out.presupuesto = *changes.presupuesto;
    if (changes.topeDia)
        out.topeDia = *changes.topeDia;
    if (changes.topesCat)
        out.topesCat = *changes.topesCat;
    if (changes.catsGasto)
        out.catsGasto = *changes.catsGasto;
    if (changes.catsIngreso)
        out.catsIngreso = *changes.catsIngreso;
    return out;
}

QString catEtiqueta(const QString &categoria)
{
    // Upper-casing alone would give "Educacion" without its accent, so this key has its own label.
    if (categoria == QLatin1String("educacion"))
        return QStringLiteral("Educación");
    if (categoria.isEmpty())
        return categoria;
    // The first character, whole even when it is a surrogate pair.
    const qsizetype first = (categoria.size() > 1 && categoria.at(0).isHighSurrogate()
                             && categoria.at(1).isLowSurrogate()) ? 2 : 1;
    // For "otros", first is 1: "O" plus "tros". For a leading surrogate pair it is 2, so toUpper
    // sees the whole character and not half of it.
    return categoria.left(first).toUpper() + categoria.mid(first);
}

}  // namespace tavik

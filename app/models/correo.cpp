/*
 * Turns the service's JSON for mail alerts into values and makes changed copies of them.
 * CorreoAviso::fromJson reads the nested mails with CorreoLlegado::fromJson, and both take their
 * dates through isoOf, which ends in fechaIsoLocal. The copyWith methods leave the original
 * untouched.
 */
#include "models/correo.h"

#include "models/record_reading.h"
#include "utils/local_datetime.h"

namespace tavik {

namespace {

std::optional<QDateTime> isoOf(const Json &object, const char *key)
{
    const QString text = json::text(object, key);  // a non-text throws; null or missing is ""
    return fechaIsoLocal(text);
}

}  // namespace

std::optional<QDateTime> fechaIsoLocal(const QString &text)
{
    return leerFechaHoraLocal(text);
}

CorreoLlegado CorreoLlegado::fromJson(const Json &object)
{
    json::requireObject(object, "mail");
    CorreoLlegado c;
    c.id = json::whole(object, "id");
    c.visto = json::flag(object, "visto", true);
    c.de = json::text(object, "de");
    c.asunto = json::text(object, "asunto");
    c.url = json::text(object, "url");
    c.llego = isoOf(object, "llego");
    return c;
}

CorreoLlegado CorreoLlegado::copyWith(const Changes &changes) const
{
    CorreoLlegado out = *this;
    // The optional tells "set to false" from "not given", so a mail can be marked unseen again.
    if (changes.visto)
        out.visto = *changes.visto;
    return out;
}

CorreoAviso CorreoAviso::fromJson(const Json &object)
{
    json::requireObject(object, "alert");
    CorreoAviso a;
    a.id = json::whole(object, "id");
    a.tipo = json::text(object, "tipo");
    a.valor = json::text(object, "valor");
    // The member's own initial value serves as the fallback, which keeps the default in one place.
    a.modo = json::text(object, "modo", a.modo);
    a.vence = isoOf(object, "vence");
    a.creado = isoOf(object, "creado");
    a.activo = reading::onlyTrue(object, "activo");
    a.llegados = reading::objectsOf<CorreoLlegado>(object, "llegados", &CorreoLlegado::fromJson);
    return a;
}

CorreoAviso CorreoAviso::copyWith(const Changes &changes) const
{
    CorreoAviso out = *this;
    // A given but empty list still replaces the old one and so clears the arrivals.
    if (changes.llegados)
        out.llegados = *changes.llegados;
    return out;
}

qsizetype CorreoAviso::nuevos() const
{
    qsizetype n = 0;
    for (const CorreoLlegado &c : llegados)
        n += c.visto ? 0 : 1;
    return n;
}

}  // namespace tavik

/*
 * Builds a Nota from one JSON object; without "fuente" the struct's own initial value stays, so
 * that default is set in one place.
 */
#include "models/nota.h"

#include "utils/json.h"

namespace tavik {

Nota Nota::fromJson(const Json &object)
{
    json::requireObject(object, "nota");
    Nota n;
    n.id = json::textFormOf(object, "id");
    n.texto = json::text(object, "texto");
    n.tema = json::text(object, "tema");
    n.fuente = json::text(object, "fuente", n.fuente);
    n.createdS = json::whole(object, "created_s");
    return n;
}

}  // namespace tavik

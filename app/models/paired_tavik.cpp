/*
 * Turns paired robots into JSON text and back, cleaning the list on the way in. Reading goes from
 * listFromStored through fromJson to idValido, and shared hardware links are cleared once the list
 * is complete; writing goes from listToStored through toJson and checks nothing.
 */
#include "models/paired_tavik.h"

#include "utils/json.h"

#include <QHash>
#include <QRegularExpression>

namespace tavik {

Json PairedTavik::toJson() const
{
    Json out = Json::object();
    out["id"] = json::toStd(id);
    out["nombre"] = json::toStd(nombre);
    if (remoteId)
        out["remoteId"] = json::toStd(*remoteId);
    return out;
}

PairedTavik PairedTavik::fromJson(const Json &object)
{
    PairedTavik p;
    p.id = json::text(object, "id");
    p.nombre = json::text(object, "nombre");
    const auto it = object.find("remoteId");
    // A null must count as absent here: assigning any text, even an empty one, would make the
    // optional present.
    if (it != object.end() && !it->is_null())
        p.remoteId = json::text(object, "remoteId");
    return p;
}

bool PairedTavik::idValido(const QString &id)
{
    // Anchored at the very end: a plain "$" would also accept a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("tavik-[0-9a-f]{6}")),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(id).hasMatch();
}

QList<PairedTavik> PairedTavik::listFromStored(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    QList<PairedTavik> list;
    try {
        const Json value = json::parse(stored.toUtf8());
        if (!value.is_array())
            return {};
        for (const Json &entry : value) {
            if (!entry.is_object())
                continue;
            // A ReadError from one entry leaves the loop for the catch below, so entries already
            // read are lost too.
            PairedTavik p = fromJson(entry);
            if (idValido(p.id))
                list.append(std::move(p));
        }
    } catch (const ReadError &) {
        return {};
    }

    // A hardware link id carried by two robots says nothing about either of them.
    QHash<QString, int> carriers;
    // Counting has to finish before any link is cleared. With links x, x and y, both x entries
    // lose theirs and y stays. Entries dropped for a bad id no longer count as carriers.
    for (const auto &p : std::as_const(list))
        if (p.remoteId)
            ++carriers[*p.remoteId];
    for (auto &p : list)
        if (p.remoteId && carriers.value(*p.remoteId) > 1)
            p.remoteId.reset();
    return list;
}

QString PairedTavik::listToStored(const QList<PairedTavik> &list)
{
    Json out = Json::array();
    for (const auto &p : list)
        out.push_back(p.toJson());
    return QString::fromUtf8(json::dump(out));
}

}  // namespace tavik

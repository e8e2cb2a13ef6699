#pragma once

// A robot that has reported itself to this app: its device id, its last reported name and the
// hardware link it was last seen through. The list of them is kept under "pairedTaviks".

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavik {

struct TAVIK_APP_EXPORT PairedTavik {
    QString id;
    QString nombre;
    std::optional<QString> remoteId;

    // {"id", "nombre"} and "remoteId" only when present, in this order.
    Json toJson() const;
    // "id"/"nombre" missing give "", "remoteId" missing gives none; a value that is not a text
    // throws ReadError. `object` must be an object.
    static PairedTavik fromJson(const Json &object);

    // "tavik-" and six hexadecimal digits, either case.
    static bool idValido(const QString &id);

    // The stored list, cleaned: entries that are not objects skipped, invalid ids dropped, and a
    // remoteId carried by more than one entry removed from each of them. Text that is not a JSON
    // list, or an entry field of the wrong type, gives an empty list.
    static QList<PairedTavik> listFromStored(const QString &stored);
    // The JSON text of the list, in list order.
    static QString listToStored(const QList<PairedTavik> &list);

    bool operator==(const PairedTavik &) const = default;
};

}  // namespace tavik

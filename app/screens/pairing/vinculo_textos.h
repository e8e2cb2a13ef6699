#pragma once

// What the pairing screen says in each of its modes, and its local checks of the typed PIN and
// code. No widgets here.

#include "app_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

// The pairing screen's modes, in the order the screen meets them.
enum class VinculoModo {
    cargando,  // asking the service whether the robot has an owner
    sinRed,    // the owner check got no answer
    crear,     // an ownerless robot: create a PIN
    entrar,    // an owned robot: enter its PIN
    codigo,    // a reset code was mailed: enter it and a new PIN
};

class TAVIK_APP_EXPORT VinculoTextos
{
public:
    // `corto` is the robot's short name (tavikIdCorto); `email` the owner's e-mail, may be empty.
    static QString titulo(VinculoModo modo, const QString &corto);
    static QString texto(VinculoModo modo, const QString &corto, const QString &email);
    // The labels of the fields the mode shows, top to bottom.
    static QStringList campos(VinculoModo modo);

    // The error for a PIN and its repetition, none when both are fine: exactly 6 characters,
    // and equal.
    static std::optional<QString> errorPines(const QString &pin, const QString &repetido);
    // The error for a reset code, none when it has exactly 6 characters.
    static std::optional<QString> errorCodigo(const QString &codigo);
};

}  // namespace tavik

#pragma once

// One idea or note the owner told the robot (or typed on the Mac), as the service keeps it.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QString>

namespace tavik {

struct TAVIK_APP_EXPORT Nota {
    QString id;                            // "id": any JSON value in its text form
    QString texto;
    QString tema;                          // topic the service assigns
    QString fuente = QStringLiteral("voz");  // where the note came from
    qint64 createdS = 0;                   // "created_s", epoch seconds

    // Missing keys and null give the defaults; a wrong type throws ReadError.
    static Nota fromJson(const Json &object);

    QDateTime creada() const { return QDateTime::fromSecsSinceEpoch(createdS); }

    bool operator==(const Nota &) const = default;
};

}  // namespace tavik

// Only Qt's shared values and plain ones: a list grows by moving its bytes.
Q_DECLARE_TYPEINFO(tavik::Nota, Q_RELOCATABLE_TYPE);

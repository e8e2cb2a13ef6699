#pragma once

// What the main window shows, decided from the services' state alone: a floating panel while
// one is wanted, else the first-run setup, the pairing screen, the permissions screen, the
// desktop shell or the connecting screen. Two choices with the same key are the same screen:
// the window keeps it as it is.

#include "app_export.h"
#include "models/device_status.h"
#include "services/panels/panel_controller.h"

#include <QString>

namespace tavik {

enum class RootKind { resultados, ordenar, confirmar, borrar, setup, pairing, permisos, shell, connecting };

struct TAVIK_APP_EXPORT RootInputs {
    PanelTipo tipo = PanelTipo::ninguno;
    QString robotId;
    bool faltaVinculo = false;    // pairing still needed for robotId
    bool mostrarPermisos = false;
    ConnState conn = ConnState::disconnected;
};

struct TAVIK_APP_EXPORT RootChoice {
    RootKind kind = RootKind::setup;
    // The screen's identity: the kind's name, and for pairing "vinc-" followed by the robot id.
    QString key;

    bool isPanel() const { return kind <= RootKind::borrar; }
    bool operator==(const RootChoice &) const = default;

    static RootChoice elegir(const RootInputs &in);
    static QString nombre(RootKind kind);
};

}  // namespace tavik

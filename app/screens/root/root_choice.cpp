/*
 * Turns the inputs into one choice by testing them in order of priority, the first match winning:
 * panel, missing robot id, missing pairing, permissions, connection. No state is kept, so equal
 * inputs give equal choices.
 */
#include "screens/root/root_choice.h"

namespace tavik {

QString RootChoice::nombre(RootKind kind)
{
    switch (kind) {
    case RootKind::resultados: return QStringLiteral("resultados");
    case RootKind::ordenar: return QStringLiteral("ordenar");
    case RootKind::confirmar: return QStringLiteral("confirmar");
    case RootKind::borrar: return QStringLiteral("borrar");
    case RootKind::setup: return QStringLiteral("setup");
    case RootKind::pairing: return QStringLiteral("pairing");
    case RootKind::permisos: return QStringLiteral("permisos");
    case RootKind::shell: return QStringLiteral("shell");
    case RootKind::connecting: return QStringLiteral("connecting");
    }
    // Only a value outside the enum gets here.
    return {};
}

RootChoice RootChoice::elegir(const RootInputs &in)
{
    const auto of = [](RootKind kind) { return RootChoice{kind, nombre(kind)}; };
    switch (in.tipo) {
    case PanelTipo::resultados: return of(RootKind::resultados);
    case PanelTipo::ordenar: return of(RootKind::ordenar);
    case PanelTipo::confirmar: return of(RootKind::confirmar);
    case PanelTipo::borrar: return of(RootKind::borrar);
    case PanelTipo::ninguno: break;
    }
    if (in.robotId.isEmpty())
        return of(RootKind::setup);
    // The id is known not to be empty by now. For robot "D9B4" the key is "vinc-D9B4", so another
    // robot gives a different choice although the kind stays the same.
    if (in.faltaVinculo)
        return RootChoice{RootKind::pairing, QStringLiteral("vinc-") + in.robotId};
    if (in.mostrarPermisos)
        return of(RootKind::permisos);
    if (in.conn == ConnState::connected)
        return of(RootKind::shell);
    return of(RootKind::connecting);
}

}  // namespace tavik

#pragma once

// The confirm panel: asks the owner before a folder that the robot named loosely (and that was
// found by search) is tidied. "Ahora no" closes it; "Ordenar" runs the tidy, and closes the
// panel when nothing was moved (when files moved the organiser has already switched to the
// tidied panel). It fills the 520 by 330 floating window. Escape closes it.

#include "app_export.h"
#include "app_context.h"
#include "screens/panels/organizar_comun.h"

#include <QWidget>

class QAbstractButton;

namespace tavik {

class GoldButton;
class StyledLabel;

class TAVIK_APP_EXPORT ConfirmarOrdenPanel : public organizar_comun::PanelFlotante {
    Q_OBJECT
public:
    explicit ConfirmarOrdenPanel(AppContext &context, QWidget *parent = nullptr);

    void ordenar();

    QString nombreMostrado() const;
    QString rutaMostrada() const;
    QAbstractButton *botonOrdenar() const;
    QAbstractButton *botonAhoraNo() const;

signals:
    // The organiser answered a press of "Ordenar".
    void ordenado(int movidos);

private:
    void refrescar();

    StyledLabel *m_nombre = nullptr;
    StyledLabel *m_ruta = nullptr;
    organizar_comun::BotonContorno *m_ahoraNo = nullptr;
    GoldButton *m_ordenar = nullptr;
};

}  // namespace tavik

#pragma once

// The body of the weather sheet: the city the robot reports the weather for.

#include "app_export.h"
#include "screens/store/sheet_body.h"

namespace tavik {

class AppContext;
class SheetButton;
class TavikTextField;

class TAVIK_APP_EXPORT ClimaModalContent : public SheetBody {
    Q_OBJECT
public:
    ClimaModalContent(AppContext &ctx, QWidget *parent = nullptr);
    TavikTextField *campo() const { return m_campo; }
    SheetButton *guardarButton() const { return m_guardar; }
    bool guardando() const { return m_guardando; }
    void guardar();

private:
    AppContext &m_ctx;
    TavikTextField *m_campo;
    SheetButton *m_guardar;
    bool m_guardando = false;
};

}  // namespace tavik

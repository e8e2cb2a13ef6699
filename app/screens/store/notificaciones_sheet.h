#pragma once

// The body of the phone-notifications sheet: the Bluetooth link's state and the choice of apps.
// It follows the controller, not the store view that opened it (the sheet may outlive the view).

#include "app_export.h"
#include "screens/store/sheet_body.h"

namespace tavik {

class AppContext;
class IntegracionesView;
class NotaCard;
class SheetButton;

class TAVIK_APP_EXPORT NotificacionesModalContent : public SheetBody {
    Q_OBJECT
public:
    NotificacionesModalContent(IntegracionesView &view, QWidget *parent = nullptr);
    NotaCard *nota() const { return m_nota; }
    SheetButton *elegirButton() const { return m_elegir; }

private:
    void mostrar();
    AppContext &m_ctx;
    NotaCard *m_nota;
    SheetButton *m_elegir;
};

}  // namespace tavik

#pragma once

// The body of the finance sheet: what to say to the robot, this month's sums, "Abrir Finanzas".

#include "app_export.h"
#include "screens/store/sheet_body.h"

#include <QString>

namespace tavik {

class AppContext;
class IntegracionesView;
class SheetButton;
class StyledLabel;

class TAVIK_APP_EXPORT FinanzasModalContent : public SheetBody {
    Q_OBJECT
public:
    explicit FinanzasModalContent(IntegracionesView &view, QWidget *parent = nullptr);
    QString esteMes() const;  // empty while there is no summary
    SheetButton *abrirButton() const { return m_abrir; }

private:
    void mostrar();
    AppContext &m_ctx;
    StyledLabel *m_mes;
    SheetButton *m_abrir;
};

}  // namespace tavik

#pragma once

// The body of the workspace sheet: the folder, how many files it holds, and the Finder buttons.

#include "app_export.h"
#include "screens/store/sheet_body.h"

#include <QString>

namespace tavik {

class AppContext;
class SheetButton;
class StyledLabel;

class TAVIK_APP_EXPORT WorkspaceModalContent : public SheetBody {
    Q_OBJECT
public:
    WorkspaceModalContent(AppContext &ctx, QWidget *parent = nullptr);
    SheetButton *abrirButton() const { return m_abrir; }
    SheetButton *anclarButton() const { return m_anclar; }
    QString rutaTexto() const;
    QString conteoTexto() const;

private:
    void mostrar();
    AppContext &m_ctx;
    StyledLabel *m_ruta = nullptr;
    StyledLabel *m_conteo = nullptr;
    SheetButton *m_abrir = nullptr;
    SheetButton *m_anclar = nullptr;
};

}  // namespace tavik

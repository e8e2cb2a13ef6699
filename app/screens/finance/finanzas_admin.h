#pragma once

// The finance administration page: the configuration that the finance screen has just read,
// edited on one scrolling page with the setup wizard's four views (salary, caps, own categories,
// caps per category) and what has been spent this month, today and per category; "Guardar"
// saves everything at once. The back arrow (or Esc) leaves without saving: cerrado(false).
// A successful save answers cerrado(true); a failed one shows "No se pudo guardar." and keeps
// every entry.

#include "app_export.h"
#include "models/finanzas.h"
#include "screens/finance/finanzas_wizard.h"

#include <QWidget>

namespace tavik {

class AppContext;
class GoldButton;
class PageHeader;

class TAVIK_APP_EXPORT FinanzasAdmin : public QWidget {
    Q_OBJECT
public:
    FinanzasAdmin(AppContext &context, const FinConfig &config, QWidget *parent = nullptr);

    const FinConfig &config() const { return m_config; }
    const FinBorrador &borrador() const { return m_b; }
    bool guardando() const { return m_guardando; }
    PageHeader *header() const { return m_header; }
    GoldButton *botonGuardar() const { return m_guardar; }
    fin_edit::SueldoVista *sueldo() const { return m_sueldo; }
    fin_edit::TopeMesVista *topeMes() const { return m_topeMes; }
    fin_edit::CategoriasVista *categorias() const { return m_categorias; }
    fin_edit::TopesCategoriaVista *topes() const { return m_topes; }

    void guardar();
    void volver();

Q_SIGNALS:
    // Once: true after a successful save, false when the owner went back.
    void cerrado(bool guardado);

private:
    AppContext &m_context;
    FinConfig m_config;
    FinBorrador m_b;
    bool m_guardando = false;
    bool m_cerrado = false;
    PageHeader *m_header;
    fin_edit::SueldoVista *m_sueldo;
    fin_edit::TopeMesVista *m_topeMes;
    fin_edit::CategoriasVista *m_categorias;
    fin_edit::TopesCategoriaVista *m_topes;
    GoldButton *m_guardar;
};

}  // namespace tavik

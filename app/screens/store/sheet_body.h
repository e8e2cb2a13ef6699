#pragma once

// The base of the store's sheet bodies.

#include "app_export.h"

#include <QWidget>

class QVBoxLayout;

namespace tavik {

class StyledLabel;

// Base of the bodies: knows whether its sheet is still open.
class TAVIK_APP_EXPORT SheetBody : public QWidget {
    Q_OBJECT
public:
    explicit SheetBody(QWidget *parent = nullptr);
    bool abierta() const { return m_abierta; }
    // Closes the sheet that holds the body.
    void cerrarSheet();
    // Called once, when the sheet closes.
    virtual void alCerrar() {}

protected:
    void showEvent(QShowEvent *event) override;
    QVBoxLayout *columna() const { return m_col; }
    StyledLabel *descripcion(const QString &text);

private:
    bool m_abierta = true;
    bool m_watching = false;
    QVBoxLayout *m_col;
};

}  // namespace tavik

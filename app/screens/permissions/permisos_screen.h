#pragma once

// The full-window screen that asks once for the four permissions the robot's PC orders need.
// It keeps no state of its own: every notification of the permissions service updates the rows
// and the buttons.

#include "app_export.h"
#include "app_context.h"

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace tavik {

class GoldButton;
class IconView;
class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT PermisosScreen : public QWidget {
    Q_OBJECT
public:
    explicit PermisosScreen(AppContext &context, QWidget *parent = nullptr);

    // For tests and the gallery: row i's icon, icon colour, title and text.
    int filas() const { return int(m_filas.size()); }
    QString iconoFila(int i) const;
    QColor colorFila(int i) const;
    QString tituloFila(int i) const;
    QString textoFila(int i) const;
    GoldButton *botonDarPermisos() const { return m_dar; }
    TextButton *botonAjustes() const { return m_ajustes; }
    TextButton *botonContinuar() const { return m_continuar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Fila {
        IconView *icono;
        StyledLabel *titulo;
        StyledLabel *texto;
    };
    void refrescar();

    AppContext &m_context;
    QList<Fila> m_filas;
    GoldButton *m_dar = nullptr;
    TextButton *m_ajustes = nullptr;
    TextButton *m_continuar = nullptr;
};

}  // namespace tavik

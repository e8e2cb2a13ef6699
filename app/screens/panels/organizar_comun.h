#pragma once

// Pieces shared by the floating panels (results, tidy-up, confirm, delete choice): the frame
// with the page behind the panel's card, the panel's head, its scrolling list of rows, and the
// outlined button beside a GoldButton.

#include "app_export.h"

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <QWidget>

class QColor;
class QFont;
class QPainter;
class QVBoxLayout;

namespace tavik {
class AppContext;
struct TextStyle;
class IconButton;
class StyledLabel;
}  // namespace tavik

namespace tavik::organizar_comun {

// What the head of a panel holds; the parts it was not asked for are null.
struct Cabecera {
    StyledLabel *titulo = nullptr;
    StyledLabel *subtitulo = nullptr;
    IconButton *cerrar = nullptr;
};

// The frame of a floating panel: the page colour behind everything, one TavikCard 12 from the
// window's edges with 18 across and 16 down inside, and Escape closing the panel. The panel
// fills the card's column.
class TAVIK_APP_EXPORT PanelFlotante : public QWidget {
    Q_OBJECT
public:
    PanelFlotante(AppContext &context, const QString &nombre, QWidget *parent);

protected:
    // The card's column, 12 between its parts.
    QVBoxLayout *cuerpo() const { return m_cuerpo; }
    // Adds the head to the column: the gold soft icon `icono`, the title (empty for now) over
    // a muted second line when `conSubtitulo`, and the close cross at the right when `conCerrar`.
    Cabecera ponerCabecera(const QString &icono, bool conSubtitulo, bool conCerrar);
    // Adds a list that scrolls on the card itself, taking the column's free height; its rows go
    // into the returned column (2 apart, held at the top).
    QVBoxLayout *ponerLista();
    // Closes the panel through the panel controller (Escape and the close cross).
    void cerrarPanel();

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    AppContext &m_context;

private:
    QVBoxLayout *m_cuerpo;
};

// The outlined secondary action: the GoldButton's height, a gold border, gold glyph and label.
class TAVIK_APP_EXPORT BotonContorno : public QAbstractButton {
    Q_OBJECT
public:
    BotonContorno(const QString &label, const QString &icon, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
};

// For the panels' painted rows: the line box of a text style as the theme's labels lay it out,
// and one line of text centred in its line box `caja`, cut with an ellipsis, as those labels
// draw it (answers the width drawn).
TAVIK_APP_EXPORT qreal cajaDeLinea(const TextStyle &style);
TAVIK_APP_EXPORT qreal dibujarLinea(QPainter &p, const QRectF &caja, const QFont &font, const QColor &color,
                                    const QString &texto);

}  // namespace tavik::organizar_comun

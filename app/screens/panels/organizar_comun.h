#pragma once

// Pieces shared by the floating panels (results, tidy-up, confirm, delete choice): the frame
// with the page behind the panel's card, the panel's head, its scrolling list of rows, and the
// outlined button beside a GoldButton.

#include "app_export.h"

#include <QAbstractButton>
#include <QFont>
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

// A painted row's two lines, a title over a smaller line 2 apart, measured once per list. Each
// line's box is as tall as its rounded-up line box, and its line sits centred in that box.
class TAVIK_APP_EXPORT DosLineas {
public:
    DosLineas();
    // The height of the lines' block: the title alone, or both lines.
    int alto(bool conSegunda) const;
    // For a block whose top is `arriba`: the title's box, the title's line, the second line.
    QRectF cajaTitulo(qreal x, int arriba, qreal ancho) const;
    QRectF lineaTitulo(qreal x, int arriba, qreal ancho) const;
    QRectF lineaSegunda(qreal x, int arriba, qreal ancho) const;

    const QFont fuenteTitulo;
    const QFont fuenteSegunda;

private:
    static constexpr int kEntre = 2;
    const qreal m_lineaTitulo;
    const qreal m_lineaSegunda;
    const int m_altoTitulo;
    const int m_altoSegunda;
};

}  // namespace tavik::organizar_comun

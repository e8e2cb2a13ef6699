#pragma once

// The tracks of the Multimedia view, one card under the other, 8 apart and 8 over the list's end,
// inside the page's scroll area. Only the rows in sight (and a screen's worth above and below) exist as widgets; the rest
// are room of the right height, so a library of thousands of songs builds and scrolls in time
// that depends on the rows in sight. The row widgets come from the view (`fabrica`), so a row
// looks and works as a card of the page.
//
// A new list keeps the row of every track whose content is the same (focus, a press in progress
// and the scroll position stay); equal lists change nothing. The row that holds the keyboard
// focus stays while it is out of sight. Rows in sight follow each other in the keyboard order,
// and scrolling to the focused row brings the next one into being, so Tab walks every track.

#include "app_export.h"
#include "services/music/musica_sd_service.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace tavik {

class TAVIK_APP_EXPORT ListaPistas : public QWidget {
    Q_OBJECT
public:
    using Fabrica = std::function<QWidget *(const PistaSd &pista, QWidget *parent)>;

    // `scroll` is the page's scroll area that holds the list (its viewport says what is in sight).
    ListaPistas(QScrollArea *scroll, Fabrica fabrica, QWidget *parent = nullptr);

    // Shows `pistas` in this order.
    void mostrar(const QList<PistaSd> &pistas);
    const QList<PistaSd> &pistas() const { return m_pistas; }
    // The row that had the focus went with its track; the index of the row that takes its place
    // (-1 when none), until the next mostrar.
    int focoPerdidoEn() const { return m_focoPerdidoEn; }
    // The row widget of track `i` (made now if it is not in sight).
    QWidget *fila(int i);
    // The row widgets that exist, in list order.
    QList<QWidget *> filasVivas() const;
    // Where row `i` sits in the list.
    QRect rectDeFila(int i) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Viva {
        PistaSd pista;
        QPointer<QWidget> card;
    };
    // The heights of a row with and without the folder line.
    void medir();
    void recolocar();
    // Makes the rows in sight, drops those far from it, and sets their places and keyboard order.
    void actualizar();
    QWidget *crear(int i);
    void soltar(QWidget *card);

    QScrollArea *m_scroll;
    Fabrica m_fabrica;
    QList<PistaSd> m_pistas;
    QHash<quint64, int> m_indice;  // track identity -> row
    std::vector<int> m_y;          // top of each row; the last entry is the list's height
    QHash<quint64, Viva> m_vivas;  // the rows that exist, by track identity
    int m_altoConCarpeta = -1;
    int m_altoSinCarpeta = -1;
    int m_focoPerdidoEn = -1;
    bool m_actualizando = false;
};

}  // namespace tavik

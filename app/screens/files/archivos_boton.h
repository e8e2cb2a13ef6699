#pragma once

// The Files screen's buttons: a rounded pill 38 high with an icon (a spinner while busy) and a
// label. A compact one shows its icon only, in a 38 x 38 circle, and its label as the tooltip;
// the header's pills go compact when the screen is too narrow for their labels.

#include "screens/files/archivos_view.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>

namespace tavik {

class Spinner;

class ArchivosView::Boton : public QAbstractButton {
public:
    Boton(const QString &icon, const QString &label, QWidget *parent, bool dorado = false);
    void setBusy(bool b);
    bool busy() const { return m_busy; }
    void setChevron(bool c) { m_chevron = c; }
    void setCompacto(bool c);
    bool compacto() const { return m_compacto; }
    // The width with the label shown, whether compact or not.
    int anchoCompleto() const;
    QSize sizeHint() const override;
    // The compact size: a layout that may shrink the pill gives it at least its icon.
    QSize minimumSizeHint() const override;

protected:
    QFont fuente() const;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString m_icon;
    bool m_dorado;
    bool m_busy = false;
    bool m_chevron = false;
    bool m_compacto = false;
    Spinner *m_spinner;
};

}  // namespace tavik

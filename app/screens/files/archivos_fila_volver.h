/*
 * Declares a button whose hover state is animated by its own timer, with painting and keyboard
 * activation overridden.
 */
#pragma once

// The Files table's row that goes up one folder.

#include "screens/files/archivos_view.h"

#include <QAbstractButton>
#include <QString>
#include <QTimer>

namespace tavik {

class ArchivosView::FilaVolver : public QAbstractButton {
public:
    explicit FilaVolver(QWidget *parent);
    void setEtiqueta(const QString &t);
    QSize sizeHint() const override { return QSize(200, 46); }

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    bool m_encima = false;
    // Current strength of the tint, from 0 to 1; it trails m_encima while m_tick runs.
    qreal m_nivel = 0;
    QTimer m_tick;
};

}  // namespace tavik

#pragma once

// The Files screen's buttons: a rounded pill 38 high with an icon (a spinner while busy) and a
// label.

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
    QSize sizeHint() const override;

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
    Spinner *m_spinner;
};

}  // namespace tavik

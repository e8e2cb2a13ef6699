#pragma once

#include "app_export.h"

#include <QAbstractButton>

namespace tavik::rem_edit {

// A round weekday button (36): gold with a dark letter when chosen, else a faint ring and a
// grey letter.
class TAVIK_APP_EXPORT DiaDot : public QAbstractButton {
    Q_OBJECT
public:
    DiaDot(int dia, QWidget *parent = nullptr);
    int dia() const { return m_dia; }
    QSize sizeHint() const override { return QSize(36, 36); }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_dia;
};

}  // namespace tavik::rem_edit

#pragma once

// One figure of the planner's side column: a round tinted icon, the count in large heavy type
// and the label in grey, in a planner box 128 px high.

#include "app_export.h"

#include <QRgb>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT PlannerStat : public QWidget {
    Q_OBJECT
public:
    PlannerStat(const QString &icono, QRgb color, const QString &etiqueta, QWidget *parent = nullptr);
    void setCuenta(int cuenta);
    int cuenta() const { return _cuenta; }
    const QString &etiqueta() const { return _etiqueta; }
    QSize sizeHint() const override { return QSize(120, 128); }
    QSize minimumSizeHint() const override { return QSize(60, 128); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icono;
    QRgb _color;
    QString _etiqueta;
    int _cuenta = 0;
};

}  // namespace tavik

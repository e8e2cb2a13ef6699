#pragma once

// The help box on where to find the robot's id: "¿Dónde encuentro el ID?" and four short steps,
// on a rounded box (radius 14, black at 12 %). Shown by the first-run screen and the settings.

#include "app_export.h"

#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT DondeEstaId : public QWidget
{
    Q_OBJECT

public:
    explicit DondeEstaId(QWidget *parent = nullptr);

    static QString titulo();
    static QStringList pasos();

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace tavik

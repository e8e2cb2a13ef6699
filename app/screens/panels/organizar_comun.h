#pragma once

// Pieces shared by the tidy-up and delete-choice panels: the outlined button beside a
// GoldButton, and the page behind a panel's card.

#include "app_export.h"

#include <QAbstractButton>
#include <QString>

namespace tavik::organizar_comun {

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

}  // namespace tavik::organizar_comun

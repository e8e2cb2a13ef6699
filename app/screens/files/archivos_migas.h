#pragma once

// One crumb of the Files screen's trail: gold and underlined when it can be tapped; plain light
// grey when current.

#include <QAbstractButton>
#include <QFont>
#include <QString>

namespace tavik {

class MigaBoton : public QAbstractButton {
public:
    MigaBoton(const QString &label, bool actual, QWidget *parent);
    QFont fuente() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_actual;
};

}  // namespace tavik

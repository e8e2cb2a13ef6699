#pragma once

#include "app_export.h"

#include <QAbstractButton>
#include <QString>

namespace tavik::rem_edit {

// A pick row: a glyph and a text in a thin frame; a click opens its picker.
class TAVIK_APP_EXPORT PickRow : public QAbstractButton {
    Q_OBJECT
public:
    PickRow(const QString &nombre, const QString &icono, QWidget *parent = nullptr);
    QString texto() const { return text(); }
    void setTexto(const QString &texto);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_nombre;
    QString m_icono;
};

}  // namespace tavik::rem_edit

#pragma once

// A flat text action in the accent colour (gold unless told otherwise), with a faint hover
// background.

#include "app_export.h"

#include <QAbstractButton>
#include <QColor>

namespace tavik {

class TAVIK_APP_EXPORT TextButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TextButton(const QString &label = {}, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);
    QColor effectiveColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_label;
    QString m_icon;
    QColor m_color;
};

}  // namespace tavik

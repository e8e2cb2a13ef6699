#pragma once

// A round tinted icon: a circle of `diameter` filled with the colour at 12 %, a 1-unit border
// at 18 %, and the glyph in the colour at its centre. Common pairs: 44/22, 54/26, 40/20.

#include "app_export.h"
#include "theme/material_icon.h"

#include <QColor>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT SoftIcon : public QWidget
{
    Q_OBJECT

public:
    explicit SoftIcon(const QString &icon = {}, const QColor &color = {}, int diameter = 44,
                      int iconSize = 22, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int diameter() const { return m_diameter; }
    int iconSize() const { return m_iconSize; }
    void setSizes(int diameter, int iconSize);
    IconStyle iconStyle() const { return m_style; }
    void setIconStyle(IconStyle style);

    QColor fillColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    int m_diameter;
    int m_iconSize;
    IconStyle m_style = IconStyle::Rounded;
};

}  // namespace tavik

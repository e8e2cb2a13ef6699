/*
 * Declares a small widget that holds what to paint and nothing of the painted result, so
 * paintEvent() works from the current members each time.
 */
#pragma once

// One Material Symbols glyph, by name, in a colour and a size.

#include "app_export.h"
#include "theme/material_icon.h"

#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT IconView : public QWidget
{
    Q_OBJECT

public:
    // The default `color` is invalid on purpose: it stands for the theme's secondary text colour.
    explicit IconView(const QString &name = {}, int size = 24, const QColor &color = {},
                      QWidget *parent = nullptr);

    QString iconName() const { return m_name; }
    void setIconName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int iconSize() const { return m_size; }
    void setIconSize(int size);
    IconStyle iconStyle() const { return m_style; }
    void setIconStyle(IconStyle style);

    // The same square that setFixedSize() gets, so the hint and the real size agree.
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
    IconStyle m_style = IconStyle::Rounded;
};

}  // namespace tavik

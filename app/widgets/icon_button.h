#pragma once

// A round, borderless button that shows one glyph (close, back, edit ...). Hover and press
// show a faint white disc; disabled it draws the glyph muted.

#include "app_export.h"
#include "theme/material_icon.h"

#include <QAbstractButton>
#include <QColor>

namespace tavik {

class TAVIK_APP_EXPORT IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit IconButton(const QString &icon = {}, QWidget *parent = nullptr);
    IconButton(const QString &icon, const QColor &color, int diameter = 40, int iconSize = 22,
               QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int diameter() const { return m_diameter; }
    int iconSize() const { return m_iconSize; }
    IconStyle iconStyle() const { return m_style; }
    void setIconStyle(IconStyle style);
    // The colour the glyph is drawn in now (muted when disabled).
    QColor effectiveColor() const;

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    int m_diameter;
    int m_iconSize;
    IconStyle m_style = IconStyle::Rounded;
};

}  // namespace tavik

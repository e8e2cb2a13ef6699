#pragma once

// A hairline across the available width, centred in a box of the given height.

#include "app_export.h"

#include <QColor>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(int height = 16, QWidget *parent = nullptr);

    int boxHeight() const { return m_height; }
    void setBoxHeight(int height);
    qreal thickness() const { return m_thickness; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override { return QSize(16, m_height); }
    QSize minimumSizeHint() const override { return QSize(0, m_height); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_height;
    qreal m_thickness;
    QColor m_color;
};

}  // namespace tavik

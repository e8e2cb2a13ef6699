#pragma once

// A small filled circle in one colour, as status lines and list rows use to mark a state.

#include "app_export.h"

#include <QColor>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT Dot : public QWidget
{
    Q_OBJECT

public:
    explicit Dot(const QColor &color = {}, int diameter = 8, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

}  // namespace tavik

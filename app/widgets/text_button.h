#pragma once

// A flat text action in the accent colour (gold unless told otherwise), with a faint hover
// background.

#include "app_export.h"
#include "widgets/label_button.h"

#include <QColor>

namespace tavik {

class TAVIK_APP_EXPORT TextButton : public LabelButton
{
    Q_OBJECT

public:
    explicit TextButton(const QString &label = {}, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor effectiveColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

}  // namespace tavik

#pragma once

// A small fully rounded badge tinted with its colour: fill at 14 %, a 1-unit border at 25 %,
// an optional 12-unit icon and the text (11, weight 700) in the colour.

#include "app_export.h"

#include <QColor>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT Pill : public QWidget
{
    Q_OBJECT

public:
    explicit Pill(const QString &text = {}, const QColor &color = {}, const QString &icon = {},
                  QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);

    QColor fillColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The badge without a widget, for painted lists: its natural size in `font`, and the badge
    // painted over `rect` exactly as the widget paints itself.
    static QSize naturalSize(const QFont &font, const QString &text, const QString &icon = {});
    static void paint(QPainter &painter, const QRect &rect, const QFont &font, const QString &text, const QColor &color,
                      const QString &icon = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    QString m_icon;
};

}  // namespace tavik

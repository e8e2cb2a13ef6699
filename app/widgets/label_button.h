#pragma once

// What the app's flat glyph-and-label buttons (Chip, TextButton) share: hover tracking, the
// pointing cursor, keyboard focus and Return/Enter clicks, a fixed height, the label as the
// accessible name, and the line of an optional glyph and the label (icon_label.h) with the
// size it asks for. Each kind paints its own background and chooses the colours.

#include "app_export.h"
#include "widgets/icon_label.h"

#include <QAbstractButton>

namespace tavik {

class TAVIK_APP_EXPORT LabelButton : public QAbstractButton
{
    Q_OBJECT

public:
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);

    QSize sizeHint() const override;

protected:
    LabelButton(const QString &label, const QFont &font, int height, const IconLabelMetrics &metrics,
                QWidget *parent);

    void keyPressEvent(QKeyEvent *event) override;

    // True while the enabled button is pressed, hovered or focused: it shows its highlight.
    bool isHighlighted() const;
    // Paints the glyph and the label across the button in `color`.
    void paintLabel(QPainter &painter, const QColor &color) const;

private:
    QString m_label;
    QString m_icon;
    int m_height;
    IconLabelMetrics m_metrics;
};

}  // namespace tavik

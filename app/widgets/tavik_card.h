#pragma once

// The rounded dark card: corners of 20, a fill (the card fill unless another is given), a thin
// gold-tinted border and the card shadow, holding its content inside `padding`.
//
// Optional: a tap action (the card then reacts to hover, clicks and Return/Space) and a
// highlight border colour that replaces the normal border.

#include "app_export.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tavik {

class BoxShadowLayer;

class TAVIK_APP_EXPORT TavikCard : public QWidget
{
    Q_OBJECT

public:
    // The card takes `child` (may be null: add content to body() instead).
    explicit TavikCard(QWidget *child = nullptr, const QMargins &padding = QMargins(16, 16, 16, 16),
              const std::optional<QColor> &color = std::nullopt, QWidget *parent = nullptr);
    ~TavikCard() override;

    // The content: one child, or any number of widgets added to body().
    QWidget *child() const { return m_child; }
    void setChild(QWidget *child);  // deletes the previous child
    QVBoxLayout *body() const { return m_body; }

    QMargins padding() const;
    void setPadding(const QMargins &padding);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const std::optional<QColor> &color);  // nullopt: the card fill

    std::optional<QColor> highlightColor() const { return m_highlight; }
    void setHighlightColor(const std::optional<QColor> &color);
    // The border drawn now: the highlight colour when set, else the card border.
    QColor borderColor() const;
    qreal borderWidth() const;

    bool hasTapAction() const { return bool(m_onTap); }
    void setOnTap(std::function<void()> onTap);

    bool hasShadow() const;
    void setShadowEnabled(bool enabled);
    BoxShadowLayer *shadowLayer() const;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void tap();

    QVBoxLayout *m_body;
    QWidget *m_child = nullptr;
    QColor m_fill;
    std::optional<QColor> m_highlight;
    std::function<void()> m_onTap;
    QPointer<BoxShadowLayer> m_shadow;
    bool m_pressed = false;
    bool m_hover = false;
};

}  // namespace tavik

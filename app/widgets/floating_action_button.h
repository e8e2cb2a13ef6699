#pragma once

// The floating action button: a gold button that floats over a page, round (56 across, one
// glyph) or extended (48 high, a glyph and a label), with a soft shadow. Anchored, it keeps
// itself at the bottom-right corner of its parent, above the parent's other children.
//
//   auto *fab = new FloatingActionButton(QStringLiteral("add"), QString(), page);
//   fab->setAccessibleName(QStringLiteral("Nueva idea"));   // a round button needs a name
//   fab->setOnTap([this] { ... });
//   fab->setAnchored(true);

#include "app_export.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace tavik {

class BoxShadowLayer;

class TAVIK_APP_EXPORT FloatingActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kRoundSize = 56;
    static constexpr int kExtendedHeight = 48;

    explicit FloatingActionButton(const QString &icon = {}, const QString &label = {}, QWidget *parent = nullptr);
    ~FloatingActionButton() override;

    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);
    // Empty: the round form.
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool isExtended() const { return !m_label.isEmpty(); }

    void setOnTap(std::function<void()> onTap);
    bool hasAction() const { return bool(m_onTap); }

    // Keeps the button `margin` from the parent's bottom and right edges.
    void setAnchored(bool anchored, int margin = 24);
    bool isAnchored() const { return m_anchored; }

    QColor fillColor() const;
    QColor contentColor() const;

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    QString m_icon;
    QString m_label;
    std::function<void()> m_onTap;
    bool m_anchored = false;
    int m_margin = 24;
    QPointer<BoxShadowLayer> m_shadow;
};

}  // namespace tavik

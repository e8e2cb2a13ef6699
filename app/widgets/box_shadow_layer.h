#pragma once

// The soft shadows of a rounded widget (a card, a button), painted by a sibling that sits right
// under it: same parent, one step lower in the stacking order, the widget's geometry grown by
// the shadows' reach (within the parent, which clips there anyway). It follows the widget's
// parent, geometry, stacking and visibility, takes no input, and paints the cached nine-patch
// of each shadow (theme/box_shadow.h).
//
// Unlike a graphics effect, it renders nothing off screen and never nests: a shadowed widget
// inside another one, or inside a fading screen, paints straight into the window.
//
//   m_shadow = new BoxShadowLayer(this, kCardShadow, ThemeMetrics::cardRadius);
//   ...
//   TavikCard::~TavikCard() { delete m_shadow; }   // the layer lives beside the card, not in it

#include "app_export.h"
#include "theme/box_shadow.h"

#include <QPointer>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT BoxShadowLayer : public QWidget
{
    Q_OBJECT

public:
    BoxShadowLayer(QWidget *owner, QList<BoxShadow> shadows, qreal radius);

    QWidget *owner() const { return m_owner; }
    QList<BoxShadow> shadows() const { return m_shadows; }
    void setShadows(QList<BoxShadow> shadows);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    // Off: nothing is painted and the layer stays hidden.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void place();
    void syncVisibility();

    QPointer<QWidget> m_owner;
    QList<BoxShadow> m_shadows;
    qreal m_radius;
    QMargins m_reach;
    bool m_shown = true;
};

}  // namespace tavik

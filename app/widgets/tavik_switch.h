#pragma once

// The on/off switch in the platform's shape: a rounded track with a round thumb that slides
// across. On: gold track, dark thumb; off: grey track, lavender-grey thumb. Space, Return and
// clicks toggle it; toggled(bool) reports every change.

#include "app_export.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tavik {

class TAVIK_APP_EXPORT TavikSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TavikSwitch(bool on = false, QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    // Sets the state; the thumb slides when the switch is visible.
    void setOn(bool on);

    QColor trackColor() const;
    QColor thumbColor() const;
    // Where the thumb is drawn now: 0 at the left (off) to 1 at the right (on).
    qreal thumbPosition() const { return m_position; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animateTo(bool on);

    qreal m_position;
    QVariantAnimation m_anim;
};

}  // namespace tavik

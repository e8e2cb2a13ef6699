/*
 * Draws a two-state button whose thumb slides between its ends. The checked state of
 * QAbstractButton is the truth, and m_position is what is painted, from 0 to 1, following that
 * state through m_anim. Changes from code arrive in checkStateSet() and those from clicks or keys
 * in nextCheckState(); both lead to animateTo(), so the two values cannot drift apart for long.
 */
#include "widgets/tavik_switch.h"

#include "theme/tavik_theme.h"
#include "widgets/enter_clicks.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavik {

TavikSwitch::TavikSwitch(bool on, QWidget *parent) : QAbstractButton(parent), m_position(on ? 1 : 0)
{
    // This has to precede setChecked(), which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(on);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(ThemeMetrics::switchWidth, ThemeMetrics::switchHeight);
    m_anim.setDuration(160);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
}

void TavikSwitch::setOn(bool on)
{
    setChecked(on);
}

// The colour for the current state at rest; during the slide paintEvent() draws a blend instead.
QColor TavikSwitch::trackColor() const
{
    return tavik::color(isOn() ? ColorRole::Gold : ColorRole::DisabledFill);
}

QColor TavikSwitch::thumbColor() const
{
    return tavik::color(isOn() ? ColorRole::InkOnGold : ColorRole::SwitchThumbOff);
}

QSize TavikSwitch::sizeHint() const
{
    return QSize(ThemeMetrics::switchWidth, ThemeMetrics::switchHeight);
}

void TavikSwitch::checkStateSet()
{
    // setChecked() from code.
    animateTo(isChecked());
}

void TavikSwitch::nextCheckState()
{
    // Clicks and keys (QAbstractButton skips checkStateSet() for those).
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void TavikSwitch::animateTo(bool on)
{
    const qreal target = on ? 1 : 0;
    m_anim.stop();
    // Nobody would see the slide of a hidden switch, so the thumb jumps and is in place when the
    // switch is first shown.
    if (!isVisible()) {
        m_position = target;
        update();
        return;
    }
    // Starting from the drawn position lets a change of mind turn the thumb round where it is:
    // switched off at 0.6, it runs from 0.6 to 0 without a jump.
    m_anim.setStartValue(m_position);
    m_anim.setEndValue(target);
    m_anim.start();
}

void TavikSwitch::keyPressEvent(QKeyEvent *event)
{
    // The base class handles the keys that are not taken here, among them Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void TavikSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QRectF track(0, 0, width(), height());
    const qreal r = track.height() / 2;
    // Track colour blends while the thumb travels.
    const QColor off = tavik::color(ColorRole::DisabledFill);
    const QColor on = tavik::color(ColorRole::Gold);
    // Blends each channel, alpha included: t = 0 gives a, t = 1 gives b.
    auto mix = [](const QColor &a, const QColor &b, qreal t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    p.setPen(Qt::NoPen);
    p.setBrush(mix(off, on, m_position));
    p.drawRoundedRect(track, r, r);
    if (hasFocus()) {
        p.setPen(QPen(tavik::color(ColorRole::TextPrimary, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        // The path is 1 pixel inside the track and the pen is 2 wide, so the ring ends at the
        // track's edge.
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);
    }

    const qreal inset = 2;
    const qreal d = track.height() - 2 * inset;
    // On a track of 52 by 32 the thumb measures 28 and has 52 - 28 - 4 = 20 to travel, so x runs
    // from 2 to 22.
    const qreal x = inset + (track.width() - d - 2 * inset) * m_position;
    p.setPen(Qt::NoPen);
    p.setBrush(mix(tavik::color(ColorRole::SwitchThumbOff), tavik::color(ColorRole::InkOnGold), m_position));
    p.drawEllipse(QRectF(x, inset, d, d));
}

}  // namespace tavik

#pragma once

// The primary action: a 56-unit gold gradient button with an optional leading icon.
//
// Enabled when it has a tap action and is not busy. Without an action it is a disabled widget
// (so assistive technology reports it unavailable) with the grey look, whatever setEnabled asked;
// the owner's own setEnabled(false) holds across later actions. While busy it looks disabled,
// shows a spinner instead of icon and label, and ignores clicks and keys.

#include "app_export.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace tavik {

class BoxShadowLayer;
class Spinner;

class TAVIK_APP_EXPORT GoldButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit GoldButton(const QString &label = {}, QWidget *parent = nullptr);
    GoldButton(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
    ~GoldButton() override;

    QString label() const { return m_label; }
    void setLabel(const QString &label);

    bool hasAction() const { return bool(m_onTap); }
    void setOnTap(std::function<void()> onTap);
    void clearOnTap() { setOnTap({}); }

    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    QString iconName() const { return m_icon; }
    void setIconName(const QString &name);

    // True when a click runs the action: an action, not busy, and the widget enabled.
    bool isActive() const;

    // The look of the current state, for screens and tests.
    QList<QColor> fillColors() const;  // gradient stops top to bottom, or the one flat fill
    QColor borderColor() const;
    QColor contentColor() const;       // icon and label
    bool hasGlow() const;
    bool spinnerVisible() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Emitted after the action ran.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onClicked();
    void refresh();
    void applyEnabled();

    QString m_label;
    QString m_icon;
    std::function<void()> m_onTap;
    bool m_busy = false;
    bool m_ownerEnabled = true;  // what setEnabled last asked for, apart from the action
    bool m_applying = false;     // the button itself is changing its enabled state
    Spinner *m_spinner;
    QPointer<BoxShadowLayer> m_glow;
};

}  // namespace tavik

#pragma once

// One row of the shell's section list: the section's glyph and label, a gold background at
// 16 % with a gold glyph and a white semi-bold label while selected, a dim glyph and a label in
// white at 72 % otherwise; an optional gold dot at the right end. A checkable button: Space or
// Return selects it, and assistive technology reads its label and checked state.

#include "app_export.h"
#include "theme/material_icon.h"

#include <QAbstractButton>

namespace tavik {

class TAVIK_APP_EXPORT ShellNavItem : public QAbstractButton
{
    Q_OBJECT

public:
    // Low enough that the nine rows, under the figure and the status, fit the window's first size.
    static constexpr int kHeight = 34;

    ShellNavItem(const QString &icon, IconStyle iconStyle, const QString &label, bool dot, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool hasDot() const { return m_dot; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    QColor iconColor() const;
    QColor labelColor() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;

private:
    QString m_icon;
    IconStyle m_iconStyle;
    QString m_label;
    bool m_dot;
};

}  // namespace tavik

#pragma once

// The full-width button of the store's sheets.

#include "app_export.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"

#include <QAbstractButton>
#include <QString>
#include <QTimer>

namespace tavik {

class OnScreenWatch;

// A full-width button with an icon and a label: gold fill, outlined (in a colour) or dark.
class TAVIK_APP_EXPORT SheetButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Estilo { Oro, Contorno, Oscuro };
    SheetButton(const QString &icon, const QString &label, Estilo estilo, ColorRole color = ColorRole::Gold,
                QWidget *parent = nullptr);
    QString label() const { return text(); }
    void setLabel(const QString &label);
    void setIcon(const QString &icon);
    void setIconStyle(IconStyle style);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    // The busy mark turns (busy and on screen).
    bool spinning() const { return m_spin.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
    IconStyle m_iconStyle = IconStyle::Rounded;
    Estilo m_estilo;
    ColorRole m_color;
    bool m_busy = false;
    QTimer m_spin;
    OnScreenWatch *m_onScreen;
    int m_angle = 0;
};

}  // namespace tavik

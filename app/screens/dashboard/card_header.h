#pragma once

// The head of a dashboard or mail card: a round tinted icon (44 with a 22 glyph) in the
// header's colour, the title (Poppins bold 17, white) over the subtitle (12.5, dim white), and
// an optional trailing control at the right end.

#include "app_export.h"

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace tavik {

class SoftIcon;
class StyledLabel;

class TAVIK_APP_EXPORT CardHeader : public QWidget
{
    Q_OBJECT

public:
    CardHeader(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
               QWidget *trailing = nullptr, QWidget *parent = nullptr);

    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *subtitleLabel() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);
    QWidget *trailing() const { return m_trailing; }
    // Adds a control at the right end (before the current trailing one, if any).
    void addTrailing(QWidget *widget);

private:
    QHBoxLayout *m_row;
    SoftIcon *m_icon;
    StyledLabel *m_title;
    StyledLabel *m_subtitle;
    QWidget *m_trailing;
};

}  // namespace tavik

#pragma once

// A section title row: the title (cut with an ellipsis) with an optional subtitle 2 units
// below it on the left, an optional trailing view on the right; 4 units above, 8 below.

#include "app_export.h"

#include <QWidget>

class QHBoxLayout;

namespace tavik {

class StyledLabel;

class TAVIK_APP_EXPORT SectionHeader : public QWidget
{
    Q_OBJECT

public:
    explicit SectionHeader(const QString &title = {}, const QString &subtitle = {},
                           QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);  // empty hides it
    QWidget *trailing() const { return m_trailing; }
    void setTrailing(QWidget *trailing);        // deletes the previous one

    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *subtitleLabel() const { return m_subtitle; }

private:
    QHBoxLayout *m_row;
    StyledLabel *m_title;
    StyledLabel *m_subtitle;
    QWidget *m_trailing = nullptr;
};

}  // namespace tavik

/*
 * Lays out a card's head as one row: icon, then a column with title and subtitle that takes the
 * spare width, then any trailing controls, which are thereby pushed to the right end.
 */
#include "screens/dashboard/card_header.h"

#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavik {

// The parameter named color hides the theme function of the same name, hence the tavik:: prefix in
// the initialisers.
CardHeader::CardHeader(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
                       QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)), m_icon(new SoftIcon(icon, color, 44, 22)),
      m_title(new StyledLabel(title, TextStyle{familyPoppins(), 17, 700, 0, 0, tavik::color(ColorRole::TextPrimary)})),
      m_subtitle(new StyledLabel(subtitle, textStyle(TextRole::BodySmall)
                                               .withSize(12.5)
                                               .withColor(tavik::color(ColorRole::TextMuted)))),
      m_trailing(trailing)
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(14);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    if (trailing)
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void CardHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

void CardHeader::addTrailing(QWidget *widget)
{
    // Index 0 is the icon and 1 the text column, so 2 puts the new control before every earlier
    // trailing one. trailing() still answers the constructor's control.
    m_row->insertWidget(2, widget, 0, Qt::AlignVCenter);
}

}  // namespace tavik

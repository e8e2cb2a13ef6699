/*
 * Lays out a title over a subtitle, with a replaceable widget at the right. The labels themselves
 * hold the texts, so the getters read back from them and there is no second copy to keep in step.
 * The header owns the trailing widget and disposes of it when another takes its place.
 */
#include "widgets/section_header.h"

#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavik {

SectionHeader::SectionHeader(const QString &title, const QString &subtitle, QWidget *trailing,
                             QWidget *parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)),
      m_title(new StyledLabel(title, TextRole::SectionTitle, this)),
      m_subtitle(new StyledLabel(subtitle, TextRole::SectionSubtitle, this))
{
    m_row->setContentsMargins(0, 4, 0, 8);
    m_row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Stretch 1 gives the texts all the spare width, which pushes the trailing widget to the right
    // edge.
    m_row->addLayout(texts, 1);
    m_subtitle->setVisible(!subtitle.isEmpty());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Needs m_row, which the initialiser list has already created; a null trailing leaves the row
    // with the texts alone.
    setTrailing(trailing);
}

QString SectionHeader::title() const
{
    return m_title->text();
}

void SectionHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString SectionHeader::subtitle() const
{
    return m_subtitle->text();
}

void SectionHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SectionHeader::setTrailing(QWidget *trailing)
{
    // Passing the current widget again must stop here, or it would be scheduled for deletion and
    // then put back in the row.
    if (m_trailing == trailing)
        return;
    if (m_trailing) {
        m_row->removeWidget(m_trailing);
        // Deferred deletion lets the old widget be replaced from inside one of its own signal
        // handlers.
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    // Adding it to the row also makes it a child of this header; null just leaves the place empty.
    if (trailing)
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
}

}  // namespace tavik

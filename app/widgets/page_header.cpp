/*
 * Lays out a page's heading in two nested layouts: a column of row, note gap, note and divider,
 * whose row holds the back button, a spacer, the title texts and an optional trailing widget. The
 * texts live in the labels, and the getters read them back from there. An empty subtitle or note
 * is hidden and stays in its layout, while a trailing widget is really taken out when replaced.
 * setTrailing() and setOnBack() find row items by index, so the order in which the constructor
 * fills the row must be kept.
 */
#include "widgets/page_header.h"

#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

PageHeader::PageHeader(const QString &title, const QString &subtitle, const QString &note,
                       QWidget *trailing, qreal titleSize, const QMargins &padding, QWidget *parent)
    : QWidget(parent), m_outer(new QVBoxLayout(this)), m_row(new QHBoxLayout),
      m_back(new IconButton(QStringLiteral("arrow_back"), tavik::color(ColorRole::TextPrimary), 40, 22, this)),
      m_title(new StyledLabel(title, textStyle(TextRole::PageTitle).withSize(titleSize), this)),
      m_subtitle(new StyledLabel(subtitle, TextRole::PageSubtitle, this)),
      m_note(new StyledLabel(note, TextRole::PageNote, this)), m_noteGap(new QWidget(this)),
      m_divider(new Divider(24, this))
{
    m_outer->setContentsMargins(padding);
    m_outer->setSpacing(0);

    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_back->setToolTip(QStringLiteral("Volver"));
    m_back->setAccessibleName(QStringLiteral("Volver"));
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (!m_onBack)
            return;
        // Runs a copy: the callback may call setOnBack() or delete the header, and either would
        // destroy m_onBack while it is still running.
        auto action = m_onBack;
        QPointer<PageHeader> self(this);  // going back may delete the page and its header
        guarded([&] { action(); });
        if (self)
            emit backRequested();
    });
    m_row->addWidget(m_back, 0, Qt::AlignVCenter);
    // Zero wide for now, but it holds index 1 of the row, where setOnBack() looks for the spacer
    // to widen.
    m_row->addSpacing(0);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_outer->addLayout(m_row);

    m_subtitle->setVisible(!subtitle.isEmpty());
    m_noteGap->setFixedHeight(12);
    m_outer->addWidget(m_noteGap);
    m_note->setWrap(true);
    m_outer->addWidget(m_note);
    m_outer->addWidget(m_divider);
    setNote(note);
    // Comes after the button, spacer and texts are in the row, since setTrailing() takes whatever
    // sits from index 3 on as belonging to the trailing widget.
    setTrailing(trailing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString PageHeader::title() const
{
    return m_title->text();
}

void PageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PageHeader::subtitle() const
{
    return m_subtitle->text();
}

void PageHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString PageHeader::note() const
{
    return m_note->text();
}

void PageHeader::setNote(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // The gap is a widget of its own, so it has to be hidden with the note or 12 empty units would
    // stay above the divider.
    m_noteGap->setVisible(!note.isEmpty());
}

void PageHeader::setTrailing(QWidget *trailing)
{
    // Without this return, setting the same widget again would schedule the deletion of the one
    // still in use.
    if (m_trailing == trailing)
        return;
    if (m_trailing) {
        m_row->removeWidget(m_trailing);
        m_trailing->deleteLater();
    }
    // The trailing view sits 16 units to the right of the titles.
    while (m_row->count() > 3) {
        // With the old widget out, its 16-unit spacer is what is left at index 3. takeAt() hands
        // the item over to the caller, hence the delete.
        QLayoutItem *item = m_row->takeAt(3);
        delete item;
    }
    m_trailing = trailing;
    if (trailing) {
        m_row->addSpacing(16);
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

qreal PageHeader::titleSize() const
{
    return m_title->textStyle().size;
}

void PageHeader::setTitleSize(qreal size)
{
    m_title->setTextStyle(m_title->textStyle().withSize(size));
}

QMargins PageHeader::padding() const
{
    return m_outer->contentsMargins();
}

void PageHeader::setPadding(const QMargins &padding)
{
    m_outer->setContentsMargins(padding);
}

void PageHeader::setOnBack(std::function<void()> onBack)
{
    m_onBack = std::move(onBack);
    const bool shown = bool(m_onBack);
    m_back->setVisible(shown);
    // 12 units between the back button and the titles.
    if (auto *spacer = m_row->itemAt(1)->spacerItem())
        spacer->changeSize(shown ? 12 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A layout does not notice changeSize() on a spacer it already holds, so it must be told to
    // measure again.
    m_row->invalidate();
}

}  // namespace tavik

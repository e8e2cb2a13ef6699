/*
 * Builds the column once, then pushes each new DeviceStatus through SidebarModel into the same
 * widgets. setStatus drops a repeated status and hands a new one to applyStatus, which refreshes
 * figure, name, link line, chips and footer. Two parts also change without a new status: the link
 * line, redone by a timer while the sidebar is on screen, and the figure's size, redone on every
 * resize. A click in the section list is reported as sectionChosen with the row's index; the
 * highlight follows when setSelected is called.
 */
#include "screens/shell/shell_sidebar.h"

#include "screens/shell/shell_nav_item.h"
#include "screens/shell/shell_sections.h"
#include "screens/shell/sidebar_footer.h"
#include "screens/shell/status_chip.h"
#include "theme/tavik_theme.h"
#include "widgets/dot.h"
#include "widgets/on_screen_watch.h"
#include "widgets/robot_figure.h"
#include "widgets/styled_label.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavik {

namespace {

constexpr int kMarginX = 24;
constexpr int kMarginY = 16;
constexpr int kChipGap = 4;
constexpr int kStaleCheckMs = 30000;

// Children laid out in centred rows that wrap, `kChipGap` apart.
class CentredRows : public QWidget
{
public:
    // The chips wrap, so the height depends on the width; the policy flag and hasHeightForWidth
    // make the enclosing layout ask heightForWidth instead of trusting the size hint alone.
    explicit CentredRows(QWidget *parent = nullptr) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // A hint has no width to work from, so the height is computed for the width the sidebar gives
    // its content: 300 - 2 * 24 = 252.
    QSize sizeHint() const override { return QSize(kChipGap, heightForWidth(ShellSidebar::kWidth - 2 * kMarginX)); }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(ShellSidebar::kWidth - 2 * kMarginX)); }

    // Fills rows greedily, then walks them from the top. With `apply` false it only measures, so
    // the height promised to the layout and the positions set later come from the same code. At
    // width 252, chips of 60, 90, 80 and 58 give 60 + 4 + 90 + 4 + 80 = 238 for the first three;
    // the fourth would make 300 and opens a second row. The first row then starts at (252 - 238) /
    // 2 = 7.
    int arrange(int width, bool apply) const
    {
        // One empty row from the start keeps last() valid; with no child to show it stays empty
        // and is skipped below.
        QList<QList<QWidget *>> rows{{}};
        QList<int> widths{0};
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // isHidden rather than isVisible: before the window is shown no child is visible, yet
            // the rows must already be measured.
            if (w->isHidden())
                continue;
            const int cw = w->sizeHint().width();
            const int next = widths.last() + (rows.last().isEmpty() ? 0 : kChipGap) + cw;
            // A child wider than the whole row is still accepted as the first of its row; it then
            // starts at x 0 and setGeometry cuts it to `width`.
            if (!rows.last().isEmpty() && next > width) {
                rows.append(QList<QWidget *>());
                widths.append(0);
            }
            widths.last() += (rows.last().isEmpty() ? 0 : kChipGap) + cw;
            rows.last().append(w);
        }
        int y = 0;
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r].isEmpty())
                continue;
            int x = std::max(0, (width - widths[r]) / 2);
            int rowH = 0;
            for (QWidget *w : rows[r]) {
                const QSize s = w->sizeHint();
                if (apply)
                    w->setGeometry(x, y, std::min(s.width(), width), s.height());
                x += s.width() + kChipGap;
                rowH = std::max(rowH, s.height());
            }
            y += rowH + kChipGap;
        }
        // Takes off the gap added after the last row; with no rows y is 0 and the max prevents a
        // height of -4.
        return std::max(0, y - kChipGap);
    }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }
};

}  // namespace

// The widgets are created without a parent and become the sidebar's children when their layouts
// take them. `context` is held by reference here and passed on to the footer, so it must outlive
// both.
ShellSidebar::ShellSidebar(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_figure(new RobotFigure(165)),
      m_name(new StyledLabel(QString(), textStyle(TextRole::HeadingMedium).withSize(26).withWeight(800))),
      m_linkDot(new Dot({}, 9)),
      m_linkText(new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withWeight(600))),
      m_chipRow(new CentredRows),
      m_scroll(new QScrollArea),
      m_footer(new SidebarFooter(context))
{
    setFixedWidth(kWidth);
    setAutoFillBackground(false);
    // The figure sits on the sidebar's fill alone: it paints that itself.
    m_figure->setBackdrop(color(ColorRole::CardFill));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    layout->setSpacing(0);
    layout->addWidget(m_figure);
    layout->addSpacing(4);
    m_name->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_name);
    layout->addSpacing(4);

    auto *link = new QWidget;
    auto *linkLayout = new QHBoxLayout(link);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    linkLayout->setSpacing(7);
    linkLayout->addStretch(1);
    linkLayout->addWidget(m_linkDot, 0, Qt::AlignVCenter);
    linkLayout->addWidget(m_linkText, 0, Qt::AlignVCenter);
    linkLayout->addStretch(1);
    layout->addWidget(link);
    layout->addSpacing(12);

    // As many chips as SidebarModel::chips returns. They start blank and are refilled in place;
    // being direct children of the row, they are found by arrange.
    for (int i = 0; i < 4; ++i) {
        auto *chip = new StatusChip({}, m_chipRow);
        m_chips.append(chip);
    }
    layout->addWidget(m_chipRow);
    layout->addSpacing(14);

    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    const auto &sections = shellSections();
    for (int i = 0; i < sections.size(); ++i) {
        auto *item = new ShellNavItem(sections[i].icon, sections[i].iconStyle, sections[i].label, sections[i].dot);
        // `i` is captured by value, so each item keeps its own position in shellSections().
        connect(item, &QAbstractButton::clicked, this, [this, i] { emit sectionChosen(i); });
        listLayout->addWidget(item);
        m_items.append(item);
    }
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on; the sidebar's fill shows through
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Only the list stretches: it takes the spare height, and scrolls when there is too little,
    // which keeps the footer at the bottom.
    layout->addWidget(m_scroll, 1);
    layout->addSpacing(16);
    layout->addWidget(m_footer);

    m_staleCheck.setInterval(kStaleCheckMs);
    connect(&m_staleCheck, &QTimer::timeout, this, &ShellSidebar::recheckStale);
    // The link line is re-checked while it can be seen, and at once when it comes back.
    new OnScreenWatch(this, [this](bool enPantalla) {
        if (!enPantalla) {
            m_staleCheck.stop();
            return;
        }
        recheckStale();
        m_staleCheck.start();
    });

    // m_status is still default-constructed here. Applying it gives the widgets content before the
    // first report, and forcing lays out the chips even if none differs from its blank start.
    applyStatus(true);
    applyFigureSize();
}

void ShellSidebar::setStatus(const DeviceStatus &status)
{
    if (m_applied && status == m_status)
        return;
    m_status = status;
    applyStatus(false);
}

void ShellSidebar::applyStatus(bool force)
{
    m_applied = true;
    m_figure->setMood(SidebarModel::figureMood(m_status));
    m_figure->setColorName(m_status.color);
    m_name->setText(SidebarModel::nombre(m_status));
    applyLinkLine();
    const QList<SidebarChip> chips = SidebarModel::chips(m_status);
    bool chipsChanged = false;
    for (int i = 0; i < chips.size() && i < m_chips.size(); ++i) {
        // The comparison must come before setChip, which overwrites the old chip. Chips and
        // widgets are paired by position.
        chipsChanged = chipsChanged || !(m_chips[i]->chip() == chips[i]);
        m_chips[i]->setChip(chips[i]);
    }
    // The same chips keep their rows: a report that changes none lays nothing out again.
    if (chipsChanged || force) {
        m_chipRow->updateGeometry();
        // Called directly because a new label can change a chip's width while the row keeps its
        // own size, and then no resizeEvent would arrive to move the chips. The cast holds because
        // the constructor makes m_chipRow a CentredRows.
        static_cast<CentredRows *>(m_chipRow)->arrange(m_chipRow->width(), true);
    }
    m_footer->setInfo(SidebarModel::footer(m_status));
}

void ShellSidebar::applyLinkLine()
{
    m_link = SidebarModel::linkLine(m_status);
    m_linkText->setText(m_link.text);
    m_linkText->setColor(color(m_link.color));
    m_linkDot->setColor(color(m_link.color));
}

void ShellSidebar::recheckStale()
{
    applyLinkLine();
}

// Emits nothing, so a handler of sectionChosen can call it without a loop. An index that matches
// no item, such as -1, leaves every item unselected.
void ShellSidebar::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

// The margins come off first: a sidebar 672 high leaves 640 and gets the 165 figure, 671 leaves
// 639 and gets 120, and below 552 the figure is hidden, so the layout gives its room to the list.
void ShellSidebar::applyFigureSize()
{
    const int size = SidebarModel::figureSize(height() - 2 * kMarginY);
    if (size <= 0) {
        m_figure->hide();
    } else {
        m_figure->setFigureSize(size);
        m_figure->show();
    }
}

void ShellSidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyFigureSize();
}

void ShellSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color(ColorRole::CardFill));
}

}  // namespace tavik

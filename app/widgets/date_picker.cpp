/*
 * Builds a month of day buttons and keeps it in step with two dates: m_selected, the chosen day,
 * and m_month, the first day of the month on show. Clicks and keys both end in select(), which
 * holds the day within the range and then either refreshes the existing buttons or rebuilds the
 * grid for another month. The month arrows go through showMonth() and move m_month alone, so the
 * chosen day may be off the grid. Day buttons pass navigation keys up to the picker. accept()
 * answers with m_selected, whichever month is showing.
 */
#include "widgets/date_picker.h"

#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

namespace {

// Side of a day button and of its grid square; the weekday letters use it as their width, and the
// grid is 7 by 6 of these, 280 by 240.
constexpr int kCell = 40;

// Monday first, to match QDate::dayOfWeek(), which counts from 1 for Monday; callers subtract 1.
const QStringList &weekdays()
{
    static const QStringList names{QStringLiteral("lunes"),   QStringLiteral("martes"), QStringLiteral("miércoles"),
                                   QStringLiteral("jueves"),  QStringLiteral("viernes"), QStringLiteral("sábado"),
                                   QStringLiteral("domingo")};
    return names;
}

const QStringList &months()
{
    static const QStringList names{QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
                                   QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
                                   QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
                                   QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    return names;
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Months are compared and stored as their first day, which makes an ordinary date comparison a
// month comparison.
QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// One day of the grid: a round, checkable button. The arrows, paging keys and Enter are left to
// the picker.
class DayButton : public QAbstractButton {
public:
    DayButton(const QDate &day, bool today, QWidget *parent) : QAbstractButton(parent), m_day(day), m_today(today)
    {
        setCheckable(true);
        // paintEvent() reads underMouse(), so the button has to repaint when the pointer enters or
        // leaves.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kCell, kCell);
        setText(QString::number(day.day()));
        // The visible text is just the number; a screen reader gets the whole date, such as
        // "Martes 4 de marzo de 2025, hoy".
        setAccessibleName(DatePicker::longText(day) + (today ? QStringLiteral(", hoy") : QString()));
        setFont(textStyle(TextRole::BodyMedium).font());
    }

    QDate day() const { return m_day; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An ignored key event travels up the parents to DatePicker::keyPressEvent().
            // QAbstractButton would otherwise use the arrows to move the focus between buttons
            // without changing the chosen day.
            event->ignore();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
        const QColor gold = color(ColorRole::Gold);
        QColor text = color(ColorRole::TextPrimary);
        // Disabled wins over chosen, and chosen over today: a day out of range gets neither disc
        // nor ring, and today's ring gives way to the gold disc once it is chosen.
        if (!isEnabled()) {
            text = color(ColorRole::TextPrimary, 0.25);
        } else if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(gold);
            p.drawEllipse(circle);
            text = color(ColorRole::InkOnGold);
        } else {
            if (underMouse() || isDown()) {
                p.setPen(Qt::NoPen);
                p.setBrush(color(ColorRole::TextPrimary, isDown() ? 0.12 : 0.06));
                p.drawEllipse(circle);
            }
            if (m_today) {
                p.setPen(QPen(gold, 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
                text = gold;
            }
        }
        if (hasFocus()) {
            p.setPen(QPen(color(ColorRole::TextPrimary, 0.7), 1.5));
            p.setBrush(Qt::NoBrush);
            // The inset is half the pen's width, so the focus ring covers 0 to 1.5 from the edge
            // and stays clear of the disc, which starts at 2.
            p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        }
        QFont f = font();
        if (isChecked() || m_today)
            f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, this->text());
    }

private:
    QDate m_day;
    bool m_today;
};

}  // namespace

// For 4 March 2025 dayOfWeek() is 2 and month() is 3, so the names come from indexes 1 and 2. An
// invalid date has no such indexes and gives an empty text.
QString DatePicker::longText(const QDate &day)
{
    if (!day.isValid())
        return {};
    return capitalised(weekdays().at(day.dayOfWeek() - 1) + QLatin1Char(' ') + QString::number(day.day())
                       + QStringLiteral(" de ") + months().at(day.month() - 1) + QStringLiteral(" de ")
                       + QString::number(day.year()));
}

QString DatePicker::monthText(const QDate &day)
{
    if (!day.isValid())
        return {};
    return capitalised(months().at(day.month() - 1) + QStringLiteral(" de ") + QString::number(day.year()));
}

DatePicker *DatePicker::open(QWidget *anchor, const DatePickerOptions &options, Done done)
{
    if (!anchor)
        return nullptr;
    return new DatePicker(anchor, options, std::move(done));
}

DatePicker *DatePicker::current(QWidget *widget)
{
    return currentOf<DatePicker>(widget);
}

// The order matters: the options are put right first, then the widgets are laid out and connected,
// then the dates are set and the grid built, and start() comes last because it needs a day button
// to focus. The first day is assigned directly rather than through select(), so opening emits no
// selectionChanged().
DatePicker::DatePicker(QWidget *anchor, const DatePickerOptions &options, Done done)
    : InWindowDialog(anchor, options.title, pickerDialogOptions(8)),
      m_options(options), m_done(std::move(done)),
      m_headline(new StyledLabel(QString(), TextRole::TitleLarge, panel())),
      m_monthLabel(new StyledLabel(QString(), TextRole::TitleMedium, panel())),
      m_prev(new IconButton(QStringLiteral("chevron_left"), color(ColorRole::TextPrimary), 36, 22, panel())),
      m_next(new IconButton(QStringLiteral("chevron_right"), color(ColorRole::TextPrimary), 36, 22, panel())),
      m_gridHost(new QWidget(panel())), m_grid(new QGridLayout(m_gridHost)),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), panel())),
      m_accept(new TextButton(QStringLiteral("Aceptar"), panel()))
{
    QWidget *host = panel();
    // Settled before `initial` is read below, since today is also the fallback for the chosen day.
    if (!m_options.today.isValid())
        m_options.today = Clock::current().now().date();
    // A reversed range shrinks to its first day: 10 May to 3 May leaves only 10 May. clamp()
    // relies on last not being before first.
    if (m_options.first.isValid() && m_options.last.isValid() && m_options.last < m_options.first)
        m_options.last = m_options.first;

    m_prev->setAccessibleName(QStringLiteral("Mes anterior"));
    m_prev->setToolTip(QStringLiteral("Mes anterior"));
    m_next->setAccessibleName(QStringLiteral("Mes siguiente"));
    m_next->setToolTip(QStringLiteral("Mes siguiente"));
    m_cancel->setColor(color(ColorRole::TextMuted));
    m_headline->setObjectName(QStringLiteral("datePickerHeadline"));
    m_monthLabel->setObjectName(QStringLiteral("datePickerMonth"));

    QVBoxLayout *column = body();
    auto *head = new QVBoxLayout;
    head->setContentsMargins(8, 0, 8, 0);
    head->setSpacing(0);
    head->addWidget(new StyledLabel(m_options.title, TextRole::LabelLarge, host));
    head->addSpacing(8);
    head->addWidget(m_headline);
    column->addLayout(head);
    column->addSpacing(8);
    column->addWidget(new Divider(16, host));

    auto *monthRow = new QHBoxLayout;
    monthRow->setContentsMargins(8, 0, 0, 0);
    monthRow->setSpacing(4);
    monthRow->addWidget(m_monthLabel, 1);
    monthRow->addWidget(m_prev);
    monthRow->addWidget(m_next);
    column->addLayout(monthRow);
    column->addSpacing(8);

    auto *weekRow = new QHBoxLayout;
    weekRow->setContentsMargins(0, 0, 0, 0);
    weekRow->setSpacing(0);
    for (const QString &letter : {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("X"), QStringLiteral("J"),
                                  QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")}) {
        auto *l = new StyledLabel(letter, TextRole::LabelSmall, host);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(kCell);
        weekRow->addWidget(l);
    }
    weekRow->addStretch(1);
    column->addLayout(weekRow);
    column->addSpacing(4);

    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_gridHost->setFixedSize(7 * kCell, 6 * kCell);
    column->addWidget(m_gridHost);
    addButton(m_cancel);
    addButton(m_accept);
    setOnEnter([this] { accept(); });

    // m_month is a first of the month, so adding months cannot run into a shorter month and shift
    // the day.
    connect(m_prev, &QAbstractButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    connect(m_accept, &QAbstractButton::clicked, this, [this] { accept(); });
    answerAs(&DatePicker::closed, &m_done);

    const QDate initial = m_options.initial.isValid() ? m_options.initial : m_options.today;
    m_selected = clamp(initial);
    m_month = firstOfMonth(m_selected);
    rebuildGrid();

    QAbstractButton *first = dayButton(m_selected);
    start(first ? static_cast<QWidget *>(first) : m_accept);
}

// An invalid bound leaves that side open. The result passes isSelectable() for any valid day,
// because the constructor has put the bounds in order.
QDate DatePicker::clamp(const QDate &day) const
{
    QDate d = day;
    if (m_options.first.isValid() && d < m_options.first)
        d = m_options.first;
    if (m_options.last.isValid() && d > m_options.last)
        d = m_options.last;
    return d;
}

bool DatePicker::isSelectable(const QDate &day) const
{
    return day.isValid() && (!m_options.first.isValid() || day >= m_options.first)
           && (!m_options.last.isValid() || day <= m_options.last);
}

// Compares whole months: with a first day of 15 March, April can go back and March cannot, though
// its early days are shown disabled.
bool DatePicker::canGoBack() const
{
    return !m_options.first.isValid() || m_month > firstOfMonth(m_options.first);
}

bool DatePicker::canGoForward() const
{
    return !m_options.last.isValid() || m_month < firstOfMonth(m_options.last);
}

// The signal goes out last, when the grid and labels already show the new day, and only if the day
// changed after clamping. Choosing 9 May when the range ends on 5 May and the 5th is already
// chosen emits nothing.
void DatePicker::select(const QDate &day)
{
    if (!day.isValid())
        return;
    const QDate d = clamp(day);
    const bool changed = d != m_selected;
    m_selected = d;
    if (firstOfMonth(d) != m_month) {
        m_month = firstOfMonth(d);
        rebuildGrid();
    } else {
        // Needed even for the same day: clicking the chosen button has just unchecked it, and
        // refresh() checks it again.
        refresh();
    }
    if (changed)
        emit selectionChanged(m_selected);
}

void DatePicker::showMonth(const QDate &anyDayOfMonth)
{
    if (!anyDayOfMonth.isValid())
        return;
    const QDate month = firstOfMonth(anyDayOfMonth);
    // A month is refused only when it lies wholly outside the range; one that is partly inside is
    // shown.
    if ((m_options.first.isValid() && month < firstOfMonth(m_options.first))
        || (m_options.last.isValid() && month > firstOfMonth(m_options.last)))
        return;
    m_month = month;
    rebuildGrid();
}

QList<QAbstractButton *> DatePicker::dayButtons() const
{
    return m_days;
}

// Returns nullptr for a day outside the month on show. The cast holds because rebuildGrid() puts
// nothing but DayButtons in m_days.
QAbstractButton *DatePicker::dayButton(const QDate &day) const
{
    for (QAbstractButton *b : m_days)
        if (static_cast<DayButton *>(b)->day() == day)
            return b;
    return nullptr;
}

// Replaces the buttons with those of m_month, which must already be set. Pointers obtained earlier
// from dayButton() or dayButtons() are stale afterwards.
void DatePicker::rebuildGrid()
{
    // Asked before the old buttons are hidden, because hiding the focused one moves the focus
    // elsewhere.
    const bool hadFocus = m_gridHost->isAncestorOf(QApplication::focusWidget());
    for (QAbstractButton *b : std::as_const(m_days)) {
        m_grid->removeWidget(b);
        b->hide();
        // Deleted later, since a paging key that led here may have come up from this very button
        // and its event is still being delivered.
        b->deleteLater();
    }
    m_days.clear();
    // Six rows always, so that the panel keeps its height from month to month.
    for (int r = 0; r < 6; ++r)
        m_grid->setRowMinimumHeight(r, kCell);
    for (int c = 0; c < 7; ++c)
        m_grid->setColumnMinimumWidth(c, kCell);
    // Empty squares before the 1st. August 2025 starts on a Friday, so the offset is 4 and the
    // 31st lands in square 34: row 4, column 6. The worst case, 6 + 31 - 1 = 36, still fits the
    // sixth row.
    const int offset = m_month.dayOfWeek() - 1;
    for (int d = 1; d <= m_month.daysInMonth(); ++d) {
        const QDate day(m_month.year(), m_month.month(), d);
        auto *b = new DayButton(day, day == m_options.today, m_gridHost);
        b->setEnabled(isSelectable(day));
        connect(b, &QAbstractButton::clicked, this, [this, day] {
            select(day);
            // Looked up by date rather than captured, so a rebuild inside select() or in a
            // selectionChanged() handler leaves no dangling pointer here.
            if (QAbstractButton *again = dayButton(day))
                again->setFocus(Qt::MouseFocusReason);
        });
        const int cell = offset + d - 1;
        m_grid->addWidget(b, cell / 7, cell % 7);
        b->show();
        m_days.append(b);
    }
    refresh();
    // Keeps the keyboard in the grid if it was there: on the chosen day, else on the first enabled
    // day, else on "Aceptar". A month change from the arrows leaves the focus on the arrow.
    if (hadFocus) {
        QAbstractButton *target = dayButton(m_selected);
        if (!target) {
            for (QAbstractButton *b : std::as_const(m_days))
                if (b->isEnabled()) {
                    target = b;
                    break;
                }
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        else
            m_accept->setFocus(Qt::OtherFocusReason);
    }
}

// Brings labels, arrows and existing buttons into line with m_selected and m_month without
// creating any. The buttons are not an exclusive group, so this loop is what keeps at most one of
// them checked.
void DatePicker::refresh()
{
    m_headline->setText(longText(m_selected));
    m_monthLabel->setText(monthText(m_month));
    m_prev->setEnabled(canGoBack());
    m_next->setEnabled(canGoForward());
    for (QAbstractButton *b : std::as_const(m_days)) {
        const bool chosen = static_cast<DayButton *>(b)->day() == m_selected;
        b->setChecked(chosen);
        // One tab stop in the grid: the chosen day (or the first day when it is in another month).
        b->setFocusPolicy(Qt::ClickFocus);
        if (chosen)
            b->setFocusPolicy(Qt::StrongFocus);
    }
    // The chosen day is in another month, so the first day that can be chosen becomes the way into
    // the grid by Tab.
    if (!dayButton(m_selected)) {
        for (QAbstractButton *b : std::as_const(m_days))
            if (b->isEnabled()) {
                b->setFocusPolicy(Qt::StrongFocus);
                break;
            }
    }
    update();
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // Tab stays inside the panel while it is open: the chosen day, the arrows, the buttons.
    QList<QWidget *> order;
    for (QAbstractButton *b : std::as_const(m_days))
        if (b->isEnabled() && b->focusPolicy() == Qt::StrongFocus) {
            order << b;
            break;
        }
    for (QWidget *w : {static_cast<QWidget *>(m_prev), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_accept)})
        if (w->isEnabled())
            order << w;
    cycleFocus(order, next);
    // Reports the move as handled, so Qt does not go on to look for a widget outside the panel.
    return true;
}

// Steps start from the chosen day, not from the month on show, so a key pressed after browsing
// brings the grid back to the chosen day's neighbourhood. Returns true for every navigation key,
// even when the range allows no movement, which keeps those keys from the dialog.
bool DatePicker::moveBy(QKeyEvent *event)
{
    QDate target;
    switch (event->key()) {
    case Qt::Key_Left: target = m_selected.addDays(-1); break;
    case Qt::Key_Right: target = m_selected.addDays(1); break;
    case Qt::Key_Up: target = m_selected.addDays(-7); break;
    case Qt::Key_Down: target = m_selected.addDays(7); break;
    // addMonths() shortens the day where it must: 31 January goes to 28 February, and Page Up then
    // leads to 28 January.
    case Qt::Key_PageUp: target = m_selected.addMonths(-1); break;
    case Qt::Key_PageDown: target = m_selected.addMonths(1); break;
    case Qt::Key_Home: target = firstOfMonth(m_selected); break;
    case Qt::Key_End: target = QDate(m_selected.year(), m_selected.month(), m_selected.daysInMonth()); break;
    default: return false;
    }
    // A step past the range goes as far as it can.
    select(clamp(target));
    // Looked up after select(), which may have replaced the buttons.
    if (QAbstractButton *b = dayButton(m_selected))
        b->setFocus(Qt::OtherFocusReason);
    return true;
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (moveBy(event)) {
        event->accept();
        return;
    }
    InWindowDialog::keyPressEvent(event);  // Esc, Enter
}

}  // namespace tavik

#pragma once

// A date picker drawn inside the window (no nested event loop; an InWindowDialog): a scrim over
// the window and a centred panel with the chosen date, a month grid (Monday first) with the arrows
// to the previous and next month, and "Cancelar" / "Aceptar". Only the days between `first` and
// `last` can be chosen. It answers once, through the callback and closed(): the chosen date on
// "Aceptar" (or Enter), an invalid date when cancelled ("Cancelar", Esc, a click outside). It
// deletes itself after closing.
//
//   DatePicker::open(this, {.first = QDate(2020, 1, 1), .last = today, .initial = day},
//                    [this](const QDate &picked) { if (picked.isValid()) use(picked); });
//
// Keyboard: the arrows move the chosen day by a day or a week, Page Up / Page Down by a month,
// Home / End to the first or last day of the month; Tab reaches the arrows and the buttons.

#include "app_export.h"
#include "widgets/in_window_dialog.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QGridLayout;

namespace tavik {

class IconButton;
class StyledLabel;
class TextButton;

struct TAVIK_APP_EXPORT DatePickerOptions {
    QDate first;            // earliest day offered (invalid: no limit)
    QDate last;             // latest day offered (invalid: no limit)
    QDate initial;          // the day chosen at first (held within first..last; invalid: today)
    QDate today;            // the day marked as today (invalid: the clock's date)
    QString title = QStringLiteral("Elegir fecha");
};

class TAVIK_APP_EXPORT DatePicker : public InWindowDialog {
    Q_OBJECT
public:
    using Done = std::function<void(const QDate &picked)>;

    // Opens over the window that holds `anchor`; nullptr (and no answer) when `anchor` is null.
    static DatePicker *open(QWidget *anchor, const DatePickerOptions &options, Done done = {});
    // The open picker of the window that holds `widget`, or nullptr.
    static DatePicker *current(QWidget *widget);

    // The picker's own options (the dialog's look is InWindowDialog::options()).
    const DatePickerOptions &options() const { return m_options; }
    QDate selected() const { return m_selected; }
    // The first day of the month shown.
    QDate month() const { return m_month; }

    // Chooses `day` (held within the range) and shows its month.
    void select(const QDate &day);
    // Shows another month (the chosen day stays); does nothing past the range.
    void showMonth(const QDate &anyDayOfMonth);
    bool canGoBack() const;
    bool canGoForward() const;
    bool isSelectable(const QDate &day) const;

    // The day buttons of the shown month, in order (1st to last).
    QList<QAbstractButton *> dayButtons() const;
    QAbstractButton *dayButton(const QDate &day) const;
    IconButton *previousButton() const { return m_prev; }
    IconButton *nextButton() const { return m_next; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *acceptButton() const { return m_accept; }
    StyledLabel *headlineLabel() const { return m_headline; }
    StyledLabel *monthLabel() const { return m_monthLabel; }

    // Answers with the chosen day (Enter, "Aceptar") or with nothing (Esc, a click on the scrim,
    // "Cancelar"); the first call only.
    void accept() { finish(m_selected); }
    void cancel() { dismiss(); }

    // Spanish texts of a date: "Martes 4 de marzo de 2025", "Marzo de 2025".
    static QString longText(const QDate &day);
    static QString monthText(const QDate &day);

Q_SIGNALS:
    // The answer as a date (InWindowDialog::closed() carries it too, as a QVariant).
    void closed(const QDate &picked);
    void selectionChanged(const QDate &day);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    DatePicker(QWidget *anchor, const DatePickerOptions &options, Done done);
    void rebuildGrid();
    void refresh();
    QDate clamp(const QDate &day) const;
    bool moveBy(QKeyEvent *event);

    DatePickerOptions m_options;
    Done m_done;
    QDate m_selected;
    QDate m_month;
    StyledLabel *m_headline;
    StyledLabel *m_monthLabel;
    IconButton *m_prev;
    IconButton *m_next;
    QWidget *m_gridHost;
    QGridLayout *m_grid;
    QList<QAbstractButton *> m_days;
    TextButton *m_cancel;
    TextButton *m_accept;
};

}  // namespace tavik

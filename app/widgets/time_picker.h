#pragma once

// A time-of-day picker drawn inside the window (no nested event loop; an InWindowDialog): a
// scrim over the window and a centred panel with the chosen time written in
// the locale's short format, an hour field (0-23) and a minute field (0-59) with arrows above
// and below, and "Cancelar" / "Aceptar". It answers once, through the callback and closed():
// the chosen time on "Aceptar" (or Enter), an invalid time when cancelled ("Cancelar", Esc, a
// click outside). It deletes itself after closing.
//
//   TimePicker::open(this, QTime(8, 0), [this](const QTime &picked) { if (picked.isValid()) use(picked); });
//
// Keyboard, in a field: Up / Down one more or one less (wrapping), Page Up / Page Down ten,
// Home / End the first or last value, Left / Right to the other field, digits typed in (two
// hour digits move on to the minutes; ":" too); Tab reaches the fields and the buttons.

#include "app_export.h"
#include "widgets/in_window_dialog.h"

#include <QString>
#include <QTime>

#include <functional>

namespace tavik {

class IconButton;
class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT TimePicker : public InWindowDialog {
    Q_OBJECT
public:
    using Done = std::function<void(const QTime &picked)>;

    // Opens over the window that holds `anchor` at `initial` (seconds dropped; invalid: 00:00);
    // nullptr (and no answer) when `anchor` is null.
    static TimePicker *open(QWidget *anchor, const QTime &initial, Done done = {},
                            const QString &title = QStringLiteral("Elegir hora"));
    // The open picker of the window that holds `widget`, or nullptr.
    static TimePicker *current(QWidget *widget);

    // The time as the app shows a time of day chosen by the owner: the locale's short format.
    static QString text(const QTime &time);

    QTime selected() const { return m_selected; }
    void select(const QTime &time);

    QWidget *hourField() const { return m_hourField; }
    QWidget *minuteField() const { return m_minuteField; }
    IconButton *hourUpButton() const { return m_hourUp; }
    IconButton *hourDownButton() const { return m_hourDown; }
    IconButton *minuteUpButton() const { return m_minuteUp; }
    IconButton *minuteDownButton() const { return m_minuteDown; }
    TextButton *cancelButton() const { return m_cancel; }
    TextButton *acceptButton() const { return m_accept; }
    StyledLabel *headlineLabel() const { return m_headline; }

    // Answers with the chosen time (Enter, "Aceptar") or with nothing (Esc, a click on the scrim,
    // "Cancelar"); the first call only.
    void accept() { finish(m_selected); }
    void cancel() { dismiss(); }

Q_SIGNALS:
    // The answer as a time (InWindowDialog::closed() carries it too, as a QVariant).
    void closed(const QTime &picked);
    void selectionChanged(const QTime &time);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TimePicker(QWidget *anchor, const QTime &initial, Done done, const QString &title);
    void refresh();
    // Adds `delta` to the hour (or the minute), wrapping around the day (or the hour).
    void step(bool hours, int delta);
    void type(bool hours, int digit);

    Done m_done;
    QTime m_selected;
    StyledLabel *m_headline;
    QWidget *m_hourField;
    QWidget *m_minuteField;
    IconButton *m_hourUp;
    IconButton *m_hourDown;
    IconButton *m_minuteUp;
    IconButton *m_minuteDown;
    TextButton *m_cancel;
    TextButton *m_accept;
    // A first digit typed into a field, waiting for the second (-1: none).
    int m_pendingDigit = -1;
    QWidget *m_pendingField = nullptr;
};

}  // namespace tavik

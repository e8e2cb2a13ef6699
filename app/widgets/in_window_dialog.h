#pragma once

// A modal dialog drawn inside the window (no window of its own, no nested event loop): a scrim
// dims the whole window and takes every click, and a rounded panel in the middle holds a title
// row (an optional glyph and the title), the body, and a row of buttons at the bottom right.
//
//   auto *d = new InWindowDialog(this, QStringLiteral("Borrar"), {.width = 400});
//   d->body()->addWidget(new StyledLabel(texto, TextRole::BodyMedium));
//   auto *ok = new TextButton(QStringLiteral("Borrar"));
//   d->addButton(ok);
//   connect(ok, &QAbstractButton::clicked, d, [d] { d->finish(true); });
//   connect(d, &InWindowDialog::closed, this, [](const QVariant &answer) { ... });
//   d->start(ok);
//
// It answers once, through closed(): the value given to finish(), or an invalid value when it is
// dismissed (Esc, a click outside the panel). It then hides, gives the focus back to the widget
// that had it when the dialog opened, and deletes itself. While it is open, Tab and Shift+Tab go
// round the controls of the panel only and nothing under the scrim takes the focus
// (widgets/focus_trap.h); Enter does what setOnEnter() says when no control inside
// takes the key (by default it goes on to the window). The panel follows the window's size: it
// keeps its width, or shrinks to leave `margin` on each side, and is centred.
//
// It lives in the window but goes with the widget it was built over: when `anchor` is destroyed
// (the section changes, the window shows another screen), it hides at once and says it was
// dismissed once that widget is entirely gone, then deletes itself.
//
// Dialogs with a keyboard of their own (the date and time pickers) derive from it: they handle
// their keys first and pass the rest (Esc, Enter) on, may set their own Tab order with
// cycleFocus(), and turn the answer of closed() into theirs.

#include "app_export.h"
#include "theme/tavik_theme.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>

class QAbstractButton;
class QBoxLayout;
class QVBoxLayout;

namespace tavik {

class FocusTrap;
class StyledLabel;

struct TAVIK_APP_EXPORT InWindowDialogOptions
{
    int width = 420;                    // the panel's width; 0: the width its content asks for
    int height = 0;                     // > 0: a fixed height; 0: the height its content needs
    int margin = 24;                    // the least room between the panel and the window's edges
    bool fitHeight = true;              // false: the panel keeps its height in a lower window (it
                                        // runs past the bottom edge rather than squeeze its content)
    QMargins padding{24, 24, 24, 16};   // inside the panel
    qreal radius = 28;
    ColorRole fill = ColorRole::FieldFill;
    QColor border = {};                 // the panel's outline; invalid: the hairline
    bool showTitle = true;              // false: no title row (the body draws its own heading)
    TextStyle titleStyle = textStyle(TextRole::TitleLarge);
    QString icon = {};                  // a glyph before the title (none when empty)
    int iconSize = 20;
    QColor iconColor = {};              // invalid: gold
    int titleGap = 16;                  // between the title row and the body
    int buttonsGap = 20;                // between the body and the buttons
};

// The pickers' look (date, time): as wide as their content, no title row (they draw their own
// heading), a tighter frame, and their full height even in a low window.
inline InWindowDialogOptions pickerDialogOptions(int buttonsGap)
{
    return {.width = 0,
            .margin = 16,
            .fitHeight = false,
            .padding = {16, 20, 16, 12},
            .showTitle = false,
            .buttonsGap = buttonsGap};
}

class TAVIK_APP_EXPORT InWindowDialog : public QWidget
{
    Q_OBJECT

public:
    // Builds the dialog over the window that holds `anchor`; start() shows it. `title` is also
    // the dialog's accessible name. With a null `anchor` the dialog never shows.
    InWindowDialog(QWidget *anchor, const QString &title, const InWindowDialogOptions &options = {});
    ~InWindowDialog() override;

    const InWindowDialogOptions &options() const { return m_options; }
    QWidget *panel() const { return m_panelWidget; }
    QRect panelGeometry() const { return m_panel; }
    StyledLabel *titleLabel() const { return m_title; }
    bool isOpen() const { return m_open; }

    // The panel's column, below the title row (no spacing of its own: add the gaps you want).
    // start() puts the row of buttons under whatever it holds then.
    QVBoxLayout *body() const { return m_body; }
    // Adds a button to the right end of the bottom row (buttons keep the order they are added in).
    void addButton(QAbstractButton *button);
    // What Enter does when no control of the panel takes it.
    void setOnEnter(std::function<void()> action) { m_onEnter = std::move(action); }

    // Adds the buttons, lays the panel out, shows the dialog on top and gives `focus` (when not
    // null) the focus. Once; nothing without a window.
    void start(QWidget *focus);
    // Sizes the panel again after its content changed.
    void relayout();

    // Answers and closes (the first call only).
    void finish(const QVariant &answer);
    void dismiss() { finish(QVariant()); }

Q_SIGNALS:
    void closed(const QVariant &answer);

protected:
    // Moves the focus along `order` (wrapping; to the first when the focus is elsewhere), for
    // dialogs that keep their own Tab order.
    static void cycleFocus(const QList<QWidget *> &order, bool next);

    // For dialogs with a typed answer: when closed() fires, sends its answer on as a T, first
    // through the dialog's own `signal`, then to the callback in `done` (taken out first: it may
    // close what opened the dialog). Dismissed, the answer is a default T.
    template<typename T, typename D>
    void answerAs(void (D::*signal)(const T &), std::function<void(const T &)> *done)
    {
        D *self = static_cast<D *>(this);
        connect(this, &InWindowDialog::closed, this, [self, signal, done](const QVariant &answer) {
            const std::function<void(const T &)> callback = std::exchange(*done, nullptr);
            const T value = answer.value<T>();
            Q_EMIT(self->*signal)(value);
            if (callback)
                callback(value);
        });
    }

    // The open dialog of type T over the window that holds `widget`, or nullptr.
    template<typename T>
    static T *currentOf(QWidget *widget)
    {
        if (!widget)
            return nullptr;
        const auto dialogs = widget->window()->findChildren<T *>(Qt::FindDirectChildrenOnly);
        for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
            if ((*it)->isOpen())
                return *it;
        return nullptr;
    }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    InWindowDialogOptions m_options;
    QWidget *m_panelWidget;
    StyledLabel *m_title = nullptr;
    QVBoxLayout *m_body;
    QBoxLayout *m_buttons;
    std::function<void()> m_onEnter;
    QRect m_panel;
    bool m_started = false;
    bool m_open = true;
    FocusTrap *m_focus;
};

}  // namespace tavik

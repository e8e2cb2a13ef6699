#pragma once

// A modal sheet that rises from the bottom of the window, drawn inside the window (no dialog,
// no nested event loop): a scrim dims the window and takes every click outside the sheet; the
// sheet holds the content at its height for the panel's width (wrapped text gets every line it
// needs), follows the content as it changes and the window as it resizes, and scrolls only
// what is taller than 90 % of the window.
//
//   auto *sheet = BottomSheet::open(this, new MyForm);
//   connect(sheet, &BottomSheet::closed, this, [](const QVariant &result) { ... });
//
// Esc or a click on the scrim dismisses it (when dismissible) with an invalid result; the
// content calls finish(result). The sheet deletes itself, and its content, after closing.
//
// While it is open it holds the keyboard as the in-window dialogs do (widgets/focus_trap.h): Tab
// and Shift+Tab go round the controls of the sheet, nothing under the scrim takes the focus or
// the keys, and on closing the focus goes back to the widget that had it when the sheet opened.
//
// The sheet lives in the window but goes with the widget it was opened from: when `anchor` is
// destroyed (the section changes, the window shows another screen), the sheet hides and its
// content is deleted at once, so nothing the content holds of that screen is read again; closed()
// then says it was dismissed, once the screen is entirely gone.

#include "app_export.h"
#include "theme/tavik_theme.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QScrollArea;

namespace tavik {

class FocusTrap;

struct BottomSheetOptions
{
    bool dismissible = true;
    bool showHandle = true;
    int maxWidth = ThemeMetrics::sheetMaxWidth;
    qreal maxHeightFactor = 0.9;
};

class TAVIK_APP_EXPORT BottomSheet : public QWidget
{
    Q_OBJECT

public:
    // Opens `content` over the window that holds `anchor`. Answers nullptr (and deletes the
    // content) when `anchor` is null.
    static BottomSheet *open(QWidget *anchor, QWidget *content, const BottomSheetOptions &options = {});
    // The top open sheet of the window that holds `widget`, or nullptr.
    static BottomSheet *current(QWidget *widget);
    // The sheet that holds `widget` (for content that wants to close its own sheet).
    static BottomSheet *of(QWidget *widget);
    ~BottomSheet() override;

    QWidget *content() const { return m_content; }
    bool isOpen() const { return m_open; }
    BottomSheetOptions options() const { return m_options; }
    QRect panelGeometry() const { return m_panel; }

    void finish(const QVariant &result);
    void dismiss() { finish(QVariant()); }

signals:
    // Once, when the sheet closes; an invalid result means it was dismissed.
    void closed(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    BottomSheet(QWidget *window, QWidget *content, const BottomSheetOptions &options);
    // The widget it was opened from is being destroyed.
    void closeWithAnchor();
    void relayout();
    int handleArea() const;
    int contentHeightFor(int width) const;

    QWidget *m_content;
    QScrollArea *m_scroll;
    BottomSheetOptions m_options;
    QRect m_panel;
    bool m_open = true;
    bool m_relayingOut = false;
    FocusTrap *m_focus;
};

}  // namespace tavik

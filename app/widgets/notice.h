#pragma once

// A short notice at the bottom of the window (a snackbar): plain text, an optional action,
// gone after 4 s unless told otherwise. A new notice replaces the one showing in that window.
//
//   Notice::post(this, QStringLiteral("No se pudo guardar."), NoticeKind::Error);

#include "app_export.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace tavik {

class StyledLabel;
class TextButton;

// Info: light fill, dark text. Dark: the dark field fill with white text (the Files screen's
// notices). Error: red. Success: green.
enum class NoticeKind { Info, Error, Success, Dark };

class TAVIK_APP_EXPORT Notice : public QWidget
{
    Q_OBJECT

public:
    // Shows `text` at the bottom of the window that holds `anchor`. durationMs < 0 uses the
    // default duration. Answers nullptr when `anchor` is null.
    static Notice *post(QWidget *anchor, const QString &text, NoticeKind kind = NoticeKind::Info,
                        int durationMs = -1);
    // The same at a fixed width (narrowed to fit the window): the Files screen's notices use
    // kWidthAviso, kWidthAnclar and kWidthCorreo.
    static Notice *postWidth(QWidget *anchor, const QString &text, NoticeKind kind, int width, int durationMs = -1);
    static constexpr int kWidthAviso = 520;
    static constexpr int kWidthAnclar = 560;
    static constexpr int kWidthCorreo = 460;

    // The notice showing in the window that holds `widget`, or nullptr.
    static Notice *current(QWidget *widget);

    // How long notices stay when no duration is given (4000 ms; tests shorten it).
    static int defaultDurationMs();
    static void setDefaultDurationMs(int ms);

    QString text() const;
    // The width asked for; 0 means as wide as the window allows, up to 560.
    int requestedWidth() const { return m_width; }
    NoticeKind kind() const { return m_kind; }
    int durationMs() const { return m_duration; }
    bool isShowing() const { return m_showing; }
    QColor fillColor() const;
    QColor textColor() const;

    void setAction(const QString &label, std::function<void()> onTap);
    QString actionLabel() const;

    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Notice(QWidget *window, const QString &text, NoticeKind kind, int durationMs, int width);
    void relayout();

    NoticeKind m_kind;
    int m_duration;
    int m_width = 0;
    bool m_showing = true;
    StyledLabel *m_label;
    TextButton *m_action;
    std::function<void()> m_onAction;
    QTimer m_timer;
};

}  // namespace tavik

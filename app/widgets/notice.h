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

enum class NoticeKind { Info, Error, Success };

class TAVIK_APP_EXPORT Notice : public QWidget
{
    Q_OBJECT

public:
    // Shows `text` at the bottom of the window that holds `anchor`. durationMs < 0 uses the
    // default duration. Answers nullptr when `anchor` is null.
    static Notice *post(QWidget *anchor, const QString &text, NoticeKind kind = NoticeKind::Info,
                        int durationMs = -1);
    // The notice showing in the window that holds `widget`, or nullptr.
    static Notice *current(QWidget *widget);

    // How long notices stay when no duration is given (4000 ms; tests shorten it).
    static int defaultDurationMs();
    static void setDefaultDurationMs(int ms);

    QString text() const;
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
    Notice(QWidget *window, const QString &text, NoticeKind kind, int durationMs);
    void relayout();

    NoticeKind m_kind;
    int m_duration;
    bool m_showing = true;
    StyledLabel *m_label;
    TextButton *m_action;
    std::function<void()> m_onAction;
    QTimer m_timer;
};

}  // namespace tavik

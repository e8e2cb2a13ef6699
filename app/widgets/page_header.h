#pragma once

// The head of a page inside `padding`: an optional back button, the title (Poppins of
// `titleSize`, weight 800) over the subtitle (3 units below), an optional trailing control 16
// units to their right; the optional note 12 units below that row; last a hairline divider
// taking 24 units of height. The shell's pages use title size 26 and padding 32, 24, 32, 0.

#include "app_export.h"

#include <QMargins>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tavik {

class Divider;
class IconButton;
class StyledLabel;

class TAVIK_APP_EXPORT PageHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PageHeader(const QString &title = {}, const QString &subtitle = {},
                        const QString &note = {}, QWidget *trailing = nullptr, qreal titleSize = 26,
                        const QMargins &padding = QMargins(32, 24, 32, 0), QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);
    QString note() const;
    void setNote(const QString &note);  // empty: no note, the divider follows the row
    QWidget *trailing() const { return m_trailing; }
    void setTrailing(QWidget *trailing);  // deletes the previous one

    qreal titleSize() const;
    void setTitleSize(qreal size);
    QMargins padding() const;
    void setPadding(const QMargins &padding);

    bool hasBackAction() const { return bool(m_onBack); }
    void setOnBack(std::function<void()> onBack);  // empty removes the back button

    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *subtitleLabel() const { return m_subtitle; }
    StyledLabel *noteLabel() const { return m_note; }
    IconButton *backButton() const { return m_back; }
    Divider *divider() const { return m_divider; }

signals:
    void backRequested();

private:
    QVBoxLayout *m_outer;
    QHBoxLayout *m_row;
    IconButton *m_back;
    StyledLabel *m_title;
    StyledLabel *m_subtitle;
    StyledLabel *m_note;
    QWidget *m_noteGap;
    Divider *m_divider;
    QWidget *m_trailing = nullptr;
    std::function<void()> m_onBack;
};

}  // namespace tavik

#pragma once

// The head of one section of the settings view: unless it is the first, a hairline divider
// taking 32 units of height; then the title in capitals (Poppins 12.5, weight 700, spacing
// 1.1); then 6 units of space. An optional text action sits at the right of the title.

#include "app_export.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace tavik {

class Divider;
class StyledLabel;
class TextButton;

class TAVIK_APP_EXPORT SeccionAjustes : public QWidget
{
    Q_OBJECT

public:
    explicit SeccionAjustes(const QString &titulo = {}, bool primera = false, QWidget *parent = nullptr);

    QString titulo() const { return m_titulo; }
    void setTitulo(const QString &titulo);
    // The text shown: the title in capitals.
    QString shownTitle() const;

    bool primera() const { return m_primera; }
    void setPrimera(bool primera);

    void setAction(const QString &text, std::function<void()> onTap);  // empty text removes it
    bool hasAction() const { return bool(m_onAction); }
    QString actionText() const;

    Divider *divider() const { return m_divider; }
    StyledLabel *titleLabel() const { return m_title; }
    TextButton *actionButton() const { return m_action; }

signals:
    void actionTriggered();

private:
    QString m_titulo;
    bool m_primera;
    Divider *m_divider;
    StyledLabel *m_title;
    TextButton *m_action;
    std::function<void()> m_onAction;
};

}  // namespace tavik

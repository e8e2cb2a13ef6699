#pragma once

// The note box of the store's sheets.

#include "app_export.h"
#include "theme/tavik_theme.h"

#include <QString>
#include <QWidget>

namespace tavik {

class StyledLabel;

// A note box: the text in the colour, on the colour at 10 %, outlined at 30 %.
class TAVIK_APP_EXPORT NotaCard : public QWidget {
    Q_OBJECT
public:
    NotaCard(const QString &text, ColorRole color, QWidget *parent = nullptr);
    QString text() const;
    ColorRole colorRole() const { return m_color; }
    void set(const QString &text, ColorRole color);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledLabel *m_label;
    ColorRole m_color;
};

}  // namespace tavik

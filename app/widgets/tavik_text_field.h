#pragma once

// A filled text field in the theme: a rounded box (radius 14) with an optional leading icon, an
// optional label inside that floats to the top edge while the field has the focus or a text, an
// optional hint shown while the field is empty, and an optional error line under the box in the
// error colour. Bordered fields show a faint border that turns gold with the focus; borderless
// ones show only their fill.
//
//   auto *pin = new TavikTextField(QStringLiteral("PIN"));
//   pin->setLeadingIcon(QStringLiteral("pin"));
//   pin->setDigitsOnly(6);
//   pin->setObscured(true);
//   connect(pin, &TavikTextField::submitted, this, [](const QString &text) { ... });
//
// The text is plain text; the field's accessible name is its label (or its hint).

#include "app_export.h"
#include "theme/text_style.h"

#include <QColor>
#include <QWidget>

class QLineEdit;

namespace tavik {

class StyledLabel;

class TAVIK_APP_EXPORT TavikTextField : public QWidget
{
    Q_OBJECT

public:
    explicit TavikTextField(const QString &label = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }

    QString text() const;
    void setText(const QString &text);
    void clear();

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString hint() const { return m_hint; }
    void setHint(const QString &hint);
    QString leadingIcon() const { return m_icon; }
    void setLeadingIcon(const QString &icon);
    // Empty: no error line.
    QString errorText() const;
    void setErrorText(const QString &text);

    bool bordered() const { return m_bordered; }
    void setBordered(bool bordered);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &fill);
    // The style of the typed text (white, body size unless told otherwise).
    TextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(const TextStyle &style);

    // Accepts digits only, at most `maxLength` of them.
    void setDigitsOnly(int maxLength);
    // Hides the text behind "•".
    void setObscured(bool obscured);
    bool isObscured() const;
    // A locked field shows its text but takes no input and no focus.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

    // The label sits at the top edge (focused or filled) instead of in the middle.
    bool labelFloating() const;
    bool hasFocusedInput() const;
    // The border drawn now (transparent when borderless).
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString &text);
    // Return or Enter in the field.
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int boxHeight() const;
    QRectF boxRect() const;
    void relayout();
    void restyle();

    QString m_label;
    QString m_hint;
    QString m_icon;
    bool m_bordered = true;
    bool m_locked = false;
    QColor m_fill;
    TextStyle m_textStyle;
    QWidget *m_box;
    QLineEdit *m_edit;
    StyledLabel *m_error;
};

}  // namespace tavik

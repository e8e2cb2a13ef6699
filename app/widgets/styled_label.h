#pragma once

// A text in one of the theme's text styles, always plain text (never rich text), drawn with the
// style's letter spacing and line height. One line cut with an ellipsis by default; wrapped
// over several lines with setWrap(true).

#include "app_export.h"
#include "theme/tavik_theme.h"

#include <QHash>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT StyledLabel : public QWidget
{
    Q_OBJECT

public:
    explicit StyledLabel(QWidget *parent = nullptr);
    StyledLabel(const QString &text, TextRole role, QWidget *parent = nullptr);
    StyledLabel(const QString &text, const TextStyle &style, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    TextStyle textStyle() const { return m_style; }
    void setTextStyle(const TextStyle &style);
    void setTextRole(TextRole role) { setTextStyle(tavik::textStyle(role)); }
    QColor color() const { return m_style.color; }
    void setColor(const QColor &color);

    bool wraps() const { return m_wrap; }
    void setWrap(bool wrap);
    // With wrapping, at most this many lines, the last one cut with an ellipsis (0 = no limit).
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // What is drawn at the current width, line by line (after wrapping and eliding).
    QStringList displayedLines() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line
    {
        QString text;
        qreal width;
    };
    QList<Line> layoutLines(qreal width) const;
    qreal lineBox() const;
    QSize marginsSize() const;
    void restyle();
    // Forgets what was measured: the text, style, font or margins changed.
    void remeasure();
    const QList<Line> &linesAt(qreal width) const;

    QString m_text;
    TextStyle m_style;
    bool m_wrap = false;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;

    // What was measured for the current text, style and font: shaping a text is the costly
    // part, and a layout asks for the same sizes many times over.
    mutable qreal m_linesWidth = -1;
    mutable QList<Line> m_lines;
    mutable QHash<int, int> m_heights;  // by width
    mutable QSize m_sizeHint;
    mutable QSize m_minimumSizeHint;
};

}  // namespace tavik

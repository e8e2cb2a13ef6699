/*
 * Draws plain text on a widget, either as one line cut to fit or wrapped over several lines.
 * layoutLines() turns the text into finished lines for a given width; painting and
 * displayedLines() reach it through linesAt(), which keeps the result for the last width, while
 * heightForWidth() calls it directly and keeps just the heights. The cached values are filled from
 * const methods and hold until remeasure() empties them. A setter that alters measurements
 * therefore calls remeasure() first, then updateGeometry() so that layouts ask again, then
 * update(); colour and alignment need just the repaint.
 */
#include "widgets/styled_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavik {

namespace {

const QChar kEllipsis(0x2026);

}  // namespace

StyledLabel::StyledLabel(QWidget *parent) : StyledLabel(QString(), TextRole::BodyMedium, parent) {}

// The qualified call is needed because the class has a textStyle() member of its own, which would
// hide the namespace function.
StyledLabel::StyledLabel(const QString &text, TextRole role, QWidget *parent)
    : StyledLabel(text, tavik::textStyle(role), parent)
{
}

StyledLabel::StyledLabel(const QString &text, const TextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    setAttribute(Qt::WA_TranslucentBackground);
    restyle();
    setAccessibleName(text);
}

void StyledLabel::setText(const QString &text)
{
    // An unchanged text returns early, so callers may set the same text repeatedly without a new
    // layout pass or repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    remeasure();
    updateGeometry();
    update();
}

void StyledLabel::setTextStyle(const TextStyle &style)
{
    // The size policy stays as it is (a caller may have set its own): only the wrapping sets it.
    m_style = style;
    // A new style can change the line height while the font stays equal, so the measurements are
    // dropped explicitly below and not left to the FontChange event.
    setFont(m_style.font());
    remeasure();
    updateGeometry();
    update();
}

void StyledLabel::setColor(const QColor &color)
{
    // The colour has no part in any cached size or line, so a repaint is enough.
    if (color == m_style.color)
        return;
    m_style.color = color;
    update();
}

void StyledLabel::setWrap(bool wrap)
{
    m_wrap = wrap;
    restyle();
}

void StyledLabel::setMaxLines(int lines)
{
    // A negative count becomes 0, which means no limit. The limit is read in the wrapping branch
    // of layoutLines() and has no effect on a single line.
    m_maxLines = std::max(0, lines);
    remeasure();
    updateGeometry();
    update();
}

void StyledLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

// Replaces the whole size policy, including one set by a caller, which is why it runs just at
// construction and when the wrapping is set. Unwrapped, the height is fixed at one line box;
// wrapped, the policy has to announce height-for-width or a layout would not ask heightForWidth().
void StyledLabel::restyle()
{
    setFont(m_style.font());
    QSizePolicy policy(QSizePolicy::Preferred, m_wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_wrap);
    setSizePolicy(policy);
    remeasure();
    updateGeometry();
    update();
}

void StyledLabel::remeasure()
{
    // Widths passed in by a layout are not negative, so -1 makes the next linesAt() lay the text
    // out again. A default QSize is invalid, which is how the two hints are marked as not yet
    // measured.
    m_linesWidth = -1;
    m_lines.clear();
    m_heights.clear();
    m_sizeHint = QSize();
    m_minimumSizeHint = QSize();
}

void StyledLabel::changeEvent(QEvent *event)
{
    // Fonts and margins can change from outside the setters here, for example through a parent's
    // font. The old sizes go before the base class handles the event, so nothing it triggers can
    // read them.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        remeasure();
    QWidget::changeEvent(event);
}

// The returned reference points into the cache: it stays good until the next call with another
// width or the next remeasure().
const QList<StyledLabel::Line> &StyledLabel::linesAt(qreal width) const
{
    if (width != m_linesWidth) {
        m_lines = layoutLines(width);
        m_linesWidth = width;
    }
    return m_lines;
}

// The height given to each line, in pixels. A style of size 16 with a line height of 1.5 gives 24;
// a line height of zero or less falls back to the font's own spacing.
qreal StyledLabel::lineBox() const
{
    if (m_style.lineHeight > 0)
        return m_style.size * m_style.lineHeight;
    return QFontMetricsF(font()).lineSpacing();
}

// Returns no lines for an empty text, so callers that need a height must count at least one line
// themselves. It touches no cache, which lets heightForWidth() try other widths without evicting
// the lines kept for painting.
QList<StyledLabel::Line> StyledLabel::layoutLines(qreal width) const
{
    const QFontMetricsF fm(font());
    QList<Line> out;
    if (m_text.isEmpty())
        return out;
    if (!m_wrap) {
        QString oneLine = m_text;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Half a pixel of tolerance keeps a text from being cut over a rounding difference: at
        // width 100, an advance of 100.4 is still shown whole.
        const QString shown = fm.horizontalAdvance(oneLine) <= width + 0.5
            ? oneLine
            : fm.elidedText(oneLine, Qt::ElideRight, width);
        out.append({shown, fm.horizontalAdvance(shown)});
        return out;
    }

    QString text = m_text;
    // QTextLayout breaks at the line separator character, not at a newline. One character replaces
    // one, so positions in the text are unchanged.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no extent until its width is set, so textLength() may be read only after
        // this. The minimum of 1 covers a width of zero or less.
        line.setLineWidth(std::max<qreal>(1, width));
        // With a limit of 3, the line being made is the last allowed one when two are already
        // stored. It is cut only if text remains after it; otherwise it is stored like the others.
        const bool last = m_maxLines > 0 && out.size() == m_maxLines - 1;
        const int end = line.textStart() + line.textLength();
        if (last && end < text.size()) {
            // The cut line starts from everything that is left, not just from what the layout put
            // on it, so that the ellipsis falls as far right as the width allows.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            QString shown = fm.elidedText(rest, Qt::ElideRight, width);
            // When the remaining text fits once its breaks are spaces, elidedText() returns it
            // without an ellipsis. One is added here to show the limit was reached, and the result
            // is fitted again in case it no longer fits.
            if (!shown.endsWith(kEllipsis))  // the cut fell on a forced line break
                shown = fm.elidedText(shown + kEllipsis, Qt::ElideRight, width);
            out.append({shown, fm.horizontalAdvance(shown)});
            break;
        }
        // The separator and the spaces at a break belong to the laid-out line but are not to be
        // drawn or reported by displayedLines().
        QString part = text.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        while (part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        out.append({part, line.naturalTextWidth()});
    }
    layout.endLayout();
    return out;
}

QStringList StyledLabel::displayedLines() const
{
    QStringList out;
    for (const Line &line : linesAt(contentsRect().width()))
        out << line.text;
    return out;
}

// Judges by the last line as drawn at the current width. An ellipsis that closes the text itself
// does not count as a cut.
bool StyledLabel::isElided() const
{
    const QStringList lines = displayedLines();
    return !lines.isEmpty() && lines.last().endsWith(kEllipsis) && !m_text.endsWith(kEllipsis);
}

QSize StyledLabel::sizeHint() const
{
    if (m_sizeHint.isValid())
        return m_sizeHint;
    const QFontMetricsF fm(font());
    QString oneLine = m_text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qreal natural = fm.horizontalAdvance(oneLine);
    if (m_wrap) {
        qreal widest = 0;
        for (const QString &part : m_text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(part));
        // A wrapped label asks for its widest paragraph, but no more than 420: a paragraph of 600
        // gives 420, plus the side margins. The height is then the one needed at that full width,
        // since heightForWidth() takes the margins off again.
        natural = std::min<qreal>(widest, 420);
        const QMargins m = contentsMargins();
        const int w = int(std::ceil(natural)) + m.left() + m.right();
        m_sizeHint = QSize(w, heightForWidth(w));
        return m_sizeHint;
    }
    // Rounding up matters: an advance of 80.3 asks for 81, so a label given its hint shows the
    // text uncut.
    m_sizeHint = QSize(int(std::ceil(natural)), int(std::ceil(lineBox()))) + marginsSize();
    return m_sizeHint;
}

QSize StyledLabel::minimumSizeHint() const
{
    if (m_minimumSizeHint.isValid())
        return m_minimumSizeHint;
    const QFontMetricsF fm(font());
    // The label may shrink to the width of three ellipses, or to the whole text if that is
    // narrower.
    const qreal ellipsis = fm.horizontalAdvance(kEllipsis) * 3;
    const int w = int(std::ceil(std::min(ellipsis, fm.horizontalAdvance(m_text))));
    m_minimumSizeHint = QSize(w, int(std::ceil(lineBox()))) + marginsSize();
    return m_minimumSizeHint;
}

QSize StyledLabel::marginsSize() const
{
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

int StyledLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int vertical = m.top() + m.bottom();
    if (!m_wrap)
        return int(std::ceil(lineBox())) + vertical;
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    // An empty text still takes the height of one line, so a label does not collapse when its text
    // is cleared.
    const qsizetype lines = std::max<qsizetype>(1, layoutLines(width - m.left() - m.right()).size());
    const int height = int(std::ceil(lines * lineBox())) + vertical;
    // The heights are bounded by emptying the table once it holds 16 widths; a dropped one is
    // simply measured again.
    if (m_heights.size() >= 16)  // a window dragged wider asks at many widths
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void StyledLabel::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    const QList<Line> lines = linesAt(area.width());
    if (lines.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(m_style.color);
    const QFontMetricsF fm(font());
    const qreal box = lineBox();
    const qreal total = box * lines.size();
    qreal top = area.top();
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1; the same holds
    // for right() below. Without a bottom or centre flag the block starts at the top.
    if (m_alignment & Qt::AlignBottom)
        top = area.bottom() + 1 - total;
    else if (m_alignment & Qt::AlignVCenter)
        top = area.top() + (area.height() - total) / 2;
    // The extra space of a line box goes half above and half below the glyphs.
    const qreal inset = (box - (fm.ascent() + fm.descent())) / 2;
    for (const Line &line : lines) {
        qreal x = area.left();
        if (m_alignment & Qt::AlignRight)
            x = area.right() + 1 - line.width;
        else if (m_alignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - line.width) / 2;
        // drawText() with a point takes the baseline, so the ascent is added to the top of the
        // glyphs.
        p.drawText(QPointF(x, top + inset + fm.ascent()), line.text);
        top += box;
    }
}

}  // namespace tavik

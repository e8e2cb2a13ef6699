/*
 * Wraps a frameless line edit in a box with a floating label, an optional icon and an error line
 * beneath. The field paints box, icon and label itself, and the line edit on top draws just its
 * text and hint. m_box is an empty container that the layout positions; its geometry tells the
 * painting where the box is, and relayout() places the edit inside it by hand. Whether the label
 * floats is not stored but worked out from focus and text, so a change of either must repaint the
 * field. Settings that affect fonts or height go through restyle(), which ends in relayout().
 */
#include "widgets/tavik_text_field.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tavik {

namespace {

constexpr int kPadX = 16;
constexpr int kIconSize = 20;
constexpr int kIconGap = 12;
// Distance from the top of the box to the floating label.
constexpr int kLabelTop = 9;
constexpr qreal kFloatingLabelSize = 12;

}  // namespace

TavikTextField::TavikTextField(const QString &label, QWidget *parent)
    : QWidget(parent),
      m_label(label),
      m_fill(color(ColorRole::FieldFill)),
      m_textStyle(tavik::textStyle(TextRole::BodyLarge).withColor(color(ColorRole::TextPrimary))),
      m_box(new QWidget(this)),
      m_edit(new QLineEdit(m_box)),
      m_error(new StyledLabel(QString(), tavik::textStyle(TextRole::BodySmall).withColor(color(ColorRole::Error)), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the field goes on to the line edit, so callers need not know about it.
    setFocusProxy(m_edit);
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus events go to the line edit and not to the field, so the field watches them through
    // eventFilter().
    m_edit->installEventFilter(this);
    m_error->setWrap(true);
    m_error->setContentsMargins(kPadX, 0, kPadX, 0);
    m_error->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_box);
    layout->addWidget(m_error);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The first character typed or set, and the removal of the last, can move the label, which
        // the field paints.
        update();
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { emit submitted(m_edit->text()); });
    restyle();
}

QString TavikTextField::text() const
{
    return m_edit->text();
}

void TavikTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void TavikTextField::clear()
{
    m_edit->clear();
}

void TavikTextField::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    // A label changes the height of the box, the place of the text and the accessible name, so a
    // repaint alone would not do.
    restyle();
}

void TavikTextField::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    restyle();
}

void TavikTextField::setLeadingIcon(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    // The icon shifts the text to the right but leaves the height alone, so the full restyle() is
    // not needed.
    relayout();
    update();
}

QString TavikTextField::errorText() const
{
    return m_error->text();
}

void TavikTextField::setErrorText(const QString &text)
{
    m_error->setText(text);
    // An empty text hides the line, and the layout then gives it neither height nor spacing.
    m_error->setVisible(!text.isEmpty());
    updateGeometry();
}

void TavikTextField::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void TavikTextField::setFillColor(const QColor &fill)
{
    m_fill = fill;
    update();
}

void TavikTextField::setTextStyle(const TextStyle &style)
{
    m_textStyle = style;
    restyle();
}

// For a length of 6 the pattern becomes [0-9]{0,6}. QLineEdit emits returnPressed() only for input
// its validator accepts, so the lower bound of 0 lets Return submit a short or empty entry too.
void TavikTextField::setDigitsOnly(int maxLength)
{
    m_edit->setMaxLength(maxLength);
    m_edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), m_edit));
    // This replaces the hints where setObscured() adds to them, so setObscured() belongs after
    // this call.
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
}

void TavikTextField::setObscured(bool obscured)
{
    m_edit->ensurePolished();  // the style sheet's "•" applies from the first character
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    if (obscured)
        m_edit->setInputMethodHints(m_edit->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

bool TavikTextField::isObscured() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

// A locked field keeps its text but takes neither typing nor focus. Focus it already has is given
// up, or it would go on showing the focused border.
void TavikTextField::setLocked(bool locked)
{
    m_locked = locked;
    m_edit->setReadOnly(locked);
    m_edit->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    if (locked && m_edit->hasFocus())
        m_edit->clearFocus();
    update();
}

bool TavikTextField::labelFloating() const
{
    return !m_label.isEmpty() && (hasFocusedInput() || !m_edit->text().isEmpty());
}

bool TavikTextField::hasFocusedInput() const
{
    return m_edit->hasFocus();
}

QColor TavikTextField::borderColor() const
{
    // paintEvent() recognises the missing border by its alpha of 0.
    if (!m_bordered)
        return Qt::transparent;
    if (hasFocusedInput())
        return color(ColorRole::Gold);
    return withOpacity(color(ColorRole::TextPrimary), 0.12);
}

int TavikTextField::boxHeight() const
{
    const int line = QFontMetrics(m_textStyle.font()).height();
    // A label needs extra room above the text. With a line of 24 the box is max(48, 48) = 48
    // without a label and max(56, 60) = 60 with one.
    return m_label.isEmpty() ? std::max(48, line + 24) : std::max(56, line + 36);
}

QRectF TavikTextField::boxRect() const
{
    return QRectF(m_box->geometry());
}

QSize TavikTextField::sizeHint() const
{
    QSize s(240, boxHeight());
    // isVisibleTo() also answers correctly while the field itself is not yet shown, when
    // isVisible() would be false. The 6 must match the layout's spacing, and 240 stands in until
    // the field has a width.
    if (m_error->isVisibleTo(this))
        s.rheight() += 6 + m_error->heightForWidth(width() > 0 ? width() : 240);
    return s;
}

QSize TavikTextField::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

void TavikTextField::restyle()
{
    QFont font = m_textStyle.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_textStyle.letterSpacing);
    m_edit->setFont(font);
    // The box is painted by the field; the line edit only draws its text.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px;"
                                         " color: %1; lineedit-password-character: 8226; }")
                              .arg(m_textStyle.color.name(QColor::HexArgb)));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, color(ColorRole::TextMuted));
    m_edit->setPalette(pal);
    // With a label, the hint shows once the label has floated out of the way.
    m_edit->setPlaceholderText(m_label.isEmpty() || labelFloating() ? m_hint : QString());
    m_edit->setAccessibleName(m_label.isEmpty() ? m_hint : m_label);
    setAccessibleName(m_edit->accessibleName());
    // The height is set before relayout(), which places the line edit by it.
    m_box->setFixedHeight(boxHeight());
    relayout();
    updateGeometry();
    update();
}

void TavikTextField::relayout()
{
    const QRect box = m_box->rect();
    // 16 without an icon, 16 + 20 + 12 = 48 with one. paintEvent() advances x by the same amounts,
    // so the label starts where the text does; change both together.
    const int left = kPadX + (m_icon.isEmpty() ? 0 : kIconSize + kIconGap);
    const int lineH = QFontMetrics(m_edit->font()).height() + 4;
    int top = (box.height() - lineH) / 2;
    if (!m_label.isEmpty())
        top = box.height() - 10 - lineH;
    m_edit->setGeometry(left, top, std::max(0, box.width() - left - kPadX), lineH);
}

void TavikTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // m_box has no layout of its own, so the line edit would keep its old width without this.
    relayout();
}

bool TavikTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still reaches the line edit. The hint is set again because
    // focus can float the label and so make room for it.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_edit->setPlaceholderText(m_label.isEmpty() || labelFloating() ? m_hint : QString());
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void TavikTextField::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere on the box puts the cursor in the field.
    if (!m_locked && isEnabled() && boxRect().contains(event->position()))
        m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TavikTextField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TavikTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const QColor border = borderColor();
    const qreal bw = hasFocusedInput() ? 1.5 : 1.0;
    p.setBrush(m_fill);
    if (border.alpha() > 0) {
        p.setPen(QPen(border, bw));
        // Moving in by half the pen keeps the stroke within the box; without a border the fill
        // takes the full rectangle.
        p.drawRoundedRect(box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 14, 14);
    } else {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, 14, 14);
    }

    const bool dim = m_locked || !isEnabled();
    qreal x = box.left() + kPadX;
    if (!m_icon.isEmpty()) {
        const QColor iconColor = color(ColorRole::TextMuted);
        paintIcon(p, QRectF(x, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize), m_icon,
                  dim ? withOpacity(iconColor, 0.6) : iconColor);
        x += kIconSize + kIconGap;
    }

    if (!m_label.isEmpty()) {
        const bool floating = labelFloating();
        // At rest the label has the full text size and is centred in the box like a hint; once
        // floating it shrinks to 12 and turns gold while the field has the focus.
        TextStyle style = tavik::textStyle(TextRole::BodyLarge).withColor(color(ColorRole::TextMuted));
        if (floating) {
            style = style.withSize(kFloatingLabelSize);
            if (hasFocusedInput())
                style.color = color(ColorRole::Gold);
        }
        p.setFont(style.font());
        p.setPen(style.color);
        const qreal right = box.right() - kPadX;
        QRectF area;
        if (floating)
            area = QRectF(x, box.top() + kLabelTop, right - x, QFontMetricsF(style.font()).height());
        else
            area = QRectF(x, box.top(), right - x, box.height());
        // A label wider than the space between the icon and the right padding is cut with an
        // ellipsis, in both positions.
        const QString shown = QFontMetricsF(style.font()).elidedText(m_label, Qt::ElideRight, area.width());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

}  // namespace tavik

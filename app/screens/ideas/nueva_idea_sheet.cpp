/*
 * Edits the text of a new idea and hands it to the bottom sheet around it. A change of the text
 * runs limitLength, which keeps the field within the limit, remembers the accepted text and cursor
 * for the next change, and refreshes the counter. The save button and the Enter key caught by
 * eventFilter both end in guardar, whose answer the ideas screen receives when the sheet closes
 * and sends to the controller.
 */
#include "screens/ideas/nueva_idea_sheet.h"

#include "screens/ideas/ideas_format.h"
#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/gold_button.h"
#include "widgets/styled_label.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace tavik {

NuevaIdeaSheet::NuevaIdeaSheet(QWidget *parent)
    : QWidget(parent), m_field(new QPlainTextEdit(this)),
      m_counter(new StyledLabel(QStringLiteral("0/400"), TextRole::LabelSmall, this)),
      m_save(new GoldButton(QStringLiteral("Guardar"), this))
{
    auto *title = new StyledLabel(QStringLiteral("Nueva idea"), TextRole::TitleLarge, this);

    m_field->setPlaceholderText(QStringLiteral("Lo que se te ocurrió"));
    m_field->setAccessibleName(QStringLiteral("Nueva idea"));
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Set before the height is worked out, since the line spacing below comes from this font.
    m_field->setFont(textStyle(TextRole::BodyLarge).font());
    // Room for three lines; longer text scrolls inside the field.
    const int line = m_field->fontMetrics().lineSpacing();
    // With a line spacing of 20, a margin of 4 and a frame of 1 this gives 60 + 8 + 2 + 16 = 86.
    m_field->setFixedHeight(3 * line + 2 * int(m_field->document()->documentMargin()) + 2 * m_field->frameWidth() + 16);
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { limitLength(); });
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { m_lastCursor = m_field->textCursor().position(); });

    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_save->setIconName(QStringLiteral("check"));
    m_save->setOnTap([this] { guardar(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(0);
    column->addWidget(title);
    column->addSpacing(16);
    column->addWidget(m_field);
    column->addSpacing(4);
    column->addWidget(m_counter);
    column->addSpacing(12);
    column->addWidget(m_save);
}

void NuevaIdeaSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The field takes the focus at once (after the sheet has taken it for itself).
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void NuevaIdeaSheet::limitLength()
{
    const QString text = m_field->toPlainText();
    if (text.size() > IdeasFormat::kMaxLength) {
        // A full field refuses what is typed; otherwise the text is cut at the limit.
        const bool wasFull = m_lastText.size() == IdeasFormat::kMaxLength;
        // Typing one character into a text of 400 puts back the previous text and cursor; pasting
        // 100 after 350 keeps the first 400, with the cursor no further than 400.
        const int position = wasFull ? m_lastCursor : std::min(m_field->textCursor().position(), int(IdeasFormat::kMaxLength));
        // setPlainText would otherwise emit textChanged and enter this method again; the cursor
        // signal is held back too, hence the explicit update of m_lastCursor below.
        const QSignalBlocker block(m_field);
        m_field->setPlainText(wasFull ? m_lastText : text.left(IdeasFormat::kMaxLength));
        QTextCursor cursor = m_field->textCursor();
        cursor.setPosition(position);
        m_field->setTextCursor(cursor);
    }
    m_lastText = m_field->toPlainText();
    m_lastCursor = m_field->textCursor().position();
    m_counter->setText(QStringLiteral("%1/%2").arg(m_field->toPlainText().size()).arg(IdeasFormat::kMaxLength));
}

void NuevaIdeaSheet::guardar()
{
    const auto texto = IdeasFormat::textoNuevaIdea(m_field->toPlainText());
    if (!texto)
        return;
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->finish(*texto);
}

bool NuevaIdeaSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            // The key is consumed even when guardar finds only blanks, so no line break reaches
            // the field.
            guardar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavik

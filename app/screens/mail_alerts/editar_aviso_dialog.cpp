#include "screens/mail_alerts/editar_aviso_dialog.h"

#include "theme/tavik_theme.h"
#include "widgets/chip.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kContentWidth = 420;
constexpr int kMargin = 24;
constexpr int kPadding = 24;
constexpr qreal kRadius = 28;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
}  // namespace

QString EditarAvisoDialog::kEjemploRemitente = QStringLiteral("ana@ejemplo.com");

QString EditarAvisoDialog::hintPara(const QString &tipo)
{
    if (tipo == s("asunto"))
        return s("Palabras del asunto");
    return s("Nombre o correo (") + kEjemploRemitente + s(")");
}

EditarAvisoDialog *EditarAvisoDialog::open(QWidget *anchor, const CorreoAviso &aviso)
{
    if (!anchor)
        return nullptr;
    return new EditarAvisoDialog(anchor->window(), aviso);
}

EditarAvisoDialog::EditarAvisoDialog(QWidget *window, const CorreoAviso &aviso)
    : QWidget(window), m_panelWidget(new QWidget(this)), m_field(new TavikTextField),
      m_note(new StyledLabel(s("Con una dirección, Tavik también avisa si llega de una muy parecida."),
                             textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted)))),
      m_cancel(new TextButton(s("Cancelar"))), m_save(new TextButton(s("Guardar"))),
      m_previousFocus(QApplication::focusWidget())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(s("Editar aviso"));
    m_tipo = (aviso.tipo == s("asunto") || aviso.tipo == s("remitente")) ? aviso.tipo : s("cualquiera");
    m_note->setWrap(true);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_field->setText(aviso.valor);
    m_field->setBordered(true);

    auto *column = new QVBoxLayout(m_panelWidget);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 8);
    column->setSpacing(0);
    column->addWidget(new StyledLabel(s("Editar aviso"), TextRole::TitleLarge));
    column->addSpacing(16);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    const QList<std::pair<QString, QString>> opciones{
        {s("Remitente"), s("remitente")}, {s("Asunto"), s("asunto")}, {s("Cualquier correo"), s("cualquiera")}};
    for (const auto &[label, tipo] : opciones) {
        auto *chip = new Chip(label);
        chip->setSelectable(true);
        chip->setSelected(tipo == m_tipo);
        connect(chip, &QAbstractButton::clicked, this, [this, tipo = tipo] { setTipo(tipo); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    column->addSpacing(16);
    column->addWidget(m_field);
    column->addSpacing(8);
    column->addWidget(m_note);
    column->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { finish(true); });
    connect(m_field, &TavikTextField::submitted, this, [this] { finish(true); });

    window->installEventFilter(this);
    setGeometry(window->rect());
    setTipo(m_tipo);
    raise();
    show();
    if (m_field->isVisible())
        m_field->lineEdit()->setFocus(Qt::PopupFocusReason);
    else
        m_chips.value(2)->setFocus(Qt::PopupFocusReason);
}

QString EditarAvisoDialog::texto() const
{
    return m_field->text();
}

void EditarAvisoDialog::setTipo(const QString &tipo)
{
    m_tipo = tipo;
    const QStringList tipos{s("remitente"), s("asunto"), s("cualquiera")};
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(tipos.value(i) == tipo);
    const bool conCampo = tipo != s("cualquiera");
    m_field->setVisible(conCampo);
    m_field->setHint(hintPara(tipo));
    m_note->setVisible(tipo == s("remitente"));
    if (conCampo && isVisible())
        m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    relayout();
}

void EditarAvisoDialog::relayout()
{
    const int w = std::max(0, std::min(kContentWidth + 2 * kPadding, width() - 2 * kMargin));
    QLayout *l = m_panelWidget->layout();
    l->invalidate();
    l->activate();
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    m_panel = QRect((width() - w) / 2, std::max(kMargin, (height() - h) / 2), w, h);
    m_panelWidget->setGeometry(m_panel);
    update();
}

bool EditarAvisoDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void EditarAvisoDialog::finish(const QVariant &answer)
{
    if (!m_open)
        return;
    m_open = false;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT closed(answer);
    deleteLater();
}

void EditarAvisoDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), tavik::color(ColorRole::Scrim));
    const QRectF panel = QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
    p.setBrush(tavik::color(ColorRole::FieldFill));
    p.drawRoundedRect(panel, kRadius, kRadius);
}

void EditarAvisoDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel.contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void EditarAvisoDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tavik

/*
 * Builds the panel that edits an alert's kind and value, and keeps chips, field and note in step
 * with the chosen kind. The constructor lays out and connects the widgets, then runs setTipo(),
 * the same path that later chip clicks take. Saving only finishes the dialog with true: the alert
 * is not written here, so the opener reads tipo() and texto().
 */
#include "screens/mail_alerts/editar_aviso_dialog.h"

#include "theme/tavik_theme.h"
#include "widgets/chip.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kContentWidth = 420;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

InWindowDialogOptions aspecto()
{
    InWindowDialogOptions o;
    // The side padding is added on top so that the content keeps its 420; paddings of 20 each
    // would give 460.
    o.width = kContentWidth + o.padding.left() + o.padding.right();
    o.buttonsGap = 16;
    return o;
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
    return new EditarAvisoDialog(anchor, aviso);
}

EditarAvisoDialog::EditarAvisoDialog(QWidget *anchor, const CorreoAviso &aviso)
    : InWindowDialog(anchor, s("Editar aviso"), aspecto()), m_field(new TavikTextField),
      m_note(new StyledLabel(s("Con una dirección, Tavik también avisa si llega de una muy parecida."),
                             textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextMuted)))),
      m_cancel(new TextButton(s("Cancelar"))), m_save(new TextButton(s("Guardar")))
{
    // An unrecognised kind becomes "cualquiera", so the dialog starts with one chip selected.
    m_tipo = (aviso.tipo == s("asunto") || aviso.tipo == s("remitente")) ? aviso.tipo : s("cualquiera");
    m_note->setWrap(true);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_field->setText(aviso.valor);
    m_field->setBordered(true);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // This order must match `tipos` in setTipo() and the index 2 passed to start() below, as chips
    // are found by position.
    const QList<std::pair<QString, QString>> opciones{
        {s("Remitente"), s("remitente")}, {s("Asunto"), s("asunto")}, {s("Cualquier correo"), s("cualquiera")}};
    for (const auto &[label, tipo] : opciones) {
        auto *chip = new Chip(label);
        chip->setSelectable(true);
        chip->setSelected(tipo == m_tipo);
        // The init-capture gives each handler its own copy of the kind, which outlives the loop.
        connect(chip, &QAbstractButton::clicked, this, [this, tipo = tipo] { setTipo(tipo); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    body()->addLayout(chips);
    body()->addSpacing(16);
    body()->addWidget(m_field);
    body()->addSpacing(8);
    body()->addWidget(m_note);
    addButton(m_cancel);
    addButton(m_save);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { finish(true); });
    connect(m_field, &TavikTextField::submitted, this, [this] { finish(true); });

    setTipo(m_tipo);
    // isVisibleTo() tells whether the field would show along with the dialog, even before the
    // dialog itself is visible. When the field is hidden, the "Cualquier correo" chip is passed
    // instead.
    start(m_field->isVisibleTo(this) ? static_cast<QWidget *>(m_field->lineEdit()) : m_chips.value(2));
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
    // The call from the constructor skips this while the dialog is not yet visible; start() is
    // given the first focus target.
    if (conCampo && isVisible())
        m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    relayout();
}

}  // namespace tavik

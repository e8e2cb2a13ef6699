/*
 * Builds four dialogs over the Files screen, each created through a static open() that returns
 * null without an anchor and otherwise constructs the dialog, fills body(), adds the buttons and
 * ends with start(). Answers leave through finish(), while dismiss() closes without one. Three of
 * them answer straight from user input. The mail dialog waits on a service, so it keeps its state
 * in m_cuentas, m_elegida, m_errorText and m_enviando, and refrescar() brings the widgets in line
 * with those fields. Its service replies check isOpen() first, because the dialog may have closed
 * during the wait.
 */
#include "screens/files/archivos_dialogos.h"

#include "screens/files/files_format.h"
#include "theme/fonts.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tavik {

namespace {
// Side padding, counted twice in the widths below: 420 + 2 * 24 makes a panel 468 wide.
constexpr int kPadding = 24;
constexpr int kFieldWidth = 420;

// The look of the Files screen's dialogs: corners of 20 and a smaller, bolder title.
InWindowDialogOptions aspecto(int width)
{
    InWindowDialogOptions o;
    o.width = width;
    o.radius = 20;
    o.titleStyle = textStyle(TextRole::TitleMedium).withSize(17).withWeight(700);
    return o;
}

// The editor and the mail dialog: a glyph before a title in the titles' weight, closer to the
// body.
InWindowDialogOptions aspectoConIcono(const QString &icon, int width, int height = 0)
{
    // Takes the width and the corners from aspecto() but replaces its title style whole, so the
    // size of 17 set there does not carry over. The height stays 0 unless the caller gives one, as
    // the editor does with 560.
    InWindowDialogOptions o = aspecto(width);
    o.height = height;
    o.padding = QMargins(kPadding, 20, kPadding, 16);
    o.titleStyle = textStyle(TextRole::TitleMedium).withWeight(700);
    o.icon = icon;
    o.titleGap = 14;
    o.buttonsGap = 14;
    return o;
}

StyledLabel *etiquetaCampo(const QString &text)
{
    return new StyledLabel(text, TextRole::LabelLarge);
}

// The parent is dereferenced for its device pixel ratio, so it must not be null. The fixed size
// keeps a layout from stretching the label around the glyph.
QWidget *icono(const QString &icon, const QColor &c, int size, QWidget *parent)
{
    auto *v = new QLabel(parent);
    v->setPixmap(iconPixmap(icon, size, c, parent->devicePixelRatioF()));
    v->setFixedSize(size, size);
    return v;
}
}  // namespace

// --- PedirTextoDialog ---

PedirTextoDialog *PedirTextoDialog::open(QWidget *anchor, const QString &label, const QString &initial,
                                         const QString &title, int lineas)
{
    if (!anchor)
        return nullptr;
    return new PedirTextoDialog(anchor, label, initial, title, lineas);
}

// Exactly one of m_line and m_multi is created: a lineas of 1 or less gives the single-line field,
// 2 or more the multi-line box. The other stays null for the dialog's life, and text(), setText()
// and field() tell the two cases apart by testing m_line.
PedirTextoDialog::PedirTextoDialog(QWidget *anchor, const QString &label, const QString &initial,
                                   const QString &title, int lineas)
    : InWindowDialog(anchor, title,
                     [] {
                         InWindowDialogOptions o = aspecto(kFieldWidth + 2 * kPadding);
                         o.padding.setBottom(kPadding - 4);
                         return o;
                     }()),
      m_cancel(new TextButton(QStringLiteral("Cancelar"))), m_accept(new GoldButton(QStringLiteral("Aceptar")))
{
    body()->addWidget(etiquetaCampo(label));
    body()->addSpacing(6);
    QWidget *f;
    if (lineas <= 1) {
        m_line = new QLineEdit(initial);
        m_line->setAccessibleName(label);
        // Return accepts here just as the button does. In the multi-line box it inserts a line
        // break, so only the button accepts there.
        connect(m_line, &QLineEdit::returnPressed, this, [this] { finish(text()); });
        f = m_line;
    } else {
        m_multi = new QPlainTextEdit;
        m_multi->setPlainText(initial);
        m_multi->setAccessibleName(label);
        // Tab moves on to the buttons instead of typing a tab character, which keeps them
        // reachable from the keyboard.
        m_multi->setTabChangesFocus(true);
        f = m_multi;
    }
    body()->addWidget(f);
    if (m_multi) {
        const int lh = m_multi->fontMetrics().lineSpacing();
        // Room for the requested lines plus 24: with a line spacing of 17 and lineas at 3, the
        // height is 17 * 3 + 24 = 75.
        m_multi->setFixedHeight(lh * lineas + 24);
    }
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_accept->setFixedHeight(40);
    addButton(m_cancel);
    addButton(m_accept);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    m_accept->setOnTap([this] { finish(text()); });
    // The prefilled text starts selected, so typing replaces it. The multi-line box leaves its
    // text unselected.
    if (m_line)
        m_line->selectAll();
    start(f);
}

QString PedirTextoDialog::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void PedirTextoDialog::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

QWidget *PedirTextoDialog::field() const
{
    // The cast gives both branches one type, since pointers to the two field classes do not
    // convert to each other.
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

// --- ConfirmarPapeleraDialog ---

ConfirmarPapeleraDialog *ConfirmarPapeleraDialog::open(QWidget *anchor, const QString &fileName)
{
    if (!anchor)
        return nullptr;
    return new ConfirmarPapeleraDialog(anchor, fileName);
}

ConfirmarPapeleraDialog::ConfirmarPapeleraDialog(QWidget *anchor, const QString &fileName)
    : InWindowDialog(anchor, QStringLiteral("¿Mandar a la Papelera?"), aspecto(kFieldWidth + 2 * kPadding)),
      m_cancel(new TextButton(QStringLiteral("Cancelar"))),
      m_trash(new TextButton(QStringLiteral("Mandar a la Papelera")))
{
    auto *content = new StyledLabel(
        fileName + QStringLiteral("\n\nVa a la Papelera del sistema: puedes devolverlo desde el Finder."),
        TextRole::BodyMedium);
    content->setWrap(true);
    body()->addWidget(content);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_trash->setColor(tavik::color(ColorRole::Error));
    addButton(m_cancel);
    addButton(m_trash);
    // An explicit no is the valid answer false, while Esc or a click outside gives an invalid one.
    // Callers should therefore act only on a true value and not take a valid answer as consent.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_trash, &QAbstractButton::clicked, this, [this] { finish(true); });
    // The harmless button goes to start(), not the one that moves the file.
    start(m_cancel);
}

// --- EditorDialog ---

EditorDialog *EditorDialog::open(QWidget *anchor, const QString &fileName, const QString &text)
{
    if (!anchor)
        return nullptr;
    return new EditorDialog(anchor, fileName, text);
}

EditorDialog::EditorDialog(QWidget *anchor, const QString &fileName, const QString &text)
    : InWindowDialog(anchor, fileName, aspectoConIcono(QStringLiteral("edit_note"), 760, 560)),
      m_editor(new QPlainTextEdit), m_close(new TextButton(QStringLiteral("Cerrar sin guardar"))),
      m_save(new GoldButton(QStringLiteral("Guardar")))
{
    // The stretch of 1 hands the text whatever height the title and the buttons leave of the 560.
    body()->addWidget(m_editor, 1);
    loadBundledFonts();  // the monospace family is registered after the first frame
    const TextStyle mono = textStyle(TextRole::Mono);
    m_editor->setFont(mono.font());
    m_editor->setPlainText(text);
    m_editor->setAccessibleName(fileName);
    // Tab types a tab character here, unlike in the prompt above, because it can be part of the
    // edited text.
    m_editor->setTabChangesFocus(false);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->moveCursor(QTextCursor::Start);
    m_close->setColor(tavik::color(ColorRole::TextMuted));
    m_save->setFixedHeight(40);
    addButton(m_close);
    addButton(m_save);
    connect(m_close, &QAbstractButton::clicked, this, [this] { dismiss(); });
    m_save->setOnTap([this] { finish(texto()); });
    start(m_editor);
}

QString EditorDialog::texto() const
{
    // The raw text separates blocks with U+2029, so two lines "a" and "b" come back as a, U+2029,
    // b and leave as a, LF, b. Only that separator is replaced.
    QString t = m_editor->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return t;
}

// --- CorreoDialog ---

CorreoDialog *CorreoDialog::open(QWidget *anchor, MailService *mail, const WsFile &file)
{
    if (!anchor)
        return nullptr;
    return new CorreoDialog(anchor, mail, file);
}

// A null mail is accepted: the dialog still opens, showing an error and with both sending buttons
// disabled. The subject and the message come prefilled from the file's name.
CorreoDialog::CorreoDialog(QWidget *anchor, MailService *mail, const WsFile &file)
    : InWindowDialog(anchor, QStringLiteral("Enviar por correo"),
                     [] {
                         InWindowDialogOptions o = aspectoConIcono(QStringLiteral("mail"), 560);
                         o.buttonsGap = 12;
                         return o;
                     }()),
      m_mail(mail), m_file(file), m_loading(new QProgressBar(panel())), m_cuentasBox(new QComboBox(panel())),
      m_enviarDesde(new StyledLabel(QStringLiteral("Enviar desde"), TextRole::LabelLarge, panel())),
      m_desde(new StyledLabel(panel())), m_para(new QLineEdit(panel())), m_asunto(new QLineEdit(file.name(), panel())),
      m_cuerpo(new QPlainTextEdit(panel())),
      m_error(new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withColor(tavik::color(ColorRole::Error)),
                              panel())),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), panel())),
      m_draft(new TextButton(QStringLiteral("Preparar borrador"), panel())),
      m_send(new GoldButton(QStringLiteral("Enviar ahora"), panel()))
{
    QVBoxLayout *col = body();

    // Equal limits of 0 turn the bar into a busy indicator, as the wait for the accounts has no
    // measurable progress.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(3);
    m_loading->setAccessibleName(QStringLiteral("Cargando cuentas"));
    m_loading->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                            "QProgressBar::chunk { background: %2; }")
                                 .arg(tavik::color(ColorRole::Hairline).name(QColor::HexArgb),
                                      tavik::color(ColorRole::Gold).name(QColor::HexArgb)));
    col->addWidget(m_loading);
    m_enviarDesde->setObjectName(QStringLiteral("enviarDesde"));
    col->addWidget(m_enviarDesde);
    col->addWidget(m_cuentasBox);
    m_cuentasBox->setAccessibleName(QStringLiteral("Enviar desde"));
    col->addWidget(m_desde);
    m_desde->setTextStyle(textStyle(TextRole::BodyMedium));
    col->addSpacing(12);

    // Appends a caption and its field to the column, so the order of the calls below is the order
    // on screen. The caption also serves as the field's accessible name.
    const auto campo = [&](const QString &label, QWidget *w) {
        col->addWidget(etiquetaCampo(label));
        col->addSpacing(4);
        w->setAccessibleName(label);
        col->addWidget(w);
        col->addSpacing(10);
    };
    campo(QStringLiteral("Para (separá con comas)"), m_para);
    campo(QStringLiteral("Asunto"), m_asunto);
    m_cuerpo->setPlainText(QStringLiteral("Te comparto ") + file.name() + QStringLiteral(".\n"));
    m_cuerpo->setTabChangesFocus(true);
    m_cuerpo->setFixedHeight(m_cuerpo->fontMetrics().lineSpacing() * 4 + 24);
    campo(QStringLiteral("Mensaje"), m_cuerpo);

    auto *adjunto = new QHBoxLayout;
    adjunto->setSpacing(8);
    adjunto->addWidget(icono(iconoDe(file), colorDe(file), 15, panel()));
    adjunto->addWidget(new StyledLabel(file.name() + QStringLiteral(" · ") + tamanoLegible(file.size),
                                       textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextSecondary))),
                       1);
    col->addLayout(adjunto);
    col->addSpacing(8);
    m_error->setWrap(true);
    col->addWidget(m_error);

    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_draft->setColor(tavik::color(ColorRole::TextPrimary));
    m_send->setFixedHeight(40);
    addButton(m_cancel);
    addButton(m_draft);
    addButton(m_send);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    connect(m_draft, &QAbstractButton::clicked, this, [this] { mandar(false); });
    m_send->setOnTap([this] { mandar(true); });
    // The activated signal comes only from a choice by the user. The clear() and setCurrentIndex()
    // calls in refrescar() therefore never change m_elegida, which starts as the first account and
    // matches index 0 of the box.
    connect(m_cuentasBox, &QComboBox::activated, this, [this](int i) {
        if (m_cuentas && i >= 0 && i < m_cuentas->size())
            m_elegida = m_cuentas->at(i);
    });
    // Loading goes first so that, without a service, the first refrescar() already shows the error
    // instead of the loading bar.
    cargarCuentas();
    refrescar();
    start(m_para);
}

// Fills m_cuentas, where nullopt means still loading and an empty list means loading ended with
// nothing to send from. That difference is what stops the bar in the error cases. m_elegida is set
// only when there is a first account, and without it refrescar() keeps the sending buttons
// disabled.
void CorreoDialog::cargarCuentas()
{
    if (!m_mail) {
        m_cuentas = QList<CuentaCorreo>();
        m_errorText = MailService::kSoloMacOS;
        return;
    }
    m_mail->cuentas(this, [this](const MailRespuesta<QList<CuentaCorreo>> &r) {
        if (!isOpen())
            return;
        if (r.ok()) {
            m_cuentas = *r.valor;
            if (m_cuentas->isEmpty())
                m_errorText = QStringLiteral("Mail no tiene cuentas configuradas.");
            else
                m_elegida = m_cuentas->first();
        } else if (r.noDisponible) {
            m_cuentas = QList<CuentaCorreo>();
            m_errorText = r.noDisponible->mensaje;
        } else {
            return;  // keeps loading; "Cancelar" still closes
        }
        refrescar();
    });
}

// Derives visibility, texts and enabled state from the fields, so it can run again after any of
// them changes. With no accounts no sender row shows, with one its address is plain text, and with
// two or more the caption and the box appear.
void CorreoDialog::refrescar()
{
    const bool cargando = !m_cuentas.has_value();
    m_loading->setVisible(cargando);
    const qsizetype n = m_cuentas ? m_cuentas->size() : 0;
    m_enviarDesde->setVisible(n >= 2);
    m_cuentasBox->setVisible(n >= 2);
    // The box is filled only when its count differs from the list's. With three accounts the first
    // pass goes from 0 to 3 entries, and later passes find 3 and leave the user's choice alone.
    if (n >= 2 && m_cuentasBox->count() != n) {
        m_cuentasBox->clear();
        for (const CuentaCorreo &c : *m_cuentas)
            m_cuentasBox->addItem(c.nombre + QStringLiteral(" · ") + c.direccion);
        m_cuentasBox->setCurrentIndex(0);
    }
    m_desde->setVisible(n == 1);
    if (n == 1)
        m_desde->setText(QStringLiteral("Desde ") + m_cuentas->first().direccion);
    m_error->setVisible(m_errorText.has_value());
    m_error->setText(m_errorText.value_or(QString()));
    // Cancelling is blocked while a message is on its way, since its outcome is still to be
    // reported here.
    m_cancel->setEnabled(!m_enviando);
    const bool puede = m_elegida.has_value() && !m_enviando;
    m_draft->setEnabled(puede);
    m_send->setEnabled(puede);
    // Rows may have appeared or vanished above, so the panel is laid out again last.
    relayout();
}

// Hands the message to Mail, to be sent when enviar is true or opened as a draft otherwise. It is
// public, so it repeats the conditions of the buttons itself. The m_enviando flag also stops a
// second call before the reply arrives.
void CorreoDialog::mandar(bool enviar)
{
    if (!m_elegida || m_enviando || !m_mail)
        return;
    m_enviando = true;
    refrescar();
    // Copied before the call and captured by value: the account box stays usable during sending,
    // and the notice must name the address this message was given.
    const QString direccion = m_elegida->direccion;
    m_mail->redactar(destinatarios(m_para->text()), m_asunto->text(), m_cuerpo->toPlainText(), direccion, enviar,
                     QStringList{m_file.path}, this, [this, enviar, direccion](const MailRespuesta<Nada> &r) {
                         if (!isOpen())
                             return;
                         if (r.ok()) {
                             finish(enviar ? QStringLiteral("Enviado desde ") + direccion + QLatin1Char('.')
                                           : QStringLiteral("Borrador abierto en Mail."));
                             return;
                         }
                         // Clearing the flag before refreshing enables the buttons again, so the
                         // user can retry with the fields as they were.
                         m_enviando = false;
                         m_errorText = r.noDisponible ? r.noDisponible->mensaje : r.fallo;
                         refrescar();
                     });
}

}  // namespace tavik

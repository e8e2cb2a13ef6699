#include "screens/files/archivos_dialogos.h"

#include "screens/files/files_format.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tavik {

namespace {
constexpr int kMargin = 24;
constexpr int kPadding = 24;
constexpr qreal kRadius = 20;
constexpr int kFieldWidth = 420;

TextStyle tituloDialogo()
{
    return textStyle(TextRole::TitleMedium).withSize(17).withWeight(700);
}

StyledLabel *etiquetaCampo(const QString &text, QWidget *parent)
{
    auto *l = new StyledLabel(text, TextRole::LabelLarge, parent);
    return l;
}

QHBoxLayout *filaBotones()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    return row;
}

QWidget *iconoTitulo(const QString &icon, const QColor &c, int size, QWidget *parent)
{
    auto *v = new QLabel(parent);
    v->setPixmap(iconPixmap(icon, size, c, parent->devicePixelRatioF()));
    v->setFixedSize(size, size);
    return v;
}
}  // namespace

// --- DialogoArchivos ---

DialogoArchivos::DialogoArchivos(QWidget *window, const QString &accessibleName, int width, int height)
    : QWidget(window), m_panelWidget(new QWidget(this)), m_width(width), m_height(height),
      m_previousFocus(QApplication::focusWidget())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(accessibleName);
    m_panelWidget->setAccessibleName(accessibleName);
    window->installEventFilter(this);
    setGeometry(window->rect());
}

void DialogoArchivos::start(QWidget *focus)
{
    relayout();
    raise();
    show();
    if (focus)
        focus->setFocus(Qt::PopupFocusReason);
}

void DialogoArchivos::relayout()
{
    const int w = std::max(0, std::min(m_width, width() - 2 * kMargin));
    int h = m_height;
    if (h <= 0) {
        QLayout *l = m_panelWidget->layout();
        h = l && l->hasHeightForWidth() ? l->totalHeightForWidth(w) : m_panelWidget->sizeHint().height();
    }
    h = std::max(0, std::min(h, height() - 2 * kMargin));
    m_panel = QRect((width() - w) / 2, std::max(kMargin, (height() - h) / 2), w, h);
    m_panelWidget->setGeometry(m_panel);
    update();
}

bool DialogoArchivos::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void DialogoArchivos::finish(const QVariant &answer)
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

void DialogoArchivos::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), tavik::color(ColorRole::Scrim));
    p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
    p.setBrush(tavik::color(ColorRole::FieldFill));
    p.drawRoundedRect(QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void DialogoArchivos::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel.contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void DialogoArchivos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- PedirTextoDialog ---

PedirTextoDialog *PedirTextoDialog::open(QWidget *anchor, const QString &label, const QString &initial,
                                         const QString &title, int lineas)
{
    if (!anchor)
        return nullptr;
    return new PedirTextoDialog(anchor->window(), label, initial, title, lineas);
}

PedirTextoDialog::PedirTextoDialog(QWidget *window, const QString &label, const QString &initial,
                                   const QString &title, int lineas)
    : DialogoArchivos(window, title, kFieldWidth + 2 * kPadding),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), m_panelWidget)),
      m_accept(new GoldButton(QStringLiteral("Aceptar"), m_panelWidget))
{
    auto *col = new QVBoxLayout(m_panelWidget);
    col->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 4);
    col->setSpacing(0);
    col->addWidget(new StyledLabel(title, tituloDialogo(), m_panelWidget));
    col->addSpacing(16);
    col->addWidget(etiquetaCampo(label, m_panelWidget));
    col->addSpacing(6);
    QWidget *f;
    if (lineas <= 1) {
        m_line = new QLineEdit(initial, m_panelWidget);
        m_line->setAccessibleName(label);
        connect(m_line, &QLineEdit::returnPressed, this, [this] { finish(text()); });
        f = m_line;
    } else {
        m_multi = new QPlainTextEdit(m_panelWidget);
        m_multi->setPlainText(initial);
        m_multi->setAccessibleName(label);
        m_multi->setTabChangesFocus(true);
        const int lh = m_multi->fontMetrics().lineSpacing();
        m_multi->setFixedHeight(lh * lineas + 24);
        f = m_multi;
    }
    col->addWidget(f);
    col->addSpacing(20);
    auto *row = filaBotones();
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_accept->setFixedHeight(40);
    row->addWidget(m_cancel);
    row->addWidget(m_accept);
    col->addLayout(row);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    m_accept->setOnTap([this] { finish(text()); });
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
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

// --- ConfirmarPapeleraDialog ---

ConfirmarPapeleraDialog *ConfirmarPapeleraDialog::open(QWidget *anchor, const QString &fileName)
{
    if (!anchor)
        return nullptr;
    return new ConfirmarPapeleraDialog(anchor->window(), fileName);
}

ConfirmarPapeleraDialog::ConfirmarPapeleraDialog(QWidget *window, const QString &fileName)
    : DialogoArchivos(window, QStringLiteral("¿Mandar a la Papelera?"), kFieldWidth + 2 * kPadding),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), m_panelWidget)),
      m_trash(new TextButton(QStringLiteral("Mandar a la Papelera"), m_panelWidget))
{
    auto *col = new QVBoxLayout(m_panelWidget);
    col->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 8);
    col->setSpacing(0);
    col->addWidget(new StyledLabel(QStringLiteral("¿Mandar a la Papelera?"), tituloDialogo(), m_panelWidget));
    col->addSpacing(16);
    auto *content = new StyledLabel(
        fileName + QStringLiteral("\n\nVa a la Papelera del sistema: puedes devolverlo desde el Finder."),
        TextRole::BodyMedium, m_panelWidget);
    content->setWrap(true);
    col->addWidget(content);
    col->addSpacing(20);
    auto *row = filaBotones();
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_trash->setColor(tavik::color(ColorRole::Error));
    row->addWidget(m_cancel);
    row->addWidget(m_trash);
    col->addLayout(row);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_trash, &QAbstractButton::clicked, this, [this] { finish(true); });
    start(m_cancel);
}

// --- EditorDialog ---

EditorDialog *EditorDialog::open(QWidget *anchor, const QString &fileName, const QString &text)
{
    if (!anchor)
        return nullptr;
    return new EditorDialog(anchor->window(), fileName, text);
}

EditorDialog::EditorDialog(QWidget *window, const QString &fileName, const QString &text)
    : DialogoArchivos(window, fileName, 760, 560), m_editor(new QPlainTextEdit(m_panelWidget)),
      m_close(new TextButton(QStringLiteral("Cerrar sin guardar"), m_panelWidget)),
      m_save(new GoldButton(QStringLiteral("Guardar"), m_panelWidget))
{
    auto *col = new QVBoxLayout(m_panelWidget);
    col->setContentsMargins(kPadding, 20, kPadding, 16);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(iconoTitulo(QStringLiteral("edit_note"), tavik::color(ColorRole::Gold), 20, m_panelWidget));
    head->addWidget(new StyledLabel(fileName, textStyle(TextRole::TitleMedium).withWeight(700), m_panelWidget), 1);
    col->addLayout(head);
    col->addSpacing(14);
    const TextStyle mono = textStyle(TextRole::Mono);
    m_editor->setFont(mono.font());
    m_editor->setPlainText(text);
    m_editor->setAccessibleName(fileName);
    m_editor->setTabChangesFocus(false);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->moveCursor(QTextCursor::Start);
    col->addWidget(m_editor, 1);
    col->addSpacing(14);
    auto *row = filaBotones();
    m_close->setColor(tavik::color(ColorRole::TextMuted));
    m_save->setFixedHeight(40);
    row->addWidget(m_close);
    row->addWidget(m_save);
    col->addLayout(row);
    connect(m_close, &QAbstractButton::clicked, this, [this] { dismiss(); });
    m_save->setOnTap([this] { finish(m_editor->toPlainText()); });
    start(m_editor);
}

// --- CorreoDialog ---

CorreoDialog *CorreoDialog::open(QWidget *anchor, MailService *mail, const WsFile &file)
{
    if (!anchor)
        return nullptr;
    return new CorreoDialog(anchor->window(), mail, file);
}

CorreoDialog::CorreoDialog(QWidget *window, MailService *mail, const WsFile &file)
    : DialogoArchivos(window, QStringLiteral("Enviar por correo"), 560), m_mail(mail), m_file(file),
      m_loading(new QProgressBar(m_panelWidget)), m_cuentasBox(new QComboBox(m_panelWidget)),
      m_desde(new StyledLabel(m_panelWidget)), m_para(new QLineEdit(m_panelWidget)),
      m_asunto(new QLineEdit(file.name(), m_panelWidget)), m_cuerpo(new QPlainTextEdit(m_panelWidget)),
      m_error(new StyledLabel(QString(), textStyle(TextRole::BodyMedium).withColor(tavik::color(ColorRole::Error)),
                              m_panelWidget)),
      m_cancel(new TextButton(QStringLiteral("Cancelar"), m_panelWidget)),
      m_draft(new TextButton(QStringLiteral("Preparar borrador"), m_panelWidget)),
      m_send(new GoldButton(QStringLiteral("Enviar ahora"), m_panelWidget))
{
    auto *col = new QVBoxLayout(m_panelWidget);
    col->setContentsMargins(kPadding, 20, kPadding, 16);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(iconoTitulo(QStringLiteral("mail"), tavik::color(ColorRole::Gold), 20, m_panelWidget));
    head->addWidget(new StyledLabel(QStringLiteral("Enviar por correo"), textStyle(TextRole::TitleMedium).withWeight(700),
                                    m_panelWidget), 1);
    col->addLayout(head);
    col->addSpacing(14);

    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(3);
    m_loading->setAccessibleName(QStringLiteral("Cargando cuentas"));
    m_loading->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                            "QProgressBar::chunk { background: %2; }")
                                 .arg(tavik::color(ColorRole::Hairline).name(QColor::HexArgb),
                                      tavik::color(ColorRole::Gold).name(QColor::HexArgb)));
    col->addWidget(m_loading);
    auto *enviarDesde = etiquetaCampo(QStringLiteral("Enviar desde"), m_panelWidget);
    enviarDesde->setObjectName(QStringLiteral("enviarDesde"));
    col->addWidget(enviarDesde);
    col->addWidget(m_cuentasBox);
    m_cuentasBox->setAccessibleName(QStringLiteral("Enviar desde"));
    col->addWidget(m_desde);
    m_desde->setTextStyle(textStyle(TextRole::BodyMedium));
    col->addSpacing(12);

    const auto campo = [&](const QString &label, QWidget *w) {
        col->addWidget(etiquetaCampo(label, m_panelWidget));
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
    adjunto->addWidget(iconoTitulo(iconoDe(file), colorDe(file), 15, m_panelWidget));
    adjunto->addWidget(new StyledLabel(file.name() + QStringLiteral(" · ") + tamanoLegible(file.size),
                                       textStyle(TextRole::BodySmall).withColor(tavik::color(ColorRole::TextSecondary)),
                                       m_panelWidget), 1);
    col->addLayout(adjunto);
    col->addSpacing(8);
    m_error->setWrap(true);
    col->addWidget(m_error);
    col->addSpacing(12);

    auto *row = filaBotones();
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_draft->setColor(tavik::color(ColorRole::TextPrimary));
    m_send->setFixedHeight(40);
    row->addWidget(m_cancel);
    row->addWidget(m_draft);
    row->addWidget(m_send);
    col->addLayout(row);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    connect(m_draft, &QAbstractButton::clicked, this, [this] { mandar(false); });
    m_send->setOnTap([this] { mandar(true); });
    connect(m_cuentasBox, &QComboBox::activated, this, [this](int i) {
        if (m_cuentas && i >= 0 && i < m_cuentas->size())
            m_elegida = m_cuentas->at(i);
    });
    cargarCuentas();
    refrescar();
    start(m_para);
}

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

void CorreoDialog::refrescar()
{
    const bool cargando = !m_cuentas.has_value();
    m_loading->setVisible(cargando);
    const qsizetype n = m_cuentas ? m_cuentas->size() : 0;
    m_panelWidget->findChild<StyledLabel *>(QStringLiteral("enviarDesde"))->setVisible(n >= 2);
    m_cuentasBox->setVisible(n >= 2);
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
    m_cancel->setEnabled(!m_enviando);
    const bool puede = m_elegida.has_value() && !m_enviando;
    m_draft->setEnabled(puede);
    m_send->setEnabled(puede);
    relayout();
}

void CorreoDialog::mandar(bool enviar)
{
    if (!m_elegida || m_enviando || !m_mail)
        return;
    m_enviando = true;
    refrescar();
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
                         m_enviando = false;
                         m_errorText = r.noDisponible ? r.noDisponible->mensaje : r.fallo;
                         refrescar();
                     });
}

}  // namespace tavik

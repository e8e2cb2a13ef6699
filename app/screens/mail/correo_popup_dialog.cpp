#include "screens/mail/correo_popup_dialog.h"

#include "platform/url_launcher.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace tavik {

namespace {

constexpr int kRadio = 18;
constexpr int kPadding = 24;

// One mail: subject over sender, and the open-elsewhere glyph when it has a link.
class Fila : public QWidget {
public:
    Fila(const CorreoPopupFila &fila, std::function<void()> abrir, QWidget *parent)
        : QWidget(parent), m_abrir(std::move(abrir)), m_abrible(fila.abrible)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 10, 4, 10);
        row->setSpacing(12);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto *asunto = new StyledLabel(fila.asunto,
                                       textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)).withSize(14),
                                       this);
        asunto->setWrap(true);
        asunto->setMaxLines(2);
        asunto->setObjectName(QStringLiteral("asunto"));
        auto *de = new StyledLabel(fila.de, textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextSecondary)).withSize(12),
                                   this);
        de->setObjectName(QStringLiteral("de"));
        textos->addWidget(asunto);
        textos->addWidget(de);
        row->addLayout(textos, 1);
        if (m_abrible) {
            auto *icono = new IconView(QStringLiteral("open_in_new"), 18, color(ColorRole::Gold), this);
            icono->setObjectName(QStringLiteral("abrir"));
            row->addWidget(icono, 0, Qt::AlignVCenter);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        } else {
            setFocusPolicy(Qt::NoFocus);
        }
        setAccessibleName(fila.asunto + QStringLiteral(", ") + fila.de);
        if (m_abrible)
            setAccessibleDescription(QStringLiteral("Abrir el correo"));
    }

    bool abrible() const { return m_abrible; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_abrible && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_abrir();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_abrible && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            m_abrir();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_abrible || !(hasFocus() || underMouse()))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(ColorRole::Gold, 0.08));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    void enterEvent(QEnterEvent *event) override
    {
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QWidget::leaveEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

private:
    std::function<void()> m_abrir;
    bool m_abrible;
};

// The dialog's card: dark, rounded, with a thin gold outline.
class Tarjeta : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(color(ColorRole::Gold, 0.55), 1));
        p.setBrush(color(ColorRole::CardFill));
        p.drawRoundedRect(r, kRadio, kRadio);
    }
};

}  // namespace

CorreoPopupFila CorreoPopupFila::desde(const CorreoLlegado &correo)
{
    CorreoPopupFila f;
    f.asunto = correo.asunto.isEmpty() ? QStringLiteral("(sin asunto)") : correo.asunto;
    f.de = correo.de;
    f.url = correo.url;
    f.abrible = !correo.url.isEmpty();
    return f;
}

CorreoPopupDialog::CorreoPopupDialog(QWidget *anchor, const QString &titulo, const QList<CorreoLlegado> &correos,
                                     UrlLauncher *urls)
    : QWidget(anchor ? anchor->window() : nullptr), m_titulo(titulo), m_urls(urls)
{
    setObjectName(QStringLiteral("correoPopup"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(titulo);
    for (const CorreoLlegado &c : correos)
        m_filas.append(CorreoPopupFila::desde(c));

    m_panel = new Tarjeta(this);
    m_panel->setObjectName(QStringLiteral("correoPopupPanel"));
    auto *col = new QVBoxLayout(m_panel);
    col->setContentsMargins(kPadding, 22, kPadding, 14);
    col->setSpacing(14);

    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(10);
    cabecera->addWidget(new IconView(QStringLiteral("mark_email_unread"), 24, color(ColorRole::Gold), m_panel), 0,
                        Qt::AlignVCenter);
    auto *tituloLabel = new StyledLabel(
        titulo, textStyle(TextRole::TitleMedium).withColor(color(ColorRole::TextPrimary)).withSize(17).withWeight(600),
        m_panel);
    tituloLabel->setObjectName(QStringLiteral("titulo"));
    tituloLabel->setWrap(true);
    cabecera->addWidget(tituloLabel, 1);
    col->addLayout(cabecera);

    auto *lista = new QVBoxLayout;
    lista->setSpacing(0);
    for (int i = 0; i < m_filas.size(); ++i) {
        if (i > 0)
            lista->addWidget(new Divider(1, m_panel));
        auto *fila = new Fila(m_filas[i], [this, i]() { abrirFila(i); }, m_panel);
        fila->setObjectName(QStringLiteral("fila%1").arg(i));
        fila->setFixedWidth(kAnchoContenido);
        m_filaWidgets.append(fila);
        lista->addWidget(fila);
    }
    col->addLayout(lista);

    auto *acciones = new QHBoxLayout;
    acciones->addStretch(1);
    auto *cerrarBoton = new TextButton(QStringLiteral("Cerrar"), m_panel);
    cerrarBoton->setObjectName(QStringLiteral("cerrar"));
    connect(cerrarBoton, &QAbstractButton::clicked, this, &CorreoPopupDialog::cerrar);
    acciones->addWidget(cerrarBoton);
    col->addLayout(acciones);

    if (parentWidget()) {
        parentWidget()->installEventFilter(this);
        m_previousFocus = QApplication::focusWidget();
        relayout();
        show();
        raise();
        QWidget *first = nullptr;
        for (QWidget *w : m_filaWidgets)
            if (w->focusPolicy() != Qt::NoFocus) {
                first = w;
                break;
            }
        (first ? first : static_cast<QWidget *>(cerrarBoton))->setFocus(Qt::PopupFocusReason);
    }
}

void CorreoPopupDialog::cerrar()
{
    if (m_cerrado)
        return;
    m_cerrado = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT cerrado();
    deleteLater();
}

void CorreoPopupDialog::abrirFila(int index)
{
    if (index < 0 || index >= m_filas.size() || !m_filas[index].abrible || !m_urls)
        return;
    const QUrl url(m_filas[index].url, QUrl::TolerantMode);
    // Links come from the service: web and mail addresses only. A failure is ignored.
    if (!allowsWebUrl(url, true))
        return;
    try {
        m_urls->abrir(url);
    } catch (...) {
    }
}

void CorreoPopupDialog::relayout()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const QSize hint = m_panel->sizeHint();
    const int w = qMin(hint.width(), width() - 32);
    const int h = qMin(m_panel->heightForWidth(w) > 0 ? m_panel->heightForWidth(w) : hint.height(), height() - 32);
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void CorreoPopupDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color(ColorRole::Scrim));
}

void CorreoPopupDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        cerrar();
}

void CorreoPopupDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cerrar();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CorreoPopupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        relayout();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavik

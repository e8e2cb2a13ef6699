/*
 * Shows a batch of arrived mails as a dialog inside the window, one row per mail, and opens a
 * mail's link on request. desde turns each mail into the data of a row, the constructor builds the
 * row widgets from that list, and a row reports a click or key by its index to abrirFila, which
 * checks the link and passes it to the launcher. Closing goes through the base dialog, whose
 * closed signal is relayed as cerrado; presentador wraps all this in a function for callers that
 * supply only a callback.
 */
#include "screens/mail/correo_popup_dialog.h"

#include "platform/url_launcher.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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
        row->setContentsMargins(12, 10, 12, 10);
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
            // The dialog's constructor reads this policy to choose the first focus, so a row
            // without a link has to stay at NoFocus.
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
        // Opens on release and only inside the row, so dragging off it before letting go cancels
        // the click.
        if (m_abrible && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_abrir();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_abrible && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            // Returning here keeps the key from the parent dialog; other keys go to the base
            // class, which lets them travel up.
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
        // underMouse() is only read while painting, so the change has to ask for a repaint.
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

}  // namespace

CorreoPopupFila CorreoPopupFila::desde(const CorreoLlegado &correo)
{
    CorreoPopupFila f;
    f.asunto = correo.asunto.isEmpty() ? QStringLiteral("(sin asunto)") : correo.asunto;
    f.de = correo.de;
    f.url = correo.url;
    // Only the presence of a link counts here; its scheme is checked when the row is opened.
    f.abrible = !correo.url.isEmpty();
    return f;
}

namespace {

// Evaluated for the base class constructor, before the dialog's own members exist, so it must not
// depend on them.
InWindowDialogOptions aspecto()
{
    InWindowDialogOptions o;
    o.width = 0;  // as wide as the rows
    o.margin = 16;
    o.padding = QMargins(kPadding, 22, kPadding, 14);
    o.radius = kRadio;
    o.fill = ColorRole::CardFill;
    o.border = color(ColorRole::Gold, 0.55);
    o.titleStyle = textStyle(TextRole::TitleMedium).withColor(color(ColorRole::TextPrimary)).withSize(17).withWeight(600);
    o.icon = QStringLiteral("mark_email_unread");
    o.iconSize = 24;
    o.titleGap = 14;
    o.buttonsGap = 14;
    return o;
}

}  // namespace

CorreoPopupDialog::CorreoPopupDialog(QWidget *anchor, const QString &titulo, const QList<CorreoLlegado> &correos,
                                     UrlLauncher *urls)
    : InWindowDialog(anchor, titulo, aspecto()), m_titulo(titulo), m_urls(urls)
{
    setObjectName(QStringLiteral("correoPopup"));
    setFocusPolicy(Qt::StrongFocus);
    panel()->setObjectName(QStringLiteral("correoPopupPanel"));
    titleLabel()->setObjectName(QStringLiteral("titulo"));
    titleLabel()->setWrap(true);
    for (const CorreoLlegado &c : correos)
        m_filas.append(CorreoPopupFila::desde(c));

    auto *lista = new QVBoxLayout;
    lista->setSpacing(0);
    for (int i = 0; i < m_filas.size(); ++i) {
        if (i > 0)
            lista->addWidget(new Divider(1, panel()));
        // The index is captured by value and looked up again in m_filas on a click, so that list
        // must keep its order while the rows live.
        auto *fila = new Fila(m_filas[i], [this, i]() { abrirFila(i); }, panel());
        fila->setObjectName(QStringLiteral("fila%1").arg(i));
        fila->setFixedWidth(kAnchoContenido);
        m_filaWidgets.append(fila);
        lista->addWidget(fila);
    }
    body()->addLayout(lista);

    auto *cerrarBoton = new TextButton(QStringLiteral("Cerrar"));
    cerrarBoton->setObjectName(QStringLiteral("cerrar"));
    addButton(cerrarBoton);
    connect(cerrarBoton, &QAbstractButton::clicked, this, &CorreoPopupDialog::cerrar);
    connect(this, &InWindowDialog::closed, this, &CorreoPopupDialog::cerrado);

    // The first row with a link gets the initial focus, or the close button when no mail has one.
    // With links only in the second and third mails, that is fila1.
    QWidget *first = cerrarBoton;
    for (QWidget *w : std::as_const(m_filaWidgets))
        if (w->focusPolicy() != Qt::NoFocus) {
            first = w;
            break;
        }
    start(first);
}

CorreoPopup::Presentador CorreoPopupDialog::presentador(UrlLauncher *urls)
{
    // The returned function keeps the bare launcher pointer, so the launcher must outlive it and
    // the dialogs it creates; a null one leaves the rows without effect.
    return [urls](QWidget *anfitrion, const QString &titulo, const QList<CorreoLlegado> &correos,
                  std::function<void()> cerrado) -> QWidget * {
        auto *dialogo = new CorreoPopupDialog(anfitrion, titulo, correos, urls);
        // The dialog is also the context object, so the connection and the stored callback go away
        // with it.
        connect(dialogo, &CorreoPopupDialog::cerrado, dialogo, [cerrado = std::move(cerrado)]() {
            if (cerrado)
                cerrado();
        });
        return dialogo;
    };
}

void CorreoPopupDialog::cerrar()
{
    dismiss();
}

// Nothing here dismisses the dialog, so another mail can be opened after this one; an index out of
// range, a row without a link or a null launcher ends the call quietly.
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

}  // namespace tavik

/*
 * Shows a question with a time limit and reports a single yes or no through respondido. Buttons,
 * keys, the timer and closing the window all end in responder, where the first answer wins.
 * Running out of time means yes, while closing the window means no. The dialog does not block its
 * caller and deletes itself once closed, so the caller should connect to the signal and not hold
 * on to a bare pointer.
 */
#include "platform/aviso_con_cuenta.h"

#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/soft_icon.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavik {

AvisoConCuenta::AvisoConCuenta(const QString &texto, int esperaMs, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_texto(texto)
    , m_cancelar(new TextButton(QStringLiteral("Cancelar"), this))
    , m_ahora(new GoldButton(QStringLiteral("Ahora"), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setWindowTitle(QStringLiteral("Tavik"));
    setAccessibleName(texto);
    setMinimumWidth(380);

    auto *icono = new SoftIcon(QStringLiteral("warning"), color(ColorRole::Warning), 44, 22, this);
    auto *etiqueta = new StyledLabel(texto, TextRole::TitleMedium, this);
    etiqueta->setWrap(true);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(14);
    fila->addWidget(icono, 0, Qt::AlignTop);
    fila->addWidget(etiqueta, 1);

    m_cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    m_ahora->setAccessibleName(QStringLiteral("Ahora"));
    m_ahora->setMinimumWidth(120);
    m_ahora->setOnTap([this]() { responder(true); });
    connect(m_cancelar, &QAbstractButton::clicked, this, [this]() { responder(false); });

    auto *botones = new QHBoxLayout;
    botones->setSpacing(12);
    botones->addStretch(1);
    botones->addWidget(m_cancelar, 0, Qt::AlignVCenter);
    botones->addWidget(m_ahora);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(24, 24, 24, 20);
    raiz->setSpacing(20);
    raiz->addLayout(fila);
    raiz->addLayout(botones);

    setTabOrder(m_cancelar, m_ahora);
    // With the focus starting here, Enter means yes unless the owner moves to "Cancelar" first.
    m_ahora->setFocus();

    // Nobody answered: the dialog gives up and the order goes ahead.
    m_espera.setSingleShot(true);
    connect(&m_espera, &QTimer::timeout, this, [this]() { responder(true); });
    // The wait counts from construction, not from the moment the dialog is shown.
    m_espera.start(esperaMs);
}

void AvisoConCuenta::responder(bool si)
{
    // close() below leads to closeEvent, which calls responder(false) again. Without this flag,
    // set before the signal goes out, a yes would be followed by a no.
    if (m_respondio)
        return;
    m_respondio = true;
    m_espera.stop();
    // Sent before closing, while the dialog still exists for the receivers.
    Q_EMIT respondido(si);
    close();
}

void AvisoConCuenta::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        responder(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the focused "Cancelar" cancels; anywhere else it is the default "Ahora".
        responder(focusWidget() != m_cancelar);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void AvisoConCuenta::closeEvent(QCloseEvent *event)
{
    // Closing the window without a choice is a no.
    responder(false);
    // Accepted every time: after an answer the window has nothing left to ask.
    event->accept();
}

void AvisoConCuenta::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color(ColorRole::CardFill));
    painter.setPen(color(ColorRole::CardBorder));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink
    // by one to keep the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tavik

/*
 * Asks a yes/no question in a bottom sheet and reports the answer once through respondido. Both
 * buttons only finish the sheet with a bool; the signal itself is sent from the sheet's closed
 * handler, so a button press and a dismissal take the same path.
 */
#include "screens/store/confirmar_desconexion.h"

#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavik {

ConfirmarDesconexion::ConfirmarDesconexion(const QString &cuenta, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("¿Desconectar ") + cuenta + QStringLiteral("?"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 8, 24, 20);
    col->setSpacing(10);
    m_titulo = new StyledLabel(QStringLiteral("¿Desconectar ") + cuenta + QStringLiteral("?"), TextRole::TitleLarge, this);
    m_titulo->setWrap(true);
    col->addWidget(m_titulo);
    auto *t = new StyledLabel(QStringLiteral("Tavik dejará de ver los eventos de esa cuenta."), TextRole::BodyMedium, this);
    t->setColor(color(ColorRole::TextMuted));
    t->setWrap(true);
    col->addWidget(t);
    col->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_cancelar = new TextButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setColor(color(ColorRole::TextSecondary));
    m_desconectar = new TextButton(QStringLiteral("Desconectar"), this);
    m_desconectar->setColor(color(ColorRole::Error));
    row->addWidget(m_cancelar);
    row->addWidget(m_desconectar);
    col->addLayout(row);
    connect(m_cancelar, &QAbstractButton::clicked, this, [this] { responder(false); });
    connect(m_desconectar, &QAbstractButton::clicked, this, [this] { responder(true); });
}

ConfirmarDesconexion *ConfirmarDesconexion::open(QWidget *anchor, const QString &cuenta)
{
    if (!anchor)
        return nullptr;
    auto *content = new ConfirmarDesconexion(cuenta);
    BottomSheetOptions options;
    options.maxWidth = 440;
    BottomSheet *sheet = BottomSheet::open(anchor, content, options);
    if (!sheet)
        return nullptr;
    // content is also the context object, so the connection goes away with it and the lambda can't
    // run on a deleted widget. m_done keeps a repeated closed signal from answering twice.
    QObject::connect(sheet, &BottomSheet::closed, content, [content](const QVariant &r) {
        if (!content->m_done) {
            content->m_done = true;
            // A sheet closed without a result delivers an invalid QVariant, which counts as "no".
            Q_EMIT content->respondido(r.isValid() && r.toBool());
        }
    });
    // The keyboard starts on the choice that changes nothing, so pressing Space straight away
    // cancels.
    content->m_cancelar->setFocus();
    return content;
}

QString ConfirmarDesconexion::titulo() const
{
    return m_titulo->text();
}

void ConfirmarDesconexion::responder(bool si)
{
    // Outside a sheet this does nothing: respondido is not emitted from here.
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->finish(si);
}

}  // namespace tavik

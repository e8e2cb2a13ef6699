/*
 * Gives a sheet body its zero-margin column and a one-time notice that its sheet has closed. The
 * first show that finds an enclosing BottomSheet subscribes to its closed signal, and the handler
 * clears the open flag before it calls the virtual hook.
 */
#include "screens/store/sheet_body.h"

#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/styled_label.h"

#include <QVBoxLayout>

namespace tavik {

SheetBody::SheetBody(QWidget *parent) : QWidget(parent)
{
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(14);
}

void SheetBody::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is set only once a sheet is found, so a show outside a sheet leaves the next show
    // free to look again.
    if (m_watching)
        return;
    if (BottomSheet *sheet = BottomSheet::of(this)) {
        m_watching = true;
        connect(sheet, &BottomSheet::closed, this, [this] {
            if (!m_abierta)
                return;
            m_abierta = false;
            alCerrar();
        });
    }
}

void SheetBody::cerrarSheet()
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->dismiss();
}

StyledLabel *SheetBody::descripcion(const QString &text)
{
    TextStyle st = textStyle(TextRole::BodyMedium);
    st.lineHeight = 1.45;
    auto *l = new StyledLabel(text, st, this);
    l->setWrap(true);
    m_col->addWidget(l);
    return l;
}

}  // namespace tavik

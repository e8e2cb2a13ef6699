#include "screens/files/archivos_migas.h"

#include "theme/tavik_theme.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace tavik {

MigaBoton::MigaBoton(const QString &label, bool actual, QWidget *parent) : QAbstractButton(parent), m_actual(actual)
{
    setText(label);
    setAccessibleName(label);
    setEnabled(!actual);
    setFocusPolicy(actual ? Qt::NoFocus : Qt::StrongFocus);
    if (!actual)
        setCursor(Qt::PointingHandCursor);
}

QFont MigaBoton::fuente() const
{
    QFont f = textStyle(TextRole::BodyMedium).withSize(13).withWeight(m_actual ? 600 : 500).font();
    f.setUnderline(!m_actual);
    return f;
}

QSize MigaBoton::sizeHint() const
{
    return QSize(QFontMetrics(fuente()).horizontalAdvance(text()) + 4, 22);
}

void MigaBoton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(fuente());
    p.setPen(m_actual ? tavik::color(ColorRole::TextSecondary) : tavik::color(ColorRole::Gold));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        p.setPen(QPen(tavik::color(ColorRole::Gold), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void MigaBoton::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

}  // namespace tavik

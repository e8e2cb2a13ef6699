/*
 * Turns a trail of labels into crumbs and shares out one row's width among them. Each crumb offers
 * two sizes, its whole label and its shortest form; the layout picks a width between the two and
 * sets it, and the crumb then works out from its own width which text to draw. The sizes and the
 * drawn text therefore have to use the same font and the same 4 spare pixels.
 */
#include "screens/files/archivos_migas.h"

#include "theme/tavik_theme.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace tavik {

MigaBoton::MigaBoton(const QString &label, bool actual, QWidget *parent) : QAbstractButton(parent), m_actual(actual)
{
    setText(label);
    setAccessibleName(label);
    setEnabled(!actual);
    setFocusPolicy(actual ? Qt::NoFocus : Qt::StrongFocus);
    if (!actual)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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

QString MigaBoton::textoCorto() const
{
    return text().left(1) + QChar(0x2026);
}

QSize MigaBoton::minimumSizeHint() const
{
    const int corto = QFontMetrics(fuente()).horizontalAdvance(textoCorto()) + 4;
    // Capped at the whole label's width, since a one-letter label is narrower than that letter
    // with an ellipsis: with "A" 9 wide and the ellipsis 12, the least is 13, not 25.
    return QSize(std::min(corto, sizeHint().width()), 22);
}

QString MigaBoton::textoVisible() const
{
    // The whole label and the shortest form are told by the sizes made of them: the elision's
    // own measure can come out a fraction wider than the rounded advances those sizes hold.
    if (width() >= sizeHint().width())
        return text();
    if (width() <= minimumSizeHint().width())
        return textoCorto();
    return QFontMetrics(fuente()).elidedText(text(), Qt::ElideRight, width() - 4);
}

void MigaBoton::resizeEvent(QResizeEvent *e)
{
    QAbstractButton::resizeEvent(e);
    // Setting an empty tooltip clears the one left from a narrower width.
    setToolTip(textoVisible() == text() ? QString() : text());
}

void MigaBoton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(fuente());
    p.setPen(m_actual ? tavik::color(ColorRole::TextSecondary) : tavik::color(ColorRole::Gold));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, textoVisible());
    if (hasFocus()) {
        p.setPen(QPen(tavik::color(ColorRole::Gold), 1, Qt::DotLine));
        // A 1-pixel outline reaches one pixel past the rectangle's right and bottom, so it is
        // pulled in to stay inside the crumb.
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

// --- MigasLayout -------------------------------------------------------------------------------

MigasLayout::MigasLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(4);
}

MigasLayout::~MigasLayout()
{
    // The layout owns its items but not the widgets in them, which belong to their parent. takeAt
    // gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void MigasLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *MigasLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *MigasLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

// A hidden widget's item counts as empty, so it takes neither width nor a gap. The indexes in
// anchos and setGeometry both refer to this filtered list.
QList<QLayoutItem *> MigasLayout::visibles() const
{
    QList<QLayoutItem *> out;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            out.append(item);
    return out;
}

QSize MigasLayout::sizeHint() const
{
    const QList<QLayoutItem *> items = visibles();
    int w = 0, h = 0;
    for (QLayoutItem *item : items) {
        w += item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    w += spacing() * std::max<qsizetype>(0, items.size() - 1);
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize MigasLayout::minimumSize() const
{
    const QList<QLayoutItem *> items = visibles();
    int w = 0, h = 0;
    for (QLayoutItem *item : items) {
        w += item->minimumSize().width();
        h = std::max(h, item->minimumSize().height());
    }
    w += spacing() * std::max<qsizetype>(0, items.size() - 1);
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

// Starts from the widths asked and trims only the shortfall. Items asking 60, 14, 100, 14 and 80
// need 284 with four gaps of 4; in a row of 224 the shortfall is 60. With the 14s already at their
// least, the middle 100 gives it all and ends at 40, while first and last stay whole.
QList<int> MigasLayout::anchos(int ancho) const
{
    const QList<QLayoutItem *> items = visibles();
    QList<int> w, minimo;
    int total = spacing() * std::max<qsizetype>(0, items.size() - 1);
    for (QLayoutItem *item : items) {
        w.append(item->sizeHint().width());
        minimo.append(std::min(item->minimumSize().width(), w.last()));
        total += w.last();
    }
    int falta = total - ancho;
    // Takes up to `falta` from the items of `grupo`, in even shares, none under its least width.
    auto recortar = [&](const QList<int> &grupo) {
        QList<int> quedan = grupo;
        while (falta > 0) {
            quedan.removeIf([&](int i) { return w[i] <= minimo[i]; });
            if (quedan.isEmpty())
                return;
            // At least 1, or a shortfall smaller than the group would give shares of zero and loop
            // forever: 2 over three items takes 1 from the first two and nothing from the third.
            const int parte = std::max<int>(1, falta / int(quedan.size()));
            for (int i : std::as_const(quedan)) {
                const int menos = std::min({parte, w[i] - minimo[i], falta});
                w[i] -= menos;
                falta -= menos;
            }
        }
    };
    const int n = int(items.size());
    QList<int> medio;
    for (int i = 1; i < n - 1; ++i)
        medio.append(i);
    recortar(medio);
    if (n > 1)
        recortar({n - 1});
    if (n > 0)
        recortar({0});
    // If a shortfall is left with every item at its least, the widths add up to more than `ancho`
    // and the row runs past its right edge.
    return w;
}

void MigasLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect r = contentsRect();
    const QList<QLayoutItem *> items = visibles();
    const QList<int> w = anchos(r.width());
    int x = r.left();
    for (int i = 0; i < items.size(); ++i) {
        const int h = std::min(items[i]->sizeHint().height(), r.height());
        items[i]->setGeometry(QRect(x, r.top() + (r.height() - h) / 2, w[i], h));
        x += w[i] + spacing();
    }
}

}  // namespace tavik

/*
 * Implements a popup menu whose entries are custom-painted buttons stacked in a column. The owner
 * adds items and separators first and then calls popupAt(), which sizes the menu, keeps it on the
 * screen and focuses the first entry. Choosing an entry closes the menu before running its
 * callback. The menu deletes itself on closing, so pointers to it or its items must not be kept
 * afterwards.
 */
#include "screens/files/archivos_menu.h"

#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

namespace {

// One menu entry, with a second line when m_sub is not empty. That single test picks the height
// (38 or 48), the minimum width (200 or 330) and the glyph size (16 or 18).
class ItemMenu : public QAbstractButton {
public:
    ItemMenu(QWidget *parent, QString icon, QColor iconColor, QString label, QColor labelColor, QString sub,
             QColor subColor)
        : QAbstractButton(parent), m_icon(std::move(icon)), m_iconColor(iconColor), m_label(std::move(label)),
          m_labelColor(labelColor), m_sub(std::move(sub)), m_subColor(subColor)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(m_label);
        setAccessibleDescription(m_sub);
        // Makes Qt repaint the entry when the pointer enters or leaves, which the underMouse()
        // test in paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setMinimumWidth(m_sub.isEmpty() ? 200 : 330);
    }
    QSize sizeHint() const override
    {
        const QFont f = textStyle(TextRole::BodyMedium).withSize(13).font();
        const int w = QFontMetrics(f).horizontalAdvance(m_sub.isEmpty() ? m_label : std::max(m_label, m_sub)) + 60;
        return QSize(std::max(minimumWidth(), w), m_sub.isEmpty() ? 38 : 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(tavik::color(ColorRole::TextPrimary, 0.06));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const bool dos = !m_sub.isEmpty();
        const int iconSize = dos ? 18 : 16;
        paintIcon(p, QRectF(12, (height() - iconSize) / 2.0, iconSize, iconSize), m_icon, m_iconColor);
        // The text starts after a margin of 12, the glyph and a gap of 12: at 40 for one line, at
        // 42 for two.
        const int x = 12 + iconSize + 12;
        const QFont f1 = textStyle(TextRole::BodyMedium).withSize(dos ? 13.5 : 13).font();
        p.setFont(f1);
        p.setPen(m_labelColor);
        if (!dos) {
            p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(f1).elidedText(m_label, Qt::ElideRight, width() - x - 12));
            return;
        }
        p.drawText(QRect(x, 6, width() - x - 12, 20), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        const QFont f2 = textStyle(TextRole::BodySmall).withSize(11.5).font();
        p.setFont(f2);
        p.setPen(m_subColor);
        p.drawText(QRect(x, 25, width() - x - 12, 17), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f2).elidedText(m_sub, Qt::ElideRight, width() - x - 12));
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
            // Ignoring the event lets it travel up to the menu, which moves the focus with
            // wrap-around. The base button would otherwise handle the arrows itself.
            e->ignore();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }

private:
    QString m_icon;
    QColor m_iconColor;
    QString m_label;
    QColor m_labelColor;
    QString m_sub;
    QColor m_subColor;
};

}  // namespace

MenuEmergente::MenuEmergente(QWidget *parent, const QString &name) : QWidget(parent, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the area outside the rounded corners transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(name);
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(6, 6, 6, 6);
    m_col->setSpacing(0);
}

void MenuEmergente::addSeparator()
{
    auto *d = new Divider(9, this);
    m_col->addWidget(d);
}

QAbstractButton *MenuEmergente::addItem(const QString &icon, const QColor &iconColor, const QString &label,
                                        const QColor &labelColor, const QString &sub, const QColor &subColor,
                                        std::function<void()> onChoose)
{
    auto *item = new ItemMenu(this, icon, iconColor, label, labelColor, sub, subColor);
    m_col->addWidget(item);
    m_items.append(item);
    // Closing comes first so that whatever onChoose opens does not appear under the popup. Qt
    // defers the deletion to the event loop, so the captured callback is still alive when it runs.
    QObject::connect(item, &QAbstractButton::clicked, this, [this, onChoose] {
        close();
        if (onChoose)
            onChoose();
    });
    return item;
}

void MenuEmergente::popupAt(const QPoint &globalPos)
{
    // The size must be settled before the clamping below reads width() and height().
    adjustSize();
    QPoint p = globalPos;
    if (QScreen *s = QApplication::screenAt(globalPos)) {
        const QRect a = s->availableGeometry();
        // Shifts the menu left when it would pass the right edge: with the edge at 1439 and a
        // width of 342, a request at x = 1400 opens at 1097. If no screen contains the point, the
        // position is used as given.
        p.setX(std::min(p.x(), a.right() - width()));
        p.setY(std::min(p.y(), a.bottom() - height()));
    }
    move(p);
    show();
    if (!m_items.isEmpty())
        m_items.first()->setFocus(Qt::PopupFocusReason);
}

void MenuEmergente::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
    p.setBrush(tavik::color(ColorRole::FieldFill));
    // The half-pixel inset centres the 1-pixel outline on whole pixels, keeping it crisp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void MenuEmergente::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
        const int n = int(m_items.size());
        // A focus outside the items gives -1, which is raised to 0. Separators are not in m_items,
        // so the arrows skip them.
        int i = std::max(0, int(m_items.indexOf(qobject_cast<QAbstractButton *>(focusWidget()))));
        // Adding n - 1 steps back without going negative: with 4 items, Up from 0 gives 3 % 4 = 3,
        // and Down from 3 gives 4 % 4 = 0. The divisor of at least 1 avoids a division by zero in
        // an empty menu.
        i = (i + (e->key() == Qt::Key_Down ? 1 : n - 1)) % std::max(1, n);
        if (n)
            m_items[i]->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tavik

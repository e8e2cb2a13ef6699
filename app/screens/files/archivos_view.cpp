#include "screens/files/archivos_view.h"

#include "app_context.h"
#include "screens/files/archivos_dialogos.h"
#include "services/mail/mail_service.h"
#include "services/workspace/imagen_service.h"
#include "services/workspace/workspace_service.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/clear_layout.h"
#include "widgets/divider.h"
#include "widgets/flow_layout.h"
#include "widgets/notice.h"
#include "widgets/soft_icon.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <map>

namespace tavik {

namespace {

constexpr int kFilaAlto = 52;
constexpr int kMenuCol = 40;
constexpr int kPadX = 12;

// The columns of the table (6 : 3 : 3 : 2, then 40 for the menu) across `r`.
struct Columnas {
    QRect nombre, tipo, modificado, tamano, menu;
};

Columnas columnas(const QRect &r)
{
    const int inner = std::max(0, r.width() - 2 * kPadX - kMenuCol);
    const int unidad = inner / 14;
    const int x0 = r.left() + kPadX;
    Columnas c;
    c.nombre = QRect(x0, r.top(), unidad * 6, r.height());
    c.tipo = QRect(c.nombre.right() + 1, r.top(), unidad * 3, r.height());
    c.modificado = QRect(c.tipo.right() + 1, r.top(), unidad * 3, r.height());
    c.tamano = QRect(c.modificado.right() + 1, r.top(), inner - unidad * 12, r.height());
    c.menu = QRect(r.right() - kPadX - kMenuCol + 1, r.top(), kMenuCol, r.height());
    return c;
}

QString textoFila(const QFontMetrics &fm, const QString &t, int w)
{
    return fm.elidedText(t, Qt::ElideRight, std::max(0, w - 8));
}

// A popup menu of custom entries (one or two lines), inside a Qt::Popup window; it closes on a
// click outside, Esc, or a choice. Up and Down move between entries.
class MenuEmergente : public QWidget {
public:
    explicit MenuEmergente(QWidget *parent, const QString &name) : QWidget(parent, Qt::Popup)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(name);
        m_col = new QVBoxLayout(this);
        m_col->setContentsMargins(6, 6, 6, 6);
        m_col->setSpacing(0);
    }
    void addSeparator()
    {
        auto *d = new Divider(9, this);
        m_col->addWidget(d);
    }
    QAbstractButton *addItem(const QString &icon, const QColor &iconColor, const QString &label,
                             const QColor &labelColor, const QString &sub, const QColor &subColor,
                             std::function<void()> onChoose);
    void popupAt(const QPoint &globalPos)
    {
        adjustSize();
        QPoint p = globalPos;
        if (QScreen *s = QApplication::screenAt(globalPos)) {
            const QRect a = s->availableGeometry();
            p.setX(std::min(p.x(), a.right() - width()));
            p.setY(std::min(p.y(), a.bottom() - height()));
        }
        move(p);
        show();
        if (!m_items.isEmpty())
            m_items.first()->setFocus(Qt::PopupFocusReason);
    }
    QList<QAbstractButton *> items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
        p.setBrush(tavik::color(ColorRole::FieldFill));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
            const int n = int(m_items.size());
            int i = std::max(0, int(m_items.indexOf(qobject_cast<QAbstractButton *>(focusWidget()))));
            i = (i + (e->key() == Qt::Key_Down ? 1 : n - 1)) % std::max(1, n);
            if (n)
                m_items[i]->setFocus(Qt::TabFocusReason);
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    QVBoxLayout *m_col;
    QList<QAbstractButton *> m_items;
};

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

QAbstractButton *MenuEmergente::addItem(const QString &icon, const QColor &iconColor, const QString &label,
                                        const QColor &labelColor, const QString &sub, const QColor &subColor,
                                        std::function<void()> onChoose)
{
    auto *item = new ItemMenu(this, icon, iconColor, label, labelColor, sub, subColor);
    m_col->addWidget(item);
    m_items.append(item);
    QObject::connect(item, &QAbstractButton::clicked, this, [this, onChoose] {
        close();
        if (onChoose)
            onChoose();
    });
    return item;
}

}  // namespace

// --- The list's model and painter ---

class ArchivosView::Modelo : public QAbstractListModel {
public:
    explicit Modelo(ArchivosView *view) : QAbstractListModel(view), m_view(view) {}
    void setFilas(const QList<WsFile> &filas)
    {
        beginResetModel();
        m_filas = filas;
        endResetModel();
    }
    const QList<WsFile> &filas() const { return m_filas; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_filas.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_filas.size())
            return {};
        const WsFile &f = m_filas[index.row()];
        if (role == Qt::DisplayRole)
            return f.name();
        if (role == Qt::AccessibleTextRole)
            return f.name() + QStringLiteral(", ") + tipoDe(f) + QStringLiteral(", ") + cuandoLegible(f.modified)
                + QStringLiteral(", ") + (f.isDir ? QStringLiteral("—") : tamanoLegible(f.size));
        return {};
    }

private:
    ArchivosView *m_view;
    QList<WsFile> m_filas;
};

class ArchivosView::Delegado : public QStyledItemDelegate {
public:
    Delegado(ArchivosView *view, QListView *lista) : QStyledItemDelegate(lista), m_view(view), m_lista(lista)
    {
        m_tick.setInterval(16);
        QObject::connect(&m_tick, &QTimer::timeout, lista, [this] { paso(); });
    }
    void setEncima(int row)
    {
        if (row == m_encima)
            return;
        m_encima = row;
        if (row >= 0)
            m_nivel.try_emplace(row, 0.0);
        m_tick.start();
    }
    void reset()
    {
        m_nivel.clear();
        m_encima = -1;
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, kFilaAlto); }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const auto &filas = static_cast<Modelo *>(m_lista->model())->filas();
        if (index.row() >= filas.size())
            return;
        const WsFile &f = filas[index.row()];
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opt.rect;
        const auto it = m_nivel.find(index.row());
        const qreal nivel = it == m_nivel.end() ? 0.0 : it->second;
        const bool foco = opt.state & QStyle::State_HasFocus && m_lista->hasFocus();
        if (nivel > 0 || foco) {
            p->setPen(Qt::NoPen);
            p->setBrush(tavik::color(ColorRole::TextPrimary, 0.045 * std::max(nivel, foco ? 1.0 : 0.0)));
            p->drawRoundedRect(QRectF(r).adjusted(2, 1, -2, -1), 10, 10);
        }
        const Columnas c = columnas(r);
        // Badge
        const QColor kc = colorDe(f);
        const QRectF badge(c.nombre.left(), r.center().y() - 15 + 0.5, 30, 30);
        p->setPen(Qt::NoPen);
        p->setBrush(withOpacity(kc, 0.14));
        p->drawRoundedRect(badge, 8, 8);
        paintIcon(*p, QRectF(badge.center().x() - 8.5, badge.center().y() - 8.5, 17, 17), iconoDe(f), kc);
        // Name and, outside the workspace, its folder
        const int nx = c.nombre.left() + 30 + 12;
        const int nw = c.nombre.right() - nx;
        const QFont fn = textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(500).font();
        const QFont fs = textStyle(TextRole::BodySmall).font();
        const bool fuera = !m_view->dentro(f);
        p->setFont(fn);
        p->setPen(tavik::color(ColorRole::TextPrimary));
        if (fuera) {
            p->drawText(QRect(nx, r.top() + 7, nw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        textoFila(QFontMetrics(fn), f.name(), nw));
            p->setFont(fs);
            p->setPen(tavik::color(ColorRole::TextMuted));
            p->drawText(QRect(nx, r.top() + 27, nw, 17), Qt::AlignLeft | Qt::AlignVCenter,
                        textoFila(QFontMetrics(fs), _carpetaCorta(f.path), nw));
        } else {
            p->drawText(QRect(nx, r.top(), nw, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        textoFila(QFontMetrics(fn), f.name(), nw));
        }
        const QFont fc = textStyle(TextRole::BodySmall).withSize(12.5).font();
        p->setFont(fc);
        p->setPen(tavik::color(ColorRole::TextSecondary));
        const QFontMetrics fm(fc);
        p->drawText(c.tipo, Qt::AlignLeft | Qt::AlignVCenter, textoFila(fm, tipoDe(f), c.tipo.width()));
        p->drawText(c.modificado, Qt::AlignLeft | Qt::AlignVCenter,
                    textoFila(fm, cuandoLegible(f.modified), c.modificado.width()));
        p->drawText(c.tamano, Qt::AlignLeft | Qt::AlignVCenter,
                    textoFila(fm, f.isDir ? QStringLiteral("—") : tamanoLegible(f.size), c.tamano.width()));
        paintIcon(*p, QRectF(c.menu.center().x() - 9, c.menu.center().y() - 9, 18, 18), QStringLiteral("more_horiz"),
                  tavik::color(ColorRole::TextMuted));
        p->restore();
    }

private:
    void paso()
    {
        bool activo = false;
        for (auto it = m_nivel.begin(); it != m_nivel.end();) {
            const qreal meta = it->first == m_encima ? 1.0 : 0.0;
            const qreal step = 16.0 / 200.0;
            it->second = meta > it->second ? std::min(meta, it->second + step) : std::max(meta, it->second - step);
            if (it->second != meta)
                activo = true;
            if (it->second == 0.0 && it->first != m_encima)
                it = m_nivel.erase(it);
            else
                ++it;
        }
        if (!activo)
            m_tick.stop();
        m_lista->viewport()->update();
    }

    ArchivosView *m_view;
    QListView *m_lista;
    std::map<int, qreal> m_nivel;
    int m_encima = -1;
    QTimer m_tick;
};

namespace {

// The list: a click in the menu column opens the row's menu, elsewhere taps the row; Enter taps
// the current row, the Menu key or Shift+F10 opens its menu.
class ListaFilas : public QListView {
public:
    std::function<void(int row, bool menu, QPoint global)> onTap;
    std::function<void(int row)> onHover;

    explicit ListaFilas(QWidget *parent) : QListView(parent)
    {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setFrameShape(QFrame::NoFrame);
        setUniformItemSizes(true);
        setLayoutMode(QListView::Batched);
        setBatchSize(50);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::NoSelection);
        setAccessibleName(QStringLiteral("Archivos"));
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const QModelIndex i = indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && i.isValid() && onTap) {
            const Columnas c = columnas(visualRect(i));
            const bool menu = e->position().x() >= c.menu.left();
            onTap(i.row(), menu, viewport()->mapToGlobal(QPoint(c.menu.left(), visualRect(i).bottom())));
        }
        QListView::mouseReleaseEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (onHover)
            onHover(indexAt(e->position().toPoint()).row());
        QListView::mouseMoveEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        if (onHover)
            onHover(-1);
        QListView::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        const QModelIndex i = currentIndex();
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        const bool menu = e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() & Qt::ShiftModifier);
        if ((enter || menu) && i.isValid() && onTap) {
            const Columnas c = columnas(visualRect(i));
            onTap(i.row(), menu, viewport()->mapToGlobal(QPoint(c.menu.left(), visualRect(i).bottom())));
            return;
        }
        QListView::keyPressEvent(e);
    }
};

}  // namespace

// --- Small controls ---

// A rounded pill 38 high with an icon (a spinner while busy) and a label.
class ArchivosView::Boton : public QAbstractButton {
public:
    Boton(const QString &icon, const QString &label, QWidget *parent, bool dorado = false)
        : QAbstractButton(parent), m_icon(icon), m_dorado(dorado), m_spinner(new Spinner(14, 2, QColor(), this))
    {
        setText(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        m_spinner->setColor(tavik::color(ColorRole::Gold));
        m_spinner->hide();
    }
    void setBusy(bool b)
    {
        m_busy = b;
        m_spinner->setVisible(b);
        update();
    }
    bool busy() const { return m_busy; }
    void setChevron(bool c) { m_chevron = c; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(fuente());
        return QSize(14 + 16 + 8 + fm.horizontalAdvance(text()) + (m_chevron ? 4 + 16 : 0) + 16, 38);
    }

protected:
    QFont fuente() const { return textStyle(TextRole::LabelLarge).font(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor gold = tavik::color(ColorRole::Gold);
        const bool hi = underMouse() || hasFocus();
        p.setPen(QPen(m_dorado ? withOpacity(gold, hasFocus() ? 0.9 : 0.55)
                               : (hasFocus() ? gold : tavik::color(ColorRole::Hairline)), 1));
        p.setBrush(m_dorado ? withOpacity(gold, hi ? 0.2 : 0.12) : tavik::color(ColorRole::TextPrimary, hi ? 0.08 : 0.04));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor fg = m_dorado ? gold : tavik::color(ColorRole::TextPrimary);
        const QRectF ir(14, (height() - 16) / 2.0, 16, 16);
        if (m_busy)
            m_spinner->setGeometry(QRect(15, (height() - 14) / 2, 14, 14));
        else
            paintIcon(p, ir, m_icon, fg);
        p.setFont(fuente());
        p.setPen(fg);
        const int tx = 14 + 16 + 8;
        const int chev = m_chevron ? 20 : 0;
        p.drawText(QRect(tx, 0, width() - tx - 14 - chev, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (m_chevron)
            paintIcon(p, QRectF(width() - 14 - 16, (height() - 16) / 2.0, 16, 16), QStringLiteral("expand_more"), fg);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (m_busy)
            return e->accept();
        QAbstractButton::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (m_busy)
            return;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }

private:
    QString m_icon;
    bool m_dorado;
    bool m_busy = false;
    bool m_chevron = false;
    Spinner *m_spinner;
};

// One segment of the scope switch.
class ArchivosView::Segmento : public QAbstractButton {
public:
    Segmento(const QString &icon, const QString &label, QWidget *parent) : QAbstractButton(parent), m_icon(icon)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        return QSize(12 + 16 + 6 + QFontMetrics(textStyle(TextRole::LabelLarge).font()).horizontalAdvance(text()) + 14, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor gold = tavik::color(ColorRole::Gold);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(gold, 0.22));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 15, 15);
        }
        if (hasFocus()) {
            p.setPen(QPen(gold, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 15, 15);
        }
        const QColor fg = isChecked() ? tavik::color(ColorRole::TextPrimary) : tavik::color(ColorRole::TextMuted);
        paintIcon(p, QRectF(12, (height() - 16) / 2.0, 16, 16), m_icon, fg);
        p.setFont(textStyle(TextRole::LabelLarge).font());
        p.setPen(fg);
        p.drawText(QRect(34, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
};

// The row that goes up one folder.
class ArchivosView::FilaVolver : public QAbstractButton {
public:
    explicit FilaVolver(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        m_tick.setInterval(16);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] {
            const qreal meta = m_encima ? 1.0 : 0.0;
            m_nivel = meta > m_nivel ? std::min(meta, m_nivel + 0.08) : std::max(meta, m_nivel - 0.08);
            if (m_nivel == meta)
                m_tick.stop();
            update();
        });
    }
    void setEtiqueta(const QString &t)
    {
        setText(t);
        setAccessibleName(t);
        update();
    }
    QSize sizeHint() const override { return QSize(200, 46); }

protected:
    void enterEvent(QEnterEvent *) override { m_encima = true; m_tick.start(); }
    void leaveEvent(QEvent *) override { m_encima = false; m_tick.start(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal n = hasFocus() ? 1.0 : m_nivel;
        if (n > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(tavik::color(ColorRole::TextPrimary, 0.045 * n));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 10, 10);
        }
        const QColor gold = tavik::color(ColorRole::Gold);
        const QRectF badge(kPadX, (height() - 30) / 2.0, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(gold, 0.14));
        p.drawRoundedRect(badge, 8, 8);
        paintIcon(p, badge.adjusted(6.5, 6.5, -6.5, -6.5), QStringLiteral("arrow_upward"), gold);
        p.setFont(textStyle(TextRole::BodyMedium).withSize(13.5).withWeight(500).font());
        p.setPen(tavik::color(ColorRole::TextSecondary));
        p.drawText(QRect(kPadX + 42, 0, width() - kPadX - 42, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_encima = false;
    qreal m_nivel = 0;
    QTimer m_tick;
};

namespace {

// One crumb: gold and underlined when it can be tapped; plain light grey when current.
class MigaBoton : public QAbstractButton {
public:
    MigaBoton(const QString &label, bool actual, QWidget *parent) : QAbstractButton(parent), m_actual(actual)
    {
        setText(label);
        setAccessibleName(label);
        setEnabled(!actual);
        setFocusPolicy(actual ? Qt::NoFocus : Qt::StrongFocus);
        if (!actual)
            setCursor(Qt::PointingHandCursor);
    }
    QFont fuente() const
    {
        QFont f = textStyle(TextRole::BodyMedium).withSize(13).withWeight(m_actual ? 600 : 500).font();
        f.setUnderline(!m_actual);
        return f;
    }
    QSize sizeHint() const override { return QSize(QFontMetrics(fuente()).horizontalAdvance(text()) + 4, 22); }

protected:
    void paintEvent(QPaintEvent *) override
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
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }

private:
    bool m_actual;
};

// The column headings.
class CabeceraTabla : public QWidget {
public:
    explicit CabeceraTabla(QWidget *parent) : QWidget(parent) { setFixedHeight(34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Columnas c = columnas(rect());
        p.setFont(textStyle(TextRole::LabelSmall).font());
        p.setPen(tavik::color(ColorRole::TextMuted));
        p.drawText(c.nombre, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nombre"));
        p.drawText(c.tipo, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tipo"));
        p.drawText(c.modificado, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Modificado"));
        p.drawText(c.tamano, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tamaño"));
    }
};

QWidget *iconoLabel(const QString &icon, const QColor &c, int size, QWidget *parent)
{
    auto *v = new QLabel(parent);
    v->setPixmap(iconPixmap(icon, size, c, 2.0));
    v->setFixedSize(size, size);
    v->setScaledContents(true);
    return v;
}

}  // namespace

// --- ArchivosView ---

ArchivosView::ArchivosView(AppContext &context, QWidget *parent)
    : QWidget(parent), _ctx(context), _ws(context.workspace)
{
    setAccessibleName(QStringLiteral("Archivos"));
    _buscador = [this](const QString &texto, WsScope scope, QObject *ctx, std::function<void(const QList<WsFile> &)> done) {
        if (_ws)
            _ws->buscar(texto, scope, ctx, std::move(done));
        else
            QTimer::singleShot(0, ctx, [done] { done({}); });
    };
    _espera.setSingleShot(true);
    _espera.setInterval(350);
    connect(&_espera, &QTimer::timeout, this, &ArchivosView::_buscar);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 24, 28, 24);
    col->setSpacing(0);

    // Header: title and trail on the left, the Finder buttons on the right.
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    _tituloLabel = new StyledLabel(QStringLiteral("Archivos"), TextRole::PageTitle, this);
    titles->addWidget(_tituloLabel);
    _trail = new QWidget(this);
    auto *trailLayout = new QHBoxLayout(_trail);
    trailLayout->setContentsMargins(0, 0, 0, 0);
    trailLayout->setSpacing(4);
    titles->addWidget(_trail);
    head->addLayout(titles, 1);
    _btnFinder = new Boton(QStringLiteral("folder_open"), QStringLiteral("Abrir en Finder"), this);
    _btnAnclar = new Boton(QStringLiteral("push_pin"), QStringLiteral("Anclar en la barra lateral"), this);
    head->addWidget(_btnFinder, 0, Qt::AlignVCenter);
    head->addWidget(_btnAnclar, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(16);
    col->addWidget(new Divider(1, this));
    col->addSpacing(16);

    // Toolbar.
    auto *bar = new QWidget(this);
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    _btnNuevo = new Boton(QStringLiteral("add"), QStringLiteral("Nuevo"), bar, true);
    _btnNuevo->setChevron(true);
    _btnNuevo->setToolTip(QStringLiteral("Crear un archivo nuevo"));
    _btnTraer = new Boton(QStringLiteral("download"), QStringLiteral("Traer archivos"), bar);
    _campoCaja = new QWidget(bar);
    _campoCaja->setFixedSize(300, 38);
    _campoCaja->setObjectName(QStringLiteral("campoBusqueda"));
    _campoCaja->setStyleSheet(QStringLiteral("#campoBusqueda { background: %1; border: 1px solid %2; border-radius: 19px; }"
                                             "#campoBusqueda QLineEdit { background: transparent; border: none; padding: 0; }")
                                  .arg(tavik::color(ColorRole::FieldFill).name(QColor::HexArgb),
                                       tavik::color(ColorRole::Hairline).name(QColor::HexArgb)));
    auto *campoRow = new QHBoxLayout(_campoCaja);
    campoRow->setContentsMargins(14, 0, 12, 0);
    campoRow->setSpacing(8);
    _icoBuscar = iconoLabel(QStringLiteral("search"), tavik::color(ColorRole::TextMuted), 16, _campoCaja);
    _spinner = new Spinner(14, 2, tavik::color(ColorRole::Gold), _campoCaja);
    _spinner->setFixedSize(16, 16);
    _spinner->hide();
    _campo = new QLineEdit(_campoCaja);
    _campo->setAccessibleName(QStringLiteral("Buscar"));
    _campo->setPlaceholderText(QStringLiteral("Buscar en el workspace"));
    _campo->setClearButtonEnabled(false);
    campoRow->addWidget(_icoBuscar);
    campoRow->addWidget(_spinner);
    campoRow->addWidget(_campo, 1);
    _alcanceCaja = new QWidget(bar);
    _alcanceCaja->setObjectName(QStringLiteral("alcance"));
    _alcanceCaja->setStyleSheet(QStringLiteral("#alcance { background: %1; border: 1px solid %2; border-radius: 19px; }")
                                    .arg(tavik::color(ColorRole::FieldFill).name(QColor::HexArgb),
                                         tavik::color(ColorRole::Hairline).name(QColor::HexArgb)));
    _alcanceCaja->setAttribute(Qt::WA_StyledBackground);
    _campoCaja->setAttribute(Qt::WA_StyledBackground);
    auto *segRow = new QHBoxLayout(_alcanceCaja);
    segRow->setContentsMargins(1, 1, 1, 1);
    segRow->setSpacing(0);
    _segWorkspace = new Segmento(QStringLiteral("folder"), QStringLiteral("Workspace"), _alcanceCaja);
    _segMaquina = new Segmento(QStringLiteral("laptop"), QStringLiteral("Mi Mac"), _alcanceCaja);
    segRow->addWidget(_segWorkspace);
    segRow->addWidget(_segMaquina);
    _segWorkspace->setChecked(true);
    flow->addWidget(_btnNuevo);
    flow->addWidget(_btnTraer);
    flow->addWidget(_campoCaja);
    flow->addWidget(_alcanceCaja);
    col->addWidget(bar);
    col->addSpacing(16);

    // The card.
    auto *card = new TavikCard(nullptr, QMargins(12, 12, 12, 12), std::nullopt, this);
    QVBoxLayout *body = card->body();
    body->setSpacing(0);
    _resumen = new StyledLabel(QString(), TextRole::LabelLarge, card);
    _resumen->setContentsMargins(kPadX, 4, kPadX, 6);
    body->addWidget(_resumen);
    body->addWidget(new CabeceraTabla(card));
    body->addWidget(new Divider(1, card));
    body->addSpacing(4);
    _volver = new FilaVolver(card);
    body->addWidget(_volver);
    _cuerpo = new QStackedWidget(card);
    auto *lista = new ListaFilas(_cuerpo);
    _lista = lista;
    _modelo = new Modelo(this);
    _lista->setModel(_modelo);
    auto *delegado = new Delegado(this, _lista);
    _lista->setItemDelegate(delegado);
    lista->onHover = [delegado](int row) { delegado->setEncima(row); };
    lista->onTap = [this](int row, bool menu, QPoint global) {
        const auto &filas = _modelo->filas();
        if (row < 0 || row >= filas.size())
            return;
        const WsFile f = filas[row];
        if (menu)
            abrirMenu(f, global);
        else
            abrirFila(f);
    };
    _vacio = new QWidget(_cuerpo);
    auto *vcol = new QVBoxLayout(_vacio);
    vcol->addStretch(1);
    auto *soft = new SoftIcon(QStringLiteral("folder_open"), tavik::color(ColorRole::TextMuted), 54, 26, _vacio);
    _vacioIcono = soft;
    vcol->addWidget(soft, 0, Qt::AlignHCenter);
    vcol->addSpacing(14);
    _vacioTitulo = new StyledLabel(QString(), TextRole::TitleMedium, _vacio);
    _vacioTitulo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    vcol->addWidget(_vacioTitulo);
    vcol->addSpacing(6);
    _vacioTexto = new StyledLabel(QString(), TextRole::BodyMedium, _vacio);
    _vacioTexto->setWrap(true);
    _vacioTexto->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _vacioTexto->setMaximumWidth(460);
    vcol->addWidget(_vacioTexto, 0, Qt::AlignHCenter);
    vcol->addStretch(2);
    _cuerpo->addWidget(_lista);
    _cuerpo->addWidget(_vacio);
    body->addWidget(_cuerpo, 1);
    col->addWidget(card, 1);

    connect(_btnFinder, &QAbstractButton::clicked, this, &ArchivosView::abrirEnFinder);
    connect(_btnAnclar, &QAbstractButton::clicked, this, &ArchivosView::anclar);
    connect(_btnNuevo, &QAbstractButton::clicked, this,
            [this] { abrirMenuNuevo(_btnNuevo->mapToGlobal(QPoint(0, _btnNuevo->height() + 4))); });
    connect(_btnTraer, &QAbstractButton::clicked, this, &ArchivosView::traer);
    connect(_campo, &QLineEdit::textEdited, this, &ArchivosView::_alEscribir);
    connect(_segWorkspace, &QAbstractButton::clicked, this, [this] { setAlcance(WsScope::workspace); });
    connect(_segMaquina, &QAbstractButton::clicked, this, [this] { setAlcance(WsScope::maquina); });
    connect(_volver, &QAbstractButton::clicked, this, &ArchivosView::subir);
    if (_ws)
        connect(_ws, &WorkspaceService::cambiado, this, &ArchivosView::_rebuild);
    setAlcance(WsScope::workspace);
    _rebuildHeader();
    _rebuild();
}

ArchivosView::~ArchivosView()
{
    _espera.stop();
}

bool ArchivosView::dentro(const WsFile &f) const
{
    return f.insideWorkspace && _ws && _ws->dentroDelRoot(f.path);
}

QList<WsFile> ArchivosView::filas() const
{
    return _modelo->filas();
}

QString ArchivosView::titulo() const
{
    return _tituloLabel->text();
}

QString ArchivosView::resumen() const
{
    return _resumen->isHidden() ? QString() : _resumen->text();
}

QString ArchivosView::textoVolver() const
{
    return _volver->isHidden() ? QString() : _volver->text();
}

bool ArchivosView::vacioVisible() const
{
    return _cuerpo->currentWidget() == _vacio;
}

QStringList ArchivosView::textosVacio() const
{
    return {_vacioTitulo->text(), _vacioTexto->text()};
}

QString ArchivosView::tooltipAlcance() const
{
    return _alcanceCaja->toolTip();
}

void ArchivosView::_rebuildHeader()
{
    _tituloLabel->setText(tituloDe(_carpeta));
    const QString root = _ws ? _ws->root() : QString();
    _migas = migasDe(root, _carpeta);
    auto *layout = static_cast<QHBoxLayout *>(_trail->layout());
    clearLayout(layout);  // the crumb just tapped goes on the next turn
    for (int i = 0; i < _migas.size(); ++i) {
        if (i > 0)
            layout->addWidget(iconoLabel(QStringLiteral("chevron_right"), tavik::color(ColorRole::TextMuted), 14, _trail));
        const Miga m = _migas[i];
        auto *b = new MigaBoton(m.etiqueta, m.actual, _trail);
        connect(b, &QAbstractButton::clicked, this, [this, m] { abrirCarpeta(m.destino); });
        layout->addWidget(b);
    }
    layout->addStretch(1);
}

void ArchivosView::_rebuild()
{
    const bool busqueda = _resultados.has_value();
    QList<WsFile> lista = busqueda ? *_resultados : (_ws ? _ws->contenidoDe(_carpeta) : QList<WsFile>());
    static_cast<Delegado *>(_lista->itemDelegate())->reset();
    _modelo->setFilas(lista);
    _resumen->setVisible(busqueda);
    if (busqueda)
        _resumen->setText(resumenBusqueda(lista.size(), _campo->text(), _alcance));
    _volver->setVisible(!busqueda && !_carpeta.isEmpty());
    if (!_carpeta.isEmpty())
        _volver->setEtiqueta(QStringLiteral("Volver a ") + nombrePadre(_ws ? _ws->root() : QString(), _carpeta));
    auto *soft = static_cast<SoftIcon *>(_vacioIcono);
    if (busqueda) {
        soft->setIconName(QStringLiteral("search_off"));
        _vacioTitulo->setText(QStringLiteral("Nada con ese nombre"));
        _vacioTexto->setText(QStringLiteral(
            "Prueba con otra palabra, o cambiá a \"Mi Mac\" para buscar fuera del workspace."));
    } else {
        soft->setIconName(QStringLiteral("folder_open"));
        _vacioTitulo->setText(QStringLiteral("Todavía no hay nada acá"));
        _vacioTexto->setText(QStringLiteral("Crea algo con \"Nuevo\" o traé archivos de otras carpetas.\n")
                             + (_ws ? _ws->root() : QString()));
    }
    _cuerpo->setCurrentWidget(lista.isEmpty() ? _vacio : static_cast<QWidget *>(_lista));
}

void ArchivosView::_setBuscando(bool on)
{
    _buscando = on;
    _spinner->setVisible(on);
    _icoBuscar->setVisible(!on);
}

void ArchivosView::_alEscribir(const QString &text)
{
    _espera.stop();
    if (text.trimmed().isEmpty()) {
        ++_secuencia;  // drops any answer still on its way
        _resultados.reset();
        _setBuscando(false);
        _rebuild();
        return;
    }
    _setBuscando(true);
    _espera.start();
}

void ArchivosView::_buscar()
{
    _espera.stop();
    const quint64 mia = ++_secuencia;
    const QString texto = _campo->text();
    QPointer<ArchivosView> self(this);
    _buscador(texto, _alcance, this, [self, mia](const QList<WsFile> &lista) {
        if (!self || mia != self->_secuencia)
            return;
        self->_resultados = lista;
        self->_setBuscando(false);
        self->_rebuild();
    });
}

void ArchivosView::setAlcance(WsScope scope)
{
    _alcance = scope;
    _segWorkspace->setChecked(scope == WsScope::workspace);
    _segMaquina->setChecked(scope == WsScope::maquina);
    _campo->setPlaceholderText(scope == WsScope::workspace ? QStringLiteral("Buscar en el workspace")
                                                           : QStringLiteral("Buscar en mis carpetas"));
    const QString tip = scope == WsScope::workspace
        ? QStringLiteral("Buscando solo en ~/Tavik")
        : QStringLiteral("Buscando en tus carpetas. Lo que esté fuera del workspace, Tavik lo abre pero no lo toca.");
    _alcanceCaja->setToolTip(tip);
    _segWorkspace->setToolTip(tip);
    _segMaquina->setToolTip(tip);
    if (!_campo->text().trimmed().isEmpty()) {
        _setBuscando(false);
        _buscar();
    }
}

void ArchivosView::abrirCarpeta(const QString &carpeta)
{
    _carpeta = carpeta;
    _rebuildHeader();
    _rebuild();
}

void ArchivosView::abrirFila(const WsFile &f)
{
    if (!f.isDir) {
        accion(AccionArchivo::abrir, f);
        return;
    }
    if (!dentro(f)) {
        // A folder of the owner's other folders: the index knows nothing under it, so the
        // system's file manager shows it.
        if (_ws)
            _ws->abrir(f.path, this, {});
        return;
    }
    _espera.stop();
    ++_secuencia;
    _campo->clear();
    _resultados.reset();
    _setBuscando(false);
    abrirCarpeta(f.path);
}

void ArchivosView::subir()
{
    abrirCarpeta(carpetaPadre(_ws ? _ws->root() : QString(), _carpeta));
}

void ArchivosView::abrirEnFinder()
{
    if (_ws)
        _ws->revelar(_ws->root(), this, {});
}

void ArchivosView::anclar()
{
    if (_anclando || !_ws)
        return;
    _anclando = true;
    _btnAnclar->setBusy(true);
    _ws->anclarEnFinder(this, [this](const QString &r) {
        _anclando = false;
        _btnAnclar->setBusy(false);
        QString texto;
        if (r == QLatin1String("ok"))
            texto = QStringLiteral("Listo. Si no lo ves en Favoritos, arrastrá la carpeta a la barra lateral.");
        else if (r == QLatin1String("permiso"))
            texto = QStringLiteral("macOS pide permiso de Accesibilidad para hacerlo solo. Mientras tanto: arrastrá la "
                                   "carpeta abierta a la barra lateral, o pulsá ⌃⌘T.");
        else
            texto = QStringLiteral("No se pudo. Arrastrá la carpeta a la barra lateral del Finder.");
        Notice::postWidth(this, texto, NoticeKind::Dark, Notice::kWidthAnclar, _avisoAnclarMs);
    });
}

void ArchivosView::aviso(const QString &text, bool error)
{
    Notice::postWidth(this, text, error ? NoticeKind::Error : NoticeKind::Dark, Notice::kWidthAviso);
}

QWidget *ArchivosView::abrirMenu(const WsFile &f, const QPoint &globalPos)
{
    auto *menu = new MenuEmergente(this, f.name());
    const QColor normal = tavik::color(ColorRole::TextSecondary);
    const QColor blanco = tavik::color(ColorRole::TextPrimary);
    const QColor rojo = tavik::color(ColorRole::Error);
    QPointer<ArchivosView> self(this);
    for (const ItemMenuArchivo &item : menuDe(f, dentro(f))) {
        if (item.separadorAntes)
            menu->addSeparator();
        const AccionArchivo a = item.accion;
        menu->addItem(item.icono, item.peligro ? rojo : normal, item.etiqueta, item.peligro ? rojo : blanco, QString(),
                      QColor(), [self, a, f] {
                          if (self)
                              self->accion(a, f);
                      });
    }
    menu->popupAt(globalPos);
    return menu;
}

QWidget *ArchivosView::abrirMenuNuevo(const QPoint &globalPos)
{
    auto *menu = new MenuEmergente(this, QStringLiteral("Nuevo"));
    QPointer<ArchivosView> self(this);
    for (const PlantillaDoc &pl : kPlantillas()) {
        const bool img = pl.requiereModeloImagen;
        const QString id = pl.id;
        menu->addItem(pl.icon, QColor::fromRgba(pl.color), pl.titulo, tavik::color(ColorRole::TextPrimary),
                      img ? QStringLiteral("Requiere un modelo de imagen") : pl.subtitulo,
                      img ? tavik::color(ColorRole::Warning) : tavik::color(ColorRole::TextMuted), [self, id] {
                          if (!self)
                              return;
                          if (const PlantillaDoc *p = plantillaPorId(id))
                              self->crear(*p);
                      });
        if (pl.id == QLatin1String("txt") || pl.id == QLatin1String("csv"))
            menu->addSeparator();
    }
    menu->popupAt(globalPos);
    return menu;
}

void ArchivosView::accion(AccionArchivo a, const WsFile &f)
{
    if (!_ws)
        return;
    QPointer<ArchivosView> self(this);
    switch (a) {
    case AccionArchivo::abrir:
        if (f.editableEnLaApp() && f.insideWorkspace)
            editar(f.path);
        else
            _ws->abrir(f.path, this, {});
        return;
    case AccionArchivo::revelar:
        _ws->revelar(f.path, this, {});
        return;
    case AccionArchivo::copiarRuta:
        QGuiApplication::clipboard()->setText(f.path);
        aviso(QStringLiteral("Ruta copiada."));
        return;
    case AccionArchivo::correo: {
        auto *d = CorreoDialog::open(this, _ctx.mail, f);
        connect(d, &DialogoArchivos::closed, this, [this](const QVariant &answer) {
            if (answer.isValid())
                Notice::postWidth(this, answer.toString(), NoticeKind::Dark, Notice::kWidthCorreo);
        });
        return;
    }
    case AccionArchivo::renombrar: {
        auto *d = PedirTextoDialog::open(this, QStringLiteral("Nombre"), f.name(), QStringLiteral("Renombrar"));
        connect(d, &DialogoArchivos::closed, this, [this, f](const QVariant &answer) {
            if (!answer.isValid() || answer.toString().trimmed().isEmpty() || !_ws)
                return;
            const QString nuevo = _limpiar(answer.toString());
            if (nuevo == f.name())
                return;  // the same name: nothing to do
            _ws->renombrar(f.path, nuevo, this, [this](const QString &, const QString &error) {
                if (!error.isEmpty())
                    aviso(error, true);
            });
        });
        return;
    }
    case AccionArchivo::borrar: {
        auto *d = ConfirmarPapeleraDialog::open(this, f.name());
        connect(d, &DialogoArchivos::closed, this, [this, f](const QVariant &answer) {
            if (!(answer.isValid() && answer.toBool()) || !_ws)
                return;
            _ws->borrar(f.path, this, [this, f](const QString &error) {
                if (error.isEmpty())
                    aviso(f.name() + QStringLiteral(" está en la Papelera."));
                else
                    aviso(error, true);
            });
        });
        return;
    }
    }
}

void ArchivosView::editar(const QString &path)
{
    if (!_ws)
        return;
    _ws->leerTexto(path, this, [this, path](const QString &texto, const QString &error) {
        if (!error.isEmpty()) {
            aviso(QStringLiteral("No se pudo leer: ") + error, true);
            return;
        }
        auto *d = EditorDialog::open(this, QFileInfo(path).fileName(), texto);
        connect(d, &DialogoArchivos::closed, this, [this, path](const QVariant &answer) {
            if (!answer.isValid() || !_ws)
                return;
            _ws->escribirTexto(path, answer.toString(), this, [this](const QString &, const QString &error) {
                if (error.isEmpty())
                    aviso(QStringLiteral("Guardado."));
                else
                    aviso(error, true);
            });
        });
    });
}

void ArchivosView::crear(const PlantillaDoc &plantilla)
{
    if (!_ws)
        return;
    const PlantillaDoc pl = plantilla;
    // Step 2 onwards: the name, the content, the exclusive create, then open.
    auto pedirNombre = [this, pl](const QString &descripcion) {
        auto *d = PedirTextoDialog::open(this, QStringLiteral("Nombre del archivo"), pl.titulo,
                                         QStringLiteral("Nuevo: ") + pl.titulo);
        connect(d, &DialogoArchivos::closed, this, [this, pl, descripcion](const QVariant &answer) {
            if (!answer.isValid() || answer.toString().trimmed().isEmpty() || !_ws)
                return;
            const QString nombre = answer.toString();
            const QString archivo = _limpiar(nombre) + QLatin1Char('.') + pl.extension;
            const QString carpeta = _carpeta.isEmpty() ? pl.carpeta : _carpeta;
            auto escribir = [this, pl, archivo, carpeta](const QByteArray &bytes) {
                _ws->crearArchivo(carpeta, archivo, bytes, this, [this, pl](const QString &ruta, const QString &error) {
                    if (!error.isEmpty()) {
                        aviso(error, true);
                        return;
                    }
                    if (pl.edicion == EdicionDoc::enLaApp) {
                        editar(ruta);
                        return;
                    }
                    _ws->abrir(ruta, this, {});
                    aviso(QStringLiteral("Creado: ") + QFileInfo(ruta).fileName());
                });
            };
            if (pl.requiereModeloImagen) {
                if (!_ctx.imagen) {
                    aviso(ImageGenService::mensajeSinModelo(), true);
                    return;
                }
                _ctx.imagen->generar(descripcion, this, [this, escribir](const ImagenResultado &r) {
                    if (!r.ok()) {
                        aviso(r.estado == ImagenResultado::Estado::sinModelo ? ImageGenService::mensajeSinModelo()
                                                                             : r.mensaje,
                              true);
                        return;
                    }
                    escribir(r.bytes);
                });
                return;
            }
            const DocGenerado doc = pl.generar ? pl.generar(nombre.trimmed(), Clock::current().now().toLocalTime())
                                               : DocGenerado::fallo(mensajeDocumentoFallido());
            if (!doc.ok()) {
                aviso(doc.error, true);
                return;
            }
            escribir(doc.bytes);
        });
    };
    if (!pl.requiereModeloImagen) {
        pedirNombre(QString());
        return;
    }
    if (!_ctx.imagen) {
        aviso(ImageGenService::mensajeSinModelo(), true);
        return;
    }
    _ctx.imagen->disponible(this, [this, pedirNombre](bool si) {
        if (!si) {
            aviso(ImageGenService::mensajeSinModelo(), true);
            return;
        }
        auto *d = PedirTextoDialog::open(this, QStringLiteral("Qué quieres que dibuje Tavik"), QString(),
                                         QStringLiteral("Describir la imagen"), 3);
        connect(d, &DialogoArchivos::closed, this, [pedirNombre](const QVariant &answer) {
            if (!answer.isValid() || answer.toString().trimmed().isEmpty())
                return;
            pedirNombre(answer.toString());
        });
    });
}

void ArchivosView::traer()
{
    if (!_ws)
        return;
    _ws->importar(this, [this](const QStringList &rutas, const QString &error) {
        if (!error.isEmpty()) {
            aviso(error, true);
            return;
        }
        aviso(textoTraidos(rutas.size()));
    });
}

}  // namespace tavik

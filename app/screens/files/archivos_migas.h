#pragma once

// The Files screen's trail. One crumb: gold and underlined when it can be tapped; plain light
// grey when current. Where the trail has less room than it asks, a crumb shrinks down to its
// first letter and an ellipsis, its label elided; the whole label is then its tooltip.

#include <QAbstractButton>
#include <QFont>
#include <QLayout>
#include <QList>
#include <QString>

namespace tavik {

class MigaBoton : public QAbstractButton {
public:
    MigaBoton(const QString &label, bool actual, QWidget *parent);
    QFont fuente() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label as drawn at the crumb's width (elided when it is narrower than the label).
    QString textoVisible() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The first letter and an ellipsis: the least a crumb shows.
    QString textoCorto() const;

    bool m_actual;
};

// The trail's row: its items left to right, 4 apart, centred in height. Short of room, the
// crumbs between the first and the last give way first, sharing the shortfall evenly; then the
// current (last) crumb, then the first; none under its least width.
class MigasLayout : public QLayout {
public:
    explicit MigasLayout(QWidget *parent);
    ~MigasLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The widths of the shown items (in order) in a row `ancho` wide.
    QList<int> anchos(int ancho) const;

private:
    QList<QLayoutItem *> visibles() const;
    QList<QLayoutItem *> m_items;
};

}  // namespace tavik
